#include "config/commands.h"
#include "config/muxconfig.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

namespace {

// Model integers go out as %u: a negative value wraps as it would in C.
QByteArray u(int64_t v) { return QByteArray::number(uint32_t(v)); }

QByteArray join(const QByteArray &head, std::initializer_list<QByteArray> values)
{
    QByteArray out = head;
    for (const QByteArray &v : values) {
        out += ',';
        out += v;
    }
    return out;
}

QByteArray letter(char c) { return c ? QByteArray(1, c) : QByteArray(); }

} // namespace

QByteArray CmdPrioTimeout(const TMuxConfig &c) { return join("$PKLVCF,C", {"3", u(c.PrioTimeout)}); }

QByteArray CmdSpeeds(const TMuxConfig &c)
{
    return join("$PKLVSP,C", {u(c.BaudIn1), u(c.BaudIn2), u(c.BaudIn3), u(c.BaudIn4Out1), u(c.BaudOut2)});
}

QByteArray CmdTalkerIds(const TMuxConfig &c)
{
    return join("$PKLVID,C", {c.TalkID1.toLatin1(), c.TalkID2.toLatin1(), c.TalkID3.toLatin1(),
                              c.TalkID4.toLatin1(), c.TalkIDConv.toLatin1()});
}

QByteArray CmdUniqueId(const TMuxConfig &c) { return join("$PKLVUI,C", {c.UniqueID.toLatin1()}); }

QByteArray CmdDefaultRoutes(const TMuxConfig &c)
{
    return join("$PKLVDR,C", {hexField(c.RouteOut1, 2), hexField(uint32_t(c.ModeOut1), 1),
                              hexField(c.RouteOut2, 2), hexField(uint32_t(c.ModeOut2), 1)});
}

QByteArray CmdInputModes(const TMuxConfig &c)
{
    return join("$PKLVIN,C", {u(c.ModeIn1), u(c.ModeIn2), u(c.ModeIn3), u(c.ModeIn4)});
}

QByteArray CmdPriorities(const TMuxConfig &c)
{
    return join("$PKLVPR,C", {u(c.PrioIn1), u(c.PrioIn2), u(c.PrioIn3), u(c.PrioIn4), u(c.PrioN2K)});
}

QByteArray CmdOptions(const TMuxConfig &c) { return join("$PKLVOP,C", {hexField(c.Options, 8)}); }
QByteArray CmdConversions(const TMuxConfig &c) { return join("$PKLVCNV,C", {hexField(c.Conversions, 8)}); }
QByteArray CmdN2KOptions(const TMuxConfig &c) { return join("$PKLVNO,C", {hexField(c.N2KOptions, 8)}); }

QByteArray CmdDeviceFunctions(const TMuxConfig &c)
{
    return join("$PKLVNF,C", {u(c.DevFuncHost), u(c.DevFuncIn1), u(c.DevFuncIn2), u(c.DevFuncIn3),
                              u(c.DevFuncIn4), u(c.DevFuncConv)});
}

QByteArray CmdSourceAddresses(const TMuxConfig &c)
{
    return join("$PKLVNA,C", {u(c.SAHost), u(c.SAIn1), u(c.SAIn2), u(c.SAIn3), u(c.SAIn4), u(c.SAConv)});
}

QByteArray CmdDeviceInstances(const TMuxConfig &c)
{
    return join("$PKLVND,C", {u(c.DIHost), u(c.DIIn1), u(c.DIIn2), u(c.DIIn3), u(c.DIIn4), u(c.DIConv)});
}

QByteArray CmdRouteDelete() { return "$PKLVRTE,C,DELETE"; }

QByteArray CmdRoute(const TRoute &r)
{
    return join("$PKLVRTE,C", {r.Sentence.toLatin1(), hexField(r.Inputs, 2), u(r.Div),
                               hexField(r.Outputs, 2), hexField(r.N2KSource, 16)});
}

QByteArray CmdModbusDelete() { return "$PKLVMB,C,DELETE"; }

QByteArray CmdModbus(const TModbus &m)
{
    return join("$PKLVMB,C,X", {u(m.Slave), u(m.Register), letter(m.RegisterKind), letter(m.DataType),
                                m.RFlag == 1 ? QByteArray("R") : QByteArray(), u(m.PDigit),
                                letter(m.XdrType), letter(m.XdrUnit), m.TransducerId.toLatin1()});
}

QByteArray CmdMobDelete() { return "$PKLVMOB,C,DELETE"; }
QByteArray CmdMob(const TMob &m) { return join("$PKLVMOB,C", {m.Mmsi.toLatin1()}); }

QList<TCommandStep> SettingsWriteSteps(const TMuxConfig &c)
{
    return {
        {CmdPrioTimeout(c), rkCF},     {CmdSpeeds(c), rkSP},          {CmdTalkerIds(c), rkID},
        {CmdUniqueId(c), rkUI},        {CmdDefaultRoutes(c), rkDR},   {CmdInputModes(c), rkIN},
        {CmdPriorities(c), rkPR},      {CmdOptions(c), rkOP},         {CmdConversions(c), rkCNV},
        {CmdN2KOptions(c), rkNO},      {CmdDeviceFunctions(c), rkNF}, {CmdDeviceInstances(c), rkND},
    };
}

QList<TCommandStep> RouteStoreSteps(const TMuxConfig &c)
{
    QList<TCommandStep> steps{{CmdRouteDelete(), rkRDY}};
    for (const TRoute &r : c.Routes)
        steps.append({CmdRoute(r), 0, 5});
    steps.append({QByteArray(), rkRDY});
    return steps;
}

QList<TCommandStep> ModbusStoreSteps(const TMuxConfig &c)
{
    QList<TCommandStep> steps{{CmdModbusDelete(), rkRDY}};
    for (const TModbus &m : c.ModbusTable)
        steps.append({CmdModbus(m), 0, 5});
    steps.append({QByteArray(), rkRDY, 0, true});
    return steps;
}

QList<TCommandStep> MobStoreSteps(const TMuxConfig &c)
{
    QList<TCommandStep> steps{{CmdMobDelete(), 0, 100}};
    for (const TMob &m : c.Mobs)
        steps.append({CmdMob(m), 0, 5});
    return steps;
}

QList<TCommandStep> SubmitAllSteps(const TMuxConfig &c)
{
    return SettingsWriteSteps(c) + RouteStoreSteps(c) + ModbusStoreSteps(c) + MobStoreSteps(c);
}
