/*
 * Gives the status-tip text that says why an entry is off, or an empty string when the entry's
 * need is met.
 */
#include "mainwindow/entryreasons.h"
#include "nmea/identity.h"

QString MissingNeed(TEntryNeed need, const TEntryState &state)
{
    if (need == TEntryNeed::Connection)
        return state.connected ? QString() : QStringLiteral("Needs a connected multiplexer");
    // Model-specific needs stay silent until a connected device has identified itself, so a model
    // that is not yet known never shows as lacking a function.
    if (!state.connected || !state.identified) return {};
    switch (need) {
    case TEntryNeed::Ethernet:
        return state.hostInterface == hiEthernet ? QString() : QStringLiteral("Needs a Trevalo-3E");
    case TEntryNeed::WiFi:
        return state.hostInterface == hiWiFi ? QString() : QStringLiteral("Needs a Trevalo-3Wi");
    case TEntryNeed::N2K:
        return HasN2K(state.capabilities) ? QString()
                                          : QStringLiteral("Needs a Trevalo-3 with NMEA 2000");
    default:
        return {};
    }
}
