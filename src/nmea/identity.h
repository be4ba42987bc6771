#pragma once
// Identification of a connected multiplexer: its version reply, firmware
// version and capability word.

#include <QByteArray>
#include <QString>
#include <cstdint>

class TSentence;

struct TFirmwareVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
    // major * 65536 + minor * 256 + build, as versions are compared.
    uint32_t number() const { return uint32_t(major) * 65536u + uint32_t(minor) * 256u + uint32_t(build); }
    QString text() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build); }
};

// "3.10.2" -> 3, 10, 2. A number that does not read stops the parse, leaving
// it and the later numbers 0.
TFirmwareVersion ParseVersion(const QString &text);
// The oldest firmware this tool works with is 3.10.
bool IsFirmwareCompatible(int major, int minor);
inline bool IsFirmwareCompatible(const TFirmwareVersion &v) { return IsFirmwareCompatible(v.major, v.minor); }

// Capability word bits.
inline constexpr uint32_t CapN2K = 0x10;
inline constexpr uint32_t CapSignatureMask = 0xE000;
inline constexpr uint32_t CapSignature = 0xA000;
// Host interface kinds (capability word and 7).
enum HostInterfaceKind { hiUnknown = -1, hiEthernet = 2, hiWiFi = 3 };

struct TCapabilityReading {
    enum Status { Absent, Unreadable, Unsupported, Ok };
    Status status = Absent;
    uint32_t value = 0;
    // The message for Unreadable and Unsupported; empty otherwise.
    QString message() const;
};

// Field 4 of the version reply: used only when exactly 4 characters long.
TCapabilityReading ReadCapabilities(const QByteArray &field);
inline int HostInterfaceOf(uint32_t capabilities) { return int(capabilities & 7); }
inline bool HasN2K(uint32_t capabilities) { return capabilities & CapN2K; }
// A human name of the model, for listings: "Trevalo-3E", "Trevalo-3Wi",
// "Trevalo-3 USB" or "Trevalo-3 USB with NMEA 2000".
QString ModelName(uint32_t capabilities);

// What a version reply says. A missing version, name or serial field throws
// EConvertError naming the field and the sentence; a missing capability
// field reads as empty.
struct TVersionReply {
    QString VersionText;
    QString DeviceName;
    QString DeviceSerial;
    QByteArray CapabilityField;
};
TVersionReply ReadVersionReply(const TSentence &sentence);
