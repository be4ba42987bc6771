#include "config/replies.h"
#include "common/convert.h"
#include "common/errors.h"
#include "config/muxconfig.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

namespace {

int32_t dec(const TSentence &s, int i) { return StrToInt(s.field(i)); }
uint32_t hex32(const TSentence &s, int i) { return HexToUInt32(s.field(i)); }

void readInts(const TSentence &s, int first, std::initializer_list<int32_t *> targets)
{
    int i = first;
    for (int32_t *t : targets)
        *t = dec(s, i++);
}

char letter(const QByteArray &field) { return field.isEmpty() ? char(0) : field[0]; }

void readRoute(TMuxConfig &c, const TSentence &s)
{
    const QByteArray &sentence = s.field(2);
    if (sentence.size() != 5)
        return;
    const uint32_t inputs = hex32(s, 3);
    const int32_t div = s.field(4).isEmpty() ? 0 : dec(s, 4);
    const uint32_t outputs = hex32(s, 5);
    const QByteArray &source = s.field(6);
    const uint64_t n2kSource = source.size() == 16 ? HexToUInt64(source) : 0;
    c.AddRoute(QString::fromLatin1(sentence), uint16_t(inputs), uint8_t(div), uint16_t(outputs),
               n2kSource, 255);
}

void readModbus(TMuxConfig &c, const TSentence &s)
{
    if (s.field(2) != "X")
        return;
    const int32_t slave = dec(s, 3);
    const int32_t reg = dec(s, 4);
    const char kind = letter(s.field(5));
    const char type = letter(s.field(6));
    const uint8_t rflag = s.field(7) == "R" ? 1 : 0;
    const int32_t pdigit = dec(s, 8);
    const char xdrType = letter(s.field(9));
    const char xdrUnit = letter(s.field(10));
    const QString id = QString::fromLatin1(s.field(11));
    const uint32_t status = hex32(s, 12);
    c.AddModbus(uint8_t(slave), uint16_t(reg), uint8_t(status), id, xdrUnit, xdrType,
                uint8_t(pdigit), rflag, type, kind);
}

void readMob(TMuxConfig &c, const TSentence &s)
{
    const QByteArray &mmsi = s.field(2);
    if (mmsi.size() != 9)
        return;
    c.AddMob(QString::fromLatin1(mmsi), letter(s.field(3)));
}

void readTalkerIds(TMuxConfig &c, const TSentence &s)
{
    FixedText<2> *ids[] = {&c.TalkID1, &c.TalkID2, &c.TalkID3, &c.TalkID4, &c.TalkIDConv};
    int i = 2;
    for (FixedText<2> *id : ids) {
        const QByteArray &f = s.field(i++);
        if (f.size() <= 2)
            *id = f;
    }
}

void readAddresses(TMuxConfig &c, const TSentence &s)
{
    int32_t *targets[] = {&c.SAHost, &c.SAIn1, &c.SAIn2, &c.SAIn3, &c.SAIn4, &c.SAConv};
    int i = 2;
    for (int32_t *t : targets) {
        const QByteArray &f = s.field(i);
        *t = f == "-" ? 255 : dec(s, i);
        ++i;
    }
}

// Returns false when the kind is not a configuration reply.
bool read(TMuxConfig &c, const TSentence &s)
{
    switch (s.Kind) {
    case rkCF:
        c.PrioTimeout = dec(s, 3);
        return true;
    case rkSP:
        readInts(s, 2, {&c.BaudIn1, &c.BaudIn2, &c.BaudIn3, &c.BaudIn4Out1, &c.BaudOut2});
        return true;
    case rkID:
        readTalkerIds(c, s);
        return true;
    case rkUI:
        if (s.field(2).size() <= 12)
            c.UniqueID = s.field(2);
        return true;
    case rkDR:
        c.RouteOut1 = hex32(s, 2);
        c.ModeOut1 = dec(s, 3);
        c.RouteOut2 = hex32(s, 4);
        c.ModeOut2 = dec(s, 5);
        return true;
    case rkIN:
        readInts(s, 2, {&c.ModeIn1, &c.ModeIn2, &c.ModeIn3, &c.ModeIn4});
        return true;
    case rkPR:
        readInts(s, 2, {&c.PrioIn1, &c.PrioIn2, &c.PrioIn3, &c.PrioIn4, &c.PrioN2K});
        return true;
    case rkOP:
        c.Options = hex32(s, 2);
        return true;
    case rkCNV:
        c.Conversions = hex32(s, 2);
        return true;
    case rkNO:
        c.N2KOptions = hex32(s, 2);
        return true;
    case rkNF:
        readInts(s, 2, {&c.DevFuncHost, &c.DevFuncIn1, &c.DevFuncIn2, &c.DevFuncIn3, &c.DevFuncIn4,
                        &c.DevFuncConv});
        return true;
    case rkNA:
        readAddresses(c, s);
        return true;
    case rkND:
        readInts(s, 2, {&c.DIHost, &c.DIIn1, &c.DIIn2, &c.DIIn3, &c.DIIn4, &c.DIConv});
        return true;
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

bool reportsParameterErrors(int kind)
{
    return kind != rkID && kind != rkUI && kind != rkMOB;
}

} // namespace

bool IsConfigDumpKind(int kind)
{
    switch (kind) {
    case rkCF: case rkDR: case rkID: case rkSP: case rkRTE: case rkOP: case rkPR:
    case rkIN: case rkMB: case rkUI: case rkNF: case rkNO: case rkMOB: case rkCNV:
        return true;
    default:
        return false;
    }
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
