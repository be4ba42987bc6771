#include "sim/simconfig.h"
#include "common/convert.h"
#include "common/errors.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "config/replies.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "sim/simlog.h"
#include "sim/simsettings.h"

namespace {

// Takes one field into the configuration; false leaves the old value.
using Take = std::function<bool(TMuxConfig &, const QByteArray &)>;

Take dec(int32_t TMuxConfig::*member, int lo, int hi)
{
    return [=](TMuxConfig &c, const QByteArray &f) {
        int32_t v = 0;
        if (!tryStrToInt(f, v) || v < lo || v > hi)
            return false;
        c.*member = v;
        return true;
    };
}

Take hex(uint32_t TMuxConfig::*member, uint64_t max)
{
    return [=](TMuxConfig &c, const QByteArray &f) {
        uint64_t v = 0;
        if (!tryHexToUInt64(f, v) || v > max)
            return false;
        c.*member = uint32_t(v);
        return true;
    };
}

template <int N>
Take text(FixedText<N> TMuxConfig::*member)
{
    return [=](TMuxConfig &c, const QByteArray &f) {
        if (f.size() > N || !IsNmeaText(f))
            return false;
        c.*member = f;
        return true;
    };
}

// Source address: 0..251, or "-" for none.
Take address(int32_t TMuxConfig::*member)
{
    return [=](TMuxConfig &c, const QByteArray &f) {
        if (f == "-") {
            c.*member = 255;
            return true;
        }
        return dec(member, 0, 251)(c, f);
    };
}

Take ignored()
{
    return [](TMuxConfig &, const QByteArray &) { return true; };
}

Take input4Mode()
{
    return [](TMuxConfig &c, const QByteArray &f) {
        int32_t v = 0;
        if (!tryStrToInt(f, v) || v < 0 || (v > 5 && v != ModeVEDirect))
            return false;
        c.ModeIn4 = v;
        return true;
    };
}

struct Setting {
    QByteArray address;
    QList<Take> fields; // from field 2 on
    QByteArray (*command)(const TMuxConfig &);
};

QList<Setting> settingsTable(bool n2k)
{
    using C = TMuxConfig;
    const int speed = int(SpeedItems().size()) - 1;
    const int prio = int(PriorityItems(n2k).size()) - 1;
    const int func = int(DeviceFunctionItems().size()) - 1;
    return {
        {"$PKLVCF", {ignored(), dec(&C::PrioTimeout, 0, int(PrioTimeoutItems().size()) - 1)}, CmdPrioTimeout},
        {"$PKLVSP", {dec(&C::BaudIn1, 0, speed), dec(&C::BaudIn2, 0, speed), dec(&C::BaudIn3, 0, speed),
                     dec(&C::BaudIn4Out1, 0, speed), dec(&C::BaudOut2, 0, speed)}, CmdSpeeds},
        {"$PKLVID", {text(&C::TalkID1), text(&C::TalkID2), text(&C::TalkID3), text(&C::TalkID4),
                     text(&C::TalkIDConv)}, CmdTalkerIds},
        {"$PKLVUI", {text(&C::UniqueID)}, CmdUniqueId},
        {"$PKLVDR", {hex(&C::RouteOut1, 0xFF), dec(&C::ModeOut1, 0, 2), hex(&C::RouteOut2, 0xFF),
                     dec(&C::ModeOut2, 0, 2)}, CmdDefaultRoutes},
        {"$PKLVIN", {dec(&C::ModeIn1, 0, int(InputModeItems(1, n2k).size()) - 1), dec(&C::ModeIn2, 0, 5),
                     dec(&C::ModeIn3, 0, 5), input4Mode()}, CmdInputModes},
        {"$PKLVPR", {dec(&C::PrioIn1, 0, prio), dec(&C::PrioIn2, 0, prio), dec(&C::PrioIn3, 0, prio),
                     dec(&C::PrioIn4, 0, prio), dec(&C::PrioN2K, 0, int(PriorityN2KItems().size()) - 1)},
         CmdPriorities},
        {"$PKLVOP", {hex(&C::Options, 0xFFFFFFFF)}, CmdOptions},
        {"$PKLVCNV", {hex(&C::Conversions, 0xFFFFFFFF)}, CmdConversions},
        {"$PKLVNO", {hex(&C::N2KOptions, 0xFFFFFFFF)}, CmdN2KOptions},
        {"$PKLVNF", {dec(&C::DevFuncHost, 0, func), dec(&C::DevFuncIn1, 0, func), dec(&C::DevFuncIn2, 0, func),
                     dec(&C::DevFuncIn3, 0, func), dec(&C::DevFuncIn4, 0, func), dec(&C::DevFuncConv, 0, func)},
         CmdDeviceFunctions},
        {"$PKLVNA", {address(&C::SAHost), address(&C::SAIn1), address(&C::SAIn2), address(&C::SAIn3),
                     address(&C::SAIn4), address(&C::SAConv)}, CmdSourceAddresses},
        {"$PKLVND", {dec(&C::DIHost, 0, 255), dec(&C::DIIn1, 0, 255), dec(&C::DIIn2, 0, 255),
                     dec(&C::DIIn3, 0, 255), dec(&C::DIIn4, 0, 255), dec(&C::DIConv, 0, 255)},
         CmdDeviceInstances},
    };
}

const QList<Setting> &settingsFor(bool n2k)
{
    static const QList<Setting> with = settingsTable(true);
    static const QList<Setting> without = settingsTable(false);
    return n2k ? with : without;
}

// "$PKLVxx,C,..." -> "$PKLVxx,R,..."; a source address the device does not
// have goes out as "-".
QByteArray echoOf(const QByteArray &command)
{
    QList<QByteArray> fields = command.split(',');
    fields[1] = "R";
    if (fields[0] == "$PKLVNA") {
        for (int i = 2; i < fields.size(); ++i) {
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
    return !text.isEmpty();
}

// Modbus entries report the status of their last poll; the simulated slaves
// always answer.
constexpr char ModbusStatusOk[] = "00";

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
    for (int i = 0; i < 6; ++i)
        *addresses[i] = n2k ? 20 + i : 255;
    c.DIHost = c.DIIn1 = c.DIIn2 = c.DIIn3 = c.DIIn4 = c.DIConv = 0;
    c.ClearRoutes();
    c.ClearModbus();
    c.ClearMobs();
}

TSimConfigHandler::TSimConfigHandler(TMuxConfig &config, const TSimSettings &settings, Sink reply,
                                     QObject *parent)
    : QObject(parent), m_config(config), m_settings(settings), m_reply(std::move(reply))
{
    m_gap.setSingleShot(true);
    connect(&m_gap, &QTimer::timeout, this, [this] { m_reply("$PKLVRDY"); });
}

bool TSimConfigHandler::handle(const TSentence &s)
{
    if (!s.hasFields() || s.fieldCount() < 2 || s.Fields->at(1) != "C")
        return false;
    return handleSetting(s) || handleTable(s);
}

bool TSimConfigHandler::handleSetting(const TSentence &s)
{
    for (const Setting &setting : settingsFor(SimModelHasN2K(m_settings.model))) {
        if (setting.address != s.Fields->at(0))
            continue;
        for (int i = 0; i < setting.fields.size() && i + 2 < s.fieldCount(); ++i) {
            if (!setting.fields[i](m_config, s.Fields->at(i + 2)))
                qCDebug(lcSim) << "kept old value of field" << i + 2 << "in" << s.Text;
        }
        m_reply(echoOf(setting.command(m_config)));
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
    const bool isRoute = address == "$PKLVRTE";
    const bool isModbus = address == "$PKLVMB";
    const bool isMob = address == "$PKLVMOB";
    if (!isRoute && !isModbus && !isMob)
        return false;
    const bool isDelete = s.fieldCount() == 3 && s.Fields->at(2) == "DELETE";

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
        m_reply("$PKLVRDY");
        openGap(m_settings.firstEntryGapMs);
        return true;
    }
    // An entry reads as the reply it will be echoed as in the dump.
    QList<QByteArray> fields = *s.Fields;
    fields[1] = "R";
    if (isModbus)
        fields.append(ModbusStatusOk);
    try {
        ApplyConfigReply(m_config, TSentence(fields.join(',') + "\r\n"));
    } catch (const EConvertError &) {
        qCDebug(lcSim) << "table entry not taken:" << s.Text;
    }
    openGap(m_settings.quietGapMs);
    return true;
}

QByteArray TSimConfigHandler::settingReply(const QByteArray &address) const
{
    for (const Setting &setting : settingsFor(SimModelHasN2K(m_settings.model))) {
        if (setting.address == address)
            return echoOf(setting.command(m_config));
    }
    return QByteArray();
}

QList<QByteArray> TSimConfigHandler::dump() const
{
    QList<QByteArray> out;
    for (const Setting &setting : settingsFor(SimModelHasN2K(m_settings.model)))
        out.append(echoOf(setting.command(m_config)));
    for (const TRoute &r : m_config.Routes)
        out.append(echoOf(CmdRoute(r)));
    for (const TModbus &m : m_config.ModbusTable)
        out.append(echoOf(CmdModbus(m)) + ',' + hexField(m.Status, 2));
    for (const TMob &m : m_config.Mobs)
        out.append(echoOf(CmdMob(m)) + ',' + QByteArray(1, m.AlarmState ? m.AlarmState : 'V'));
    return out;
}
