/*
 * Turns model values into command sentences through the layouts, and lists the ordered steps that
 * write a whole configuration. Each setting command is the sentence its layout builds from the
 * model. A table store begins with a DELETE on the table's address, followed by one sentence per
 * entry, each sent with no reply wait and a 5 ms pause. SubmitAllSteps joins the four lists in a
 * fixed order.
 */
#include "config/commands.h"
#include "config/layouts.h"
#include "config/muxconfig.h"

namespace {

QByteArray command(ReplyKind kind, const TMuxConfig &c) { return BuildSentence(*SettingLayout(kind), c); }

} // namespace

QByteArray CmdPrioTimeout(const TMuxConfig &c) { return command(rkCF, c); }
QByteArray CmdSpeeds(const TMuxConfig &c) { return command(rkSP, c); }
QByteArray CmdTalkerIds(const TMuxConfig &c) { return command(rkID, c); }
QByteArray CmdUniqueId(const TMuxConfig &c) { return command(rkUI, c); }
QByteArray CmdDefaultRoutes(const TMuxConfig &c) { return command(rkDR, c); }
QByteArray CmdInputModes(const TMuxConfig &c) { return command(rkIN, c); }
QByteArray CmdPriorities(const TMuxConfig &c) { return command(rkPR, c); }
QByteArray CmdOptions(const TMuxConfig &c) { return command(rkOP, c); }
QByteArray CmdConversions(const TMuxConfig &c) { return command(rkCNV, c); }
QByteArray CmdN2KOptions(const TMuxConfig &c) { return command(rkNO, c); }
QByteArray CmdDeviceFunctions(const TMuxConfig &c) { return command(rkNF, c); }
QByteArray CmdSourceAddresses(const TMuxConfig &c) { return command(rkNA, c); }
QByteArray CmdDeviceInstances(const TMuxConfig &c) { return command(rkND, c); }

// The table's layout address followed by ",C,DELETE".
QByteArray CmdRouteDelete() { return QByteArray(RouteLayout().address) + ",C,DELETE"; }
QByteArray CmdRoute(const TRoute &r) { return BuildSentence(RouteLayout(), r); }
QByteArray CmdModbusDelete() { return QByteArray(ModbusLayout().address) + ",C,DELETE"; }
QByteArray CmdModbus(const TModbus &m) { return BuildSentence(ModbusLayout(), m); }
QByteArray CmdMobDelete() { return QByteArray(MobLayout().address) + ",C,DELETE"; }
QByteArray CmdMob(const TMob &m) { return BuildSentence(MobLayout(), m); }

QList<TCommandStep> SettingsWriteSteps(const TMuxConfig &c)
{
    QList<TCommandStep> steps;
    // Steps follow the order of SettingLayouts, and each one waits for its layout's
    // acknowledgement kind.
    for (const TLayout<TMuxConfig> &layout : SettingLayouts()) {
        // The device assigns the source addresses itself.
        if (layout.ack != rkNA)
            steps.append({BuildSentence(layout, c), layout.ack});
    }
    return steps;
}

QList<TCommandStep> RouteStoreSteps(const TMuxConfig &c)
{
    // The delete waits for RDY and the entries go out unacknowledged. A final step with empty text
    // only waits for RDY again, so three routes give five steps.
    QList<TCommandStep> steps{{CmdRouteDelete(), rkRDY}};
    for (const TRoute &r : c.Routes)
        steps.append({CmdRoute(r), rkNone, 5});
    steps.append({QByteArray(), rkRDY});
    return steps;
}

QList<TCommandStep> ModbusStoreSteps(const TMuxConfig &c)
{
    QList<TCommandStep> steps{{CmdModbusDelete(), rkRDY}};
    for (const TModbus &m : c.ModbusTable)
        steps.append({CmdModbus(m), rkNone, 5});
    // The final wait also resets every Modbus status once it succeeds.
    steps.append({QByteArray(), rkRDY, 0, true});
    return steps;
}

QList<TCommandStep> MobStoreSteps(const TMuxConfig &c)
{
    // No RDY is awaited here. The delete is followed by a 100 ms pause instead, so n entries give
    // n + 1 steps.
    QList<TCommandStep> steps{{CmdMobDelete(), rkNone, 100}};
    for (const TMob &m : c.Mobs)
        steps.append({CmdMob(m), rkNone, 5});
    return steps;
}

QList<TCommandStep> SubmitAllSteps(const TMuxConfig &c)
{
    // Settings come first, then routes, Modbus and AIS MOB, in that order.
    return SettingsWriteSteps(c) + RouteStoreSteps(c) + ModbusStoreSteps(c) + MobStoreSteps(c);
}
