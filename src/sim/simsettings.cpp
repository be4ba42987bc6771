/*
 * Maps each TSimModel to its capability word, command-line key and default device name, and maps a
 * key back to its model.
 */
#include "sim/simsettings.h"

uint32_t SimCapabilityWord(TSimModel model)
{
    switch (model) {
    case TSimModel::Usb:
        return 0xA001;
    case TSimModel::UsbN2K:
        return 0xA011;
    case TSimModel::Ethernet:
        return 0xA002;
    case TSimModel::WiFi:
        return 0xA013;
    }
    // Reached only for a value outside the enum; it falls back to the plain USB word.
    return 0xA001;
}

bool SimModelHasN2K(TSimModel model)
{
    // Bit 4 (0x10) marks NMEA 2000: it is set in 0xA011 and 0xA013 and clear in 0xA001 and 0xA002.
    return SimCapabilityWord(model) & 0x10;
}

QString SimModelKey(TSimModel model)
{
    switch (model) {
    case TSimModel::Usb:
        return QStringLiteral("usb");
    case TSimModel::UsbN2K:
        return QStringLiteral("usb-n2k");
    case TSimModel::Ethernet:
        return QStringLiteral("3e");
    case TSimModel::WiFi:
        return QStringLiteral("3wi");
    }
    return QString();
}

std::optional<TSimModel> SimModelFromKey(const QString &key)
{
    for (TSimModel m : {TSimModel::Usb, TSimModel::UsbN2K, TSimModel::Ethernet, TSimModel::WiFi}) {
        // The comparison ignores case, so "3E" finds Ethernet; an unknown key gives nullopt.
        if (key.compare(SimModelKey(m), Qt::CaseInsensitive) == 0)
            return m;
    }
    return std::nullopt;
}

QString SimDefaultDeviceName(TSimModel model)
{
    switch (model) {
    case TSimModel::Ethernet:
        return QStringLiteral("Trevalo-3E");
    case TSimModel::WiFi:
        return QStringLiteral("Trevalo-3Wi");
    default:
        return QStringLiteral("Trevalo-3");
    }
}
