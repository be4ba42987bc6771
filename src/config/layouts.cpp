#include "config/layouts.h"
#include "nmea/pklv.h"

#include <algorithm>

namespace {

using C = TMuxConfig;
using F = TFileFormat;

// Hexadecimal groups of the configuration file.
constexpr int GroupRouteMasks = 1;
constexpr int GroupOptionWords = 2;

int last(const QStringList &items) { return int(items.size()) - 1; }

// Input 4's list has two placeholders between "Plain Text" and "VE.Direct".
bool isInput4Mode(int64_t v) { return v <= ModePlainText || v == ModeVEDirect; }

// The rules of the talker ID boxes: empty, or two characters that neither
// start with "P" (proprietary) nor with a blank.
bool isTalkerId(const QByteArray &text)
{
    const TalkerIdClass c = CheckTalkerId(QString::fromLatin1(text));
    return c == tiEmpty || c == tiValid;
}
constexpr char TalkerIdRule[] = "a talker ID: empty, or two characters not starting with P or a blank";

// A letter field: no letter (0) or one of the letters.
template <char... Letters>
bool isLetterOf(int64_t v)
{
    return v == 0 || ((v == Letters) || ...);
}

// An MMSI is nine digits.
bool isMmsi(const QByteArray &text)
{
    return text.size() == 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QList<TLayout<C>> makeSettings()
{
    const int speed = last(SpeedItems());
    const int prio = last(PriorityItems(false));
    const int prioN2K = last(PriorityItems(true));
    const int func = last(DeviceFunctionItems());
    const int mode = last(InputModeItems(2, false));
    const int hostData = last(HostDataItems());
    const auto devFunc = [&](auto field, int pos, const char *key, int def) {
        return field.range(0, func).key(pos, key, F::Decimal, def);
    };
    const auto talker = [](auto field, int pos, const char *key) {
        return field.onlyText(isTalkerId, TalkerIdRule).key(pos, key, F::Text);
    };

    return {
        // $PKLVCF,C,3,PrioTimeout*hh      ("3" always; the reply's field 2 is not read)
        //         1 2 3
        {"$PKLVCF", rkCF, true, {
            LiteralField<C>("3"),
            DecField<&C::PrioTimeout>("PrioTimeout").range(0, last(PrioTimeoutItems()))
                .key(6, "Priority Timeout", F::Decimal, 0),
        }},
        // $PKLVSP,C,BaudIn1,BaudIn2,BaudIn3,BaudIn4Out1,BaudOut2*hh   (indexes into the speed list)
        //         1 2       3       4       5           6
        {"$PKLVSP", rkSP, true, {
            DecField<&C::BaudIn1>("BaudIn1").range(0, speed).key(1, "Baud In1", F::Decimal, 0),
            DecField<&C::BaudIn2>("BaudIn2").range(0, speed).key(2, "Baud In2", F::Decimal, 0),
            DecField<&C::BaudIn3>("BaudIn3").range(0, speed).key(3, "Baud In3", F::Decimal, 0),
            DecField<&C::BaudIn4Out1>("BaudIn4Out1").range(0, speed).key(4, "Baud In4/Out1", F::Decimal, 0),
            DecField<&C::BaudOut2>("BaudOut2").range(0, speed).key(5, "Baud Out2", F::Decimal, 3),
        }},
        // $PKLVID,C,TalkID1,TalkID2,TalkID3,TalkID4,TalkIDConv*hh   (0 to 2 characters each)
        //         1 2       3       4       5       6
        {"$PKLVID", rkID, false, {
            talker(TextField<&C::TalkID1>("TalkID1"), 7, "Talker ID1"),
            talker(TextField<&C::TalkID2>("TalkID2"), 8, "Talker ID2"),
            talker(TextField<&C::TalkID3>("TalkID3"), 9, "Talker ID3"),
            talker(TextField<&C::TalkID4>("TalkID4"), 10, "Talker ID4"),
            talker(TextField<&C::TalkIDConv>("TalkIDConv"), 11, "Talker ID Conversions"),
        }},
        // $PKLVUI,C,UniqueID*hh   (0 to 12 characters)
        //         1 2
        {"$PKLVUI", rkUI, false, {
            TextField<&C::UniqueID>("UniqueID").key(12, "Unique ID", F::Text),
        }},
        // $PKLVDR,C,RouteOut1,ModeOut1,RouteOut2,ModeOut2*hh
        //         1 2         3        4         5
        // 2, 4: source masks, "%0.2x"; 3, 5: host data modes, written "%0.1x", read as decimal
        {"$PKLVDR", rkDR, true, {
            HexField<&C::RouteOut1>("RouteOut1", 2).range(0, 0xFF)
                .key(13, "Route Inputs to Out1", F::Hex, 0, 2, GroupRouteMasks),
            HexDecField<&C::ModeOut1>("ModeOut1", 1).range(0, hostData).key(19, "Mode Out1", F::Decimal, 0),
            HexField<&C::RouteOut2>("RouteOut2", 2).range(0, 0xFF)
                .key(14, "Route Inputs to Out2", F::Hex, 0, 2, GroupRouteMasks),
            HexDecField<&C::ModeOut2>("ModeOut2", 1).range(0, hostData).key(20, "Mode Out2", F::Decimal, 0),
        }},
        // $PKLVIN,C,ModeIn1,ModeIn2,ModeIn3,ModeIn4*hh   (indexes into the input mode lists)
        //         1 2       3       4       5
        {"$PKLVIN", rkIN, true, {
            DecField<&C::ModeIn1>("ModeIn1").range(0, last(InputModeItems(1, false)), last(InputModeItems(1, true)))
                .key(15, "Mode In1", F::Decimal, 0),
            DecField<&C::ModeIn2>("ModeIn2").range(0, mode).key(16, "Mode In2", F::Decimal, 0),
            DecField<&C::ModeIn3>("ModeIn3").range(0, mode).key(17, "Mode In3", F::Decimal, 0),
            DecField<&C::ModeIn4>("ModeIn4").range(0, last(InputModeItems(4, false))).only(isInput4Mode)
                .key(18, "Mode In4", F::Decimal, 0),
        }},
        // $PKLVPR,C,PrioIn1,PrioIn2,PrioIn3,PrioIn4,PrioN2K*hh   (indexes into the priority lists)
        //         1 2       3       4       5       6
        {"$PKLVPR", rkPR, true, {
            DecField<&C::PrioIn1>("PrioIn1").range(0, prio, prioN2K).key(21, "Priority In1", F::Decimal, 1),
            DecField<&C::PrioIn2>("PrioIn2").range(0, prio, prioN2K).key(22, "Priority In2", F::Decimal, 1),
            DecField<&C::PrioIn3>("PrioIn3").range(0, prio, prioN2K).key(23, "Priority In3", F::Decimal, 1),
            DecField<&C::PrioIn4>("PrioIn4").range(0, prio, prioN2K).key(24, "Priority In4", F::Decimal, 1),
            DecField<&C::PrioN2K>("PrioN2K").range(0, last(PriorityN2KItems()))
                .key(25, "Priority NMEA 2000", F::Decimal, 1),
        }},
        // $PKLVOP,C,Options*hh   ("%0.8x")
        //         1 2
        {"$PKLVOP", rkOP, true, {
            HexField<&C::Options>("Options", 8).key(26, "Options", F::Hex, 0, 8, GroupOptionWords),
        }},
        // $PKLVCNV,C,Conversions*hh   ("%0.8x")
        //          1 2
        {"$PKLVCNV", rkCNV, true, {
            HexField<&C::Conversions>("Conversions", 8).key(27, "Conversions", F::Hex, 0, 8, GroupOptionWords),
        }},
        // $PKLVNO,C,N2KOptions*hh   ("%0.8x")
        //         1 2
        {"$PKLVNO", rkNO, true, {
            HexField<&C::N2KOptions>("N2KOptions", 8)
                .key(28, "NMEA 2000 Options", F::Hex, 0, 8, GroupOptionWords),
        }},
        // $PKLVNF,C,DevFuncHost,DevFuncIn1,DevFuncIn2,DevFuncIn3,DevFuncIn4,DevFuncConv*hh
        //         1 2           3          4          5          6          7
        {"$PKLVNF", rkNF, true, {
            devFunc(DecField<&C::DevFuncHost>("DevFuncHost"), 29, "Device Function Host", 0),
            devFunc(DecField<&C::DevFuncIn1>("DevFuncIn1"), 30, "Device Function In1", 1),
            devFunc(DecField<&C::DevFuncIn2>("DevFuncIn2"), 31, "Device Function In2", 1),
            devFunc(DecField<&C::DevFuncIn3>("DevFuncIn3"), 32, "Device Function In3", 1),
            devFunc(DecField<&C::DevFuncIn4>("DevFuncIn4"), 33, "Device Function In4", 1),
            devFunc(DecField<&C::DevFuncConv>("DevFuncConv"), 34, "Device Function Conv", 1),
        }},
        // $PKLVNA,C,SAHost,SAIn1,SAIn2,SAIn3,SAIn4,SAConv*hh   (0 to 251; "-" in a reply: none)
        //         1 2      3     4     5     6     7
        // Assigned by the device: never in the configuration file nor in a whole write.
        {"$PKLVNA", rkNA, true, {
            AddressField<&C::SAHost>("SAHost").range(0, 251),
            AddressField<&C::SAIn1>("SAIn1").range(0, 251),
            AddressField<&C::SAIn2>("SAIn2").range(0, 251),
            AddressField<&C::SAIn3>("SAIn3").range(0, 251),
            AddressField<&C::SAIn4>("SAIn4").range(0, 251),
            AddressField<&C::SAConv>("SAConv").range(0, 251),
        }},
        // $PKLVND,C,DIHost,DIIn1,DIIn2,DIIn3,DIIn4,DIConv*hh   (0 to 255)
        //         1 2      3     4     5     6     7
        {"$PKLVND", rkND, true, {
            DecField<&C::DIHost>("DIHost").range(0, 255).key(35, "Device Instance Host", F::Decimal, 0),
            DecField<&C::DIIn1>("DIIn1").range(0, 255).key(36, "Device Instance In1", F::Decimal, 0),
            DecField<&C::DIIn2>("DIIn2").range(0, 255).key(37, "Device Instance In2", F::Decimal, 0),
            DecField<&C::DIIn3>("DIIn3").range(0, 255).key(38, "Device Instance In3", F::Decimal, 0),
            DecField<&C::DIIn4>("DIIn4").range(0, 255).key(39, "Device Instance In4", F::Decimal, 0),
            DecField<&C::DIConv>("DIConv").range(0, 255).key(40, "Device Instance Conv", F::Decimal, 0),
        }},
    };
}

TLayout<TRoute> makeRoute()
{
    // $PKLVRTE,C,Sentence,Inputs,Div,Outputs,N2KSource*hh
    //          1 2        3      4   5       6
    // 2: talker and formatter, an entry only with exactly 5 characters;
    // 3, 5: masks "%0.2x"; 4: divider, empty counts as 0;
    // 6: NAME "%0.16x", 0 (any source) unless it has exactly 16 digits.
    // Written to the file as "Sentence,Inputs,Div,Outputs,N2KSource" with
    // the divider as "%0.2u".
    using R = TRoute;
    return {"$PKLVRTE", rkNone, true, {
        TextField<&R::Sentence>("Sentence").rule(TReceive::EntryNeedsExactSize, 5).item(F::Text),
        HexField<&R::Inputs>("Inputs", 2).range(0, 0xFF).item(F::Hex, 2),
        DecField<&R::Div>("Div").range(0, 99).rule(TReceive::EmptyIsZero).item(F::Decimal, 2),
        HexField<&R::Outputs>("Outputs", 2).range(0, 0xFF).item(F::Hex, 2),
        HexField<&R::N2KSource>("N2KSource", 16).rule(TReceive::ZeroUnlessExactSize).item(F::Hex, 16),
    }};
}

TLayout<TModbus> makeModbus()
{
    // $PKLVMB,C,X,Slave,Register,RegisterKind,DataType,R,PDigit,XdrType,XdrUnit,TransducerId[,Status]*hh
    //         1 2 3     4        5            6        7 8      9       10      11            12
    // 2: always "X", an entry only then; 3: a Modbus slave address (1 to 247,
    // 0 as a new entry has it); 5, 6, 9, 10: letters, empty when not set; 7:
    // "R" or empty; 11: up to 15 characters; 12: the entry's status, a
    // hexadecimal byte, in replies only.
    using M = TModbus;
    return {"$PKLVMB", rkNone, true, {
        LiteralField<M>("X").rule(TReceive::EntryNeedsLiteral),
        DecField<&M::Slave>("Slave").range(0, 247).item(F::Decimal),
        DecField<&M::Register>("Register").item(F::Decimal),
        LetterField<&M::RegisterKind>("RegisterKind").only(isLetterOf<'H', 'I'>).item(F::Letter),
        LetterField<&M::DataType>("DataType").only(isLetterOf<'I', 'U', 'L', 'F'>).item(F::Letter),
        FlagField<&M::RFlag>("RFlag").item(F::Flag01),
        DecField<&M::PDigit>("PDigit").range(0, 9).item(F::Decimal),
        LetterField<&M::XdrType>("XdrType").item(F::Letter),
        LetterField<&M::XdrUnit>("XdrUnit").item(F::Letter),
        TextField<&M::TransducerId>("TransducerId").rule(TReceive::CutToCapacity).item(F::Text),
        HexField<&M::Status>("Status", 2).inRepliesOnly(),
    }};
}

TLayout<TMob> makeMob()
{
    // $PKLVMOB,C,Mmsi[,AlarmState]*hh
    //          1 2     3
    // 2: 9 digits, an entry only with exactly 9 characters; 3: "A" alarm
    // active, "V" no alarm, in replies only.
    using B = TMob;
    return {"$PKLVMOB", rkNone, false, {
        TextField<&B::Mmsi>("Mmsi").rule(TReceive::EntryNeedsExactSize, 9).onlyText(isMmsi, "nine digits")
            .item(F::Text),
        LetterField<&B::AlarmState>("AlarmState").inRepliesOnly(),
    }};
}

} // namespace

const QList<TLayout<TMuxConfig>> &SettingLayouts()
{
    static const QList<TLayout<TMuxConfig>> layouts = makeSettings();
    return layouts;
}

const TLayout<TMuxConfig> *SettingLayout(ReplyKind kind)
{
    // A settings command is acknowledged by the reply of its own address.
    const QList<TLayout<TMuxConfig>> &all = SettingLayouts();
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto &l) { return l.ack == kind; });
    return it == all.end() ? nullptr : &*it;
}

const TLayout<TRoute> &RouteLayout()
{
    static const TLayout<TRoute> layout = makeRoute();
    return layout;
}

const TLayout<TModbus> &ModbusLayout()
{
    static const TLayout<TModbus> layout = makeModbus();
    return layout;
}

const TLayout<TMob> &MobLayout()
{
    static const TLayout<TMob> layout = makeMob();
    return layout;
}

QList<const TField<TMuxConfig> *> ConfigurationFileFields()
{
    QList<const TField<TMuxConfig> *> fields;
    for (const TLayout<TMuxConfig> &layout : SettingLayouts()) {
        for (const TField<TMuxConfig> &f : layout.fields) {
            if (f.fileKey)
                fields.append(&f);
        }
    }
    std::sort(fields.begin(), fields.end(), [](auto *a, auto *b) { return a->filePos < b->filePos; });
    return fields;
}
