/*
 * Simulates the device's configuration store. "C" commands for settings addresses are applied
 * field by field to the shared TMuxConfig and echoed as R replies, while routing, Modbus and MOB
 * commands fill the config's tables. A table store is closed by a single-shot gap timer: each
 * entry restarts it, and when it expires one "$PKLVRDY" goes out, so storeOpen stays true while
 * entries keep arriving. SimFactoryConfig resets the same record to a model's defaults, and dump
 * serialises everything for the configuration query.
 */
#include "sim/simconfig.h"
#include "common/convert.h"
#include "common/errors.h"
#include "config/layouts.h"
#include "config/muxconfig.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "sim/simlog.h"
#include "sim/simsettings.h"

namespace {

// Takes one field of a command into the record; false leaves the old value.
// Unlike the tool's reply reader the device refuses what is out of range.
template <class R>
bool take(const TField<R> &f, R &r, const QByteArray &text, bool withN2K)
{
    // Literal fields accept any text and change nothing.
    switch (f.wire) {
    case TWire::Literal:
        return true;
    case TWire::Text:
        // Text longer than the field's size, or with characters not allowed in NMEA text, is
        // refused whole rather than cut.
        if (text.size() > f.size || !IsNmeaText(text))
            return false;
        f.setText(r, text);
        return true;
    case TWire::Address:
        // "-" is stored as 255, which replyOf turns back into "-" for rkNA layouts.
        if (text == "-") {
            f.set(r, 255);
            return true;
        }
        break;
    default:
        break;
    }
    int64_t v = 0;
    try {
        // Numeric fields convert by the field's own rule. A conversion error and a value out of
        // range for this model both keep the old value.
        v = ConvertField(f, text);
    } catch (const EConvertError &) {
        return false;
    }
    if (!InRange(f, v, withN2K))
        return false;
    f.set(r, v);
    return true;
}

// The R reply that tells what the device holds; a source address the device
// does not have goes out as "-".
QByteArray replyOf(const TLayout<TMuxConfig> &layout, const TMuxConfig &c)
{
    // Split on commas so single fields can be rewritten. Fields 0 and 1 are the address and "R",
    // hence the loop from index 2.
    QList<QByteArray> fields = BuildSentence(layout, c, "R").split(',');
    if (layout.ack == rkNA) {
        for (int i = 2; i < fields.size(); ++i) {
            // For rkNA layouts every field equal to "255" is written as "-", so "...,R,20,255"
            // becomes "...,R,20,-".
            if (fields[i] == "255")
                fields[i] = "-";
        }
    }
    return fields.join(',');
}

bool isDigits(const QByteArray &text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    // Empty text does not count as digits, so an empty MOB number is refused.
    return !text.isEmpty();
}

// Modbus entries report the status of their last poll; the simulated slaves
// always answer.
constexpr uint8_t ModbusStatusOk = 0;

} // namespace

void SimFactoryConfig(TMuxConfig &c, const TSimSettings &s)
{
    const bool n2k = SimModelHasN2K(s.model);
    c.BaudIn1 = c.BaudIn2 = c.BaudIn3 = 0; // 4800 bit/s instruments
    c.BaudIn4Out1 = 3;                     // 38400: AIS on input 4
    c.BaudOut2 = 0;
    c.PrioTimeout = 1;
    c.TalkID1 = c.TalkID2 = c.TalkID3 = c.TalkID4 = QString();
    c.TalkIDConv = "II";
    c.UniqueID = s.uniqueId;
    c.RouteOut1 = 0x1F;
    c.ModeOut1 = 1;
    c.RouteOut2 = 0x01;
    c.ModeOut2 = 0;
    c.ModeIn1 = c.ModeIn2 = c.ModeIn3 = c.ModeIn4 = 0;
    c.PrioIn1 = 1;
    c.PrioIn2 = c.PrioIn3 = c.PrioIn4 = 0;
    c.PrioN2K = n2k ? 2 : 0;
    c.Options = s.tagBlocks ? 1u << obTagBlocks : 0u;
    c.Conversions = 0x01; // HDG -> HDT
    c.N2KOptions = n2k ? 0x0000000Bu : 0u; // RMC, GGA, VTG
    c.DevFuncHost = 1;
    c.DevFuncIn1 = c.DevFuncIn2 = c.DevFuncIn3 = c.DevFuncIn4 = c.DevFuncConv = 0;
    int32_t *addresses[] = {&c.SAHost, &c.SAIn1, &c.SAIn2, &c.SAIn3, &c.SAIn4, &c.SAConv};
    // With NMEA 2000, the six source addresses are 20 to 25 in this order, so SAIn3 = 23. Without
    // it, all six are 255.
    for (int i = 0; i < 6; ++i)
        *addresses[i] = n2k ? 20 + i : 255;
    c.DIHost = c.DIIn1 = c.DIIn2 = c.DIIn3 = c.DIIn4 = c.DIConv = 0;
    // Tables are emptied too, so a factory reset leaves no routes, Modbus entries or MOB entries.
    c.ClearRoutes();
    c.ClearModbus();
    c.ClearMobs();
}

