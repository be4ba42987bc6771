#pragma once
// The remembered connection: per-user settings of organisation "Kelvaro",
// application "TVLConfig3", values "Port", "IP", "NetPort" and "Reconnect".

#include <QString>

class QSettings;

struct TConnectionSettings {
    int port = -1;                // connection choice; -1 none
    QString ip;                   // host address
    QString netPort = QStringLiteral("10110");
    bool reconnect = false;       // retry a lost link every 2 s
};

class TSettingsStore
{
public:
    static constexpr const char *Organisation = "Kelvaro";
    static constexpr const char *Application = "TVLConfig3";

    // A missing or non-numeric "Port" ends the reading: the address fields
    // keep their defaults. An empty "NetPort" reads as "10110"; a missing
    // "Reconnect" as off.
    static TConnectionSettings load();
    static void save(const TConnectionSettings &settings);
    // Deletes every stored value of the program.
    static void remove();

    static TConnectionSettings load(QSettings &store);
    static void save(QSettings &store, const TConnectionSettings &settings);
};
