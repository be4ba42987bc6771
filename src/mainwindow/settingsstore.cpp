/*
 * Reads and writes the remembered connection: the overloads taking a QSettings do the work, the
 * others open the program's per-user native store by organisation and application name and hand it
 * on.
 */
#include "mainwindow/settingsstore.h"

#include <QSettings>

namespace {

QSettings openStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(TSettingsStore::Organisation),
                     QLatin1String(TSettingsStore::Application));
}

} // namespace

TConnectionSettings TSettingsStore::load(QSettings &store)
{
    TConnectionSettings settings;
    bool ok = false;
    const int port = store.value(QStringLiteral("Port")).toInt(&ok);
    // Example: an empty store gives port -1, an empty ip, netPort "10110" and reconnect off.
    if (!ok)
        return settings;
    settings.port = port;
    settings.ip = store.value(QStringLiteral("IP")).toString();
    settings.netPort = store.value(QStringLiteral("NetPort")).toString();
    // A stored but empty NetPort falls back as well.
    if (settings.netPort.isEmpty())
        settings.netPort = QStringLiteral("10110");
    settings.reconnect = store.value(QStringLiteral("Reconnect"), false).toBool();
    return settings;
}

void TSettingsStore::save(QSettings &store, const TConnectionSettings &settings)
{
    store.setValue(QStringLiteral("Port"), settings.port);
    store.setValue(QStringLiteral("IP"), settings.ip);
    store.setValue(QStringLiteral("NetPort"), settings.netPort);
    store.setValue(QStringLiteral("Reconnect"), settings.reconnect);
}

TConnectionSettings TSettingsStore::load()
{
    QSettings store = openStore();
    return load(store);
}

void TSettingsStore::save(const TConnectionSettings &settings)
{
    QSettings store = openStore();
    save(store, settings);
}

void TSettingsStore::remove()
{
    QSettings store = openStore();
    store.clear();
    // sync writes the cleared store out at once.
    store.sync();
}