TSimConfigHandler::TSimConfigHandler(TMuxConfig &config, const TSimSettings &settings, Sink reply,
                                     QObject *parent)
    : QObject(parent), m_config(config), m_settings(settings), m_reply(std::move(reply))
{
    // Single-shot, so each expiry sends one "$PKLVRDY", and restarting the timer pushes the expiry
    // back.
    m_gap.setSingleShot(true);
    connect(&m_gap, &QTimer::timeout, this, [this] { m_reply("$PKLVRDY"); });
}

bool TSimConfigHandler::handle(const TSentence &s)
{
    // Only the "C" form is a command; queries and other forms fall through to the device's other
    // handlers.
    if (!s.hasFields() || s.fieldCount() < 2 || s.Fields->at(1) != "C")
        return false;
    // Settings addresses are tried before table addresses.
    return handleSetting(s) || handleTable(s);
}

bool TSimConfigHandler::handleSetting(const TSentence &s)
{
    const bool withN2K = SimModelHasN2K(m_settings.model);
    for (const TLayout<TMuxConfig> &layout : SettingLayouts()) {
        if (layout.address != s.Fields->at(0))
            continue;
        // Stops at whichever list ends first. A short command leaves its trailing fields
        // unchanged, and surplus fields are ignored.
        for (int i = 0; i < layout.fields.size() && i + 2 < s.fieldCount(); ++i) {
            if (!take(layout.fields[i], m_config, s.Fields->at(i + 2), withN2K))
                qCDebug(lcSim) << "kept old value of field" << i + 2 << "in" << s.Text;
        }
        // The echo is sent even when no field was taken, so it always shows the values now held.
        m_reply(replyOf(layout, m_config));
        return true;
    }
    return false;
}

void TSimConfigHandler::openGap(int ms)
{
    m_gap.start(ms);
}

bool TSimConfigHandler::handleTable(const TSentence &s)
{
    const QByteArray &address = s.Fields->at(0);
    const bool isRoute = address == RouteLayout().address;
    const bool isModbus = address == ModbusLayout().address;
    const bool isMob = address == MobLayout().address;
    if (!isRoute && !isModbus && !isMob)
        return false;
    // DELETE is recognised only as the sole field after "C".
    const bool isDelete = s.fieldCount() == 3 && s.Fields->at(2) == "DELETE";

    // MOB entries need exactly nine digits. They open no gap and get no answer, so storeOpen stays
    // false for them.
    if (isMob) {
        // The AIS MOB table is stored without any answer.
        if (isDelete)
            m_config.ClearMobs();
        else if (s.fieldCount() >= 3 && s.Fields->at(2).size() == 9 && isDigits(s.Fields->at(2)))
            m_config.AddMob(QString::fromLatin1(s.Fields->at(2)), 'V');
        return true;
    }
    if (isDelete) {
        if (isRoute)
            m_config.ClearRoutes();
        else
            m_config.ClearModbus();
        // This is the DELETE acknowledgement; the timer then waits firstEntryGapMs for the first
        // entry.
        m_reply("$PKLVRDY");
        openGap(m_settings.firstEntryGapMs);
        return true;
    }
    // An entry is taken as the tool reads it back in the dump.
    try {
        if (isRoute) {
            TRoute r;
            if (ReadSentence(RouteLayout(), r, s, false))
                m_config.AddRoute(r.Sentence, r.Inputs, r.Div, r.Outputs, r.N2KSource, 255);
        } else {
            TModbus m;
            if (ReadSentence(ModbusLayout(), m, s, false))
                m_config.AddModbus(m.Slave, m.Register, ModbusStatusOk, m.TransducerId, m.XdrUnit, m.XdrType,
                                   m.PDigit, m.RFlag, m.DataType, m.RegisterKind);
        }
    } catch (const EConvertError &) {
        qCDebug(lcSim) << "table entry not taken:" << s.Text;
    }
    // Every entry, taken or not, restarts the quiet gap. While entries arrive faster than
    // quietGapMs the store stays open, and the closing "$PKLVRDY" goes out quietGapMs after the
    // last one.
    openGap(m_settings.quietGapMs);
    return true;
}

QByteArray TSimConfigHandler::settingReply(const QByteArray &address) const
{
    for (const TLayout<TMuxConfig> &layout : SettingLayouts()) {
        if (layout.address == address)
            return replyOf(layout, m_config);
    }
    return QByteArray();
}

QList<QByteArray> TSimConfigHandler::dump() const
{
    QList<QByteArray> out;
    for (const TLayout<TMuxConfig> &layout : SettingLayouts())
        out.append(replyOf(layout, m_config));
    for (const TRoute &r : m_config.Routes)
        out.append(BuildSentence(RouteLayout(), r, "R"));
    for (const TModbus &m : m_config.ModbusTable)
        out.append(BuildSentence(ModbusLayout(), m, "R"));
    // Each MOB is copied, so the 'V' default for an unset alarm state appears only in the dump and
    // never in the config.
    for (TMob m : m_config.Mobs) {
        if (!m.AlarmState)
            m.AlarmState = 'V';
        out.append(BuildSentence(MobLayout(), m, "R"));
    }
    return out;
}
