#pragma once
// The commands that carry model values, and the ordered steps that write a
// whole configuration or store a table. Desktop program and command-line tool
// run the same steps.

#include "nmea/sentence.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

class TMuxConfig;
struct TRoute;
struct TModbus;
struct TMob;

QByteArray CmdPrioTimeout(const TMuxConfig &c); // $PKLVCF,C,3,<PrioTimeout>
QByteArray CmdSpeeds(const TMuxConfig &c);      // $PKLVSP
QByteArray CmdTalkerIds(const TMuxConfig &c);   // $PKLVID
QByteArray CmdUniqueId(const TMuxConfig &c);    // $PKLVUI
QByteArray CmdDefaultRoutes(const TMuxConfig &c); // $PKLVDR
QByteArray CmdInputModes(const TMuxConfig &c);  // $PKLVIN
QByteArray CmdPriorities(const TMuxConfig &c);  // $PKLVPR
QByteArray CmdOptions(const TMuxConfig &c);     // $PKLVOP
QByteArray CmdConversions(const TMuxConfig &c); // $PKLVCNV
QByteArray CmdN2KOptions(const TMuxConfig &c);  // $PKLVNO
QByteArray CmdDeviceFunctions(const TMuxConfig &c); // $PKLVNF
QByteArray CmdSourceAddresses(const TMuxConfig &c); // $PKLVNA
QByteArray CmdDeviceInstances(const TMuxConfig &c); // $PKLVND

QByteArray CmdRouteDelete();
QByteArray CmdRoute(const TRoute &r);
QByteArray CmdModbusDelete();
QByteArray CmdModbus(const TModbus &m);
QByteArray CmdMobDelete();
QByteArray CmdMob(const TMob &m);

// One step: send `text` (when not empty), then wait for a reply of `ackKind`
// (when not 0, 1000 ms), then pause `pauseMs`. A step with an empty text only
// waits.
struct TCommandStep {
    QByteArray text;
    ReplyKind ackKind = rkNone;
    int pauseMs = 0;
    // Reset every Modbus status once this step has succeeded.
    bool resetModbusStatus = false;

    friend bool operator==(const TCommandStep &, const TCommandStep &) = default;
};

// The settings of a whole-configuration write, in order (source addresses are
// assigned by the device and not written).
QList<TCommandStep> SettingsWriteSteps(const TMuxConfig &c);
QList<TCommandStep> RouteStoreSteps(const TMuxConfig &c);
QList<TCommandStep> ModbusStoreSteps(const TMuxConfig &c);
QList<TCommandStep> MobStoreSteps(const TMuxConfig &c);
// Settings, then the routing, Modbus and AIS MOB tables.
QList<TCommandStep> SubmitAllSteps(const TMuxConfig &c);
