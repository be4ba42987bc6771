#include "config/replies.h"
#include "common/errors.h"
#include "config/layouts.h"
#include "config/muxconfig.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

namespace {

void readRoute(TMuxConfig &c, const TSentence &s)
{
    TRoute r;
    if (ReadSentence(RouteLayout(), r, s))
        c.AddRoute(r.Sentence, r.Inputs, r.Div, r.Outputs, r.N2KSource, 255);
}

void readModbus(TMuxConfig &c, const TSentence &s)
{
    TModbus m;
    if (ReadSentence(ModbusLayout(), m, s))
        c.AddModbus(m.Slave, m.Register, m.Status, m.TransducerId, m.XdrUnit, m.XdrType, m.PDigit, m.RFlag,
                    m.DataType, m.RegisterKind);
}

void readMob(TMuxConfig &c, const TSentence &s)
{
    TMob m;
    if (ReadSentence(MobLayout(), m, s))
        c.AddMob(m.Mmsi, m.AlarmState);
}

// The layout's own flag for the settings; the table entries as their layouts say.
bool reportsParameterErrors(ReplyKind kind)
{
    if (const TLayout<TMuxConfig> *layout = SettingLayout(kind))
        return layout->reportsErrors;
    switch (kind) {
    case rkRTE: return RouteLayout().reportsErrors;
    case rkMB: return ModbusLayout().reportsErrors;
    case rkMOB: return MobLayout().reportsErrors;
    default: return true;
    }
}

// Returns false when the kind is not a configuration reply.
bool read(TMuxConfig &c, const TSentence &s)
{
    const ReplyKind kind = s.Kind;
    if (const TLayout<TMuxConfig> *layout = SettingLayout(kind)) {
        ReadSentence(*layout, c, s);
        return true;
    }
    switch (kind) {
    case rkRTE:
        readRoute(c, s);
        return true;
    case rkMB:
        readModbus(c, s);
        return true;
    case rkMOB:
        readMob(c, s);
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsConfigDumpKind(int kind)
{
    // The source addresses and device instances are assigned by the device
    // and read in every state, not as part of the dump.
    if (kind == rkNA || kind == rkND)
        return false;
    return SettingLayout(ReplyKind(kind)) || kind == rkRTE || kind == rkMB || kind == rkMOB;
}

TReplyResult ApplyConfigReply(TMuxConfig &config, const TSentence &sentence)
{
    TReplyResult result;
    if (!sentence.hasFields() || sentence.fieldCount() < 2 || sentence.Fields->at(1) != "R")
        return result;
    try {
        result.handled = read(config, sentence);
    } catch (const EConvertError &) {
        if (!reportsParameterErrors(sentence.Kind))
            throw;
        result.handled = true;
        result.error = ParameterErrorText(sentence);
    }
    return result;
}
