#pragma once
// The layouts of the multiplexer's configuration sentences and table entries
// (see fieldtable.h). Each sentence's fields are drawn above its table in
// layouts.cpp.

#include "config/fieldtable.h"
#include "config/muxconfig.h"

#include <QByteArray>
#include <QList>

// The settings sentences in the order of the configuration dump: "$PKLVCF"
// (its "C" form), "$PKLVSP", "$PKLVID", "$PKLVUI", "$PKLVDR", "$PKLVIN",
// "$PKLVPR", "$PKLVOP", "$PKLVCNV", "$PKLVNO", "$PKLVNF", "$PKLVNA", "$PKLVND".
const QList<TLayout<TMuxConfig>> &SettingLayouts();
// The settings sentence of a reply kind; null when the kind is none of them.
const TLayout<TMuxConfig> *SettingLayout(ReplyKind kind);

const TLayout<TRoute> &RouteLayout();   // "$PKLVRTE"
const TLayout<TModbus> &ModbusLayout(); // "$PKLVMB"
const TLayout<TMob> &MobLayout();       // "$PKLVMOB"

// The settings fields that the "Configuration" section of a configuration
// file holds, in the order of the file.
QList<const TField<TMuxConfig> *> ConfigurationFileFields();

// Sections of the configuration file, in the order of a new file.
inline const QByteArray FileSecInformation = "Information";
inline const QByteArray FileSecConfiguration = "Configuration";
inline const QByteArray FileSecRouting = "Routing";
inline const QByteArray FileSecModbus = "ModBus";
inline const QByteArray FileSecMob = "AIS MOB";
// The key before the settings; read and ignored.
inline const QByteArray FileKeyConfigVersion = "Config Version";
