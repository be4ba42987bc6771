/*
 * Splits a multiplexer's version reply into the version text, device name, serial and an optional
 * capability field. ParseVersion breaks the version text into three numbers, and
 * IsFirmwareCompatible compares them to 3.10. ReadCapabilities reads four hex digits into a word
 * whose signature bits decide whether the device is supported. ModelName names the model from that
 * word.
 */
#include "nmea/identity.h"
#include "common/convert.h"
#include "common/errors.h"
#include "nmea/sentence.h"

TFirmwareVersion ParseVersion(const QString &text)
{
    TFirmwareVersion v;
    QByteArray rest = text.toLatin1();
    int *parts[] = {&v.major, &v.minor, &v.build};
    for (int *part : parts) {
        const qsizetype dot = rest.indexOf('.');
        // The last number need not be followed by a dot: "3.10" is 3.10.0 and
        // "3.10.2" is 3.10.2.
        const QByteArray digits = dot >= 0 ? rest.first(dot) : rest;
        int32_t n = 0;
        // A non-number stops the parse at once: "3.x.2" gives 3.0.0, since the numbers after it
        // are never read.
        if (!tryStrToInt(digits, n))
            break;
        *part = n;
        if (dot < 0)
            break;
        rest.remove(0, dot + 1);
    }
    return v;
}

bool IsFirmwareCompatible(int major, int minor)
{
    // The minor number matters only when the major is 3: 3.9 and 2.99 fail, while 3.10 and 4.0
    // pass.
    return !(major < 3 || (major == 3 && minor < 10));
}

QString TCapabilityReading::message() const
{
    switch (status) {
    case Unreadable:
        return QStringLiteral("Unable to read Trevalo capabilities!");
    case Unsupported:
        return QStringLiteral("This version of TVLConfig does not support\rthe connected multiplexer.");
    default:
        return {};
    }
}

TCapabilityReading ReadCapabilities(const QByteArray &field)
{
    TCapabilityReading r;
    // Any other length, including an empty field from an older reply, reads as Absent with value
    // 0.
    if (field.size() != 4)
        return r;
    uint64_t v = 0;
    if (!tryHexToUInt64(field, v)) {
        r.status = TCapabilityReading::Unreadable;
        return r;
    }
    r.value = uint32_t(v);
    // Only the top three bits of the low 16 are tested: 0xA012 is Ok, 0xC012 is Unsupported.
    r.status = (r.value & CapSignatureMask) == CapSignature ? TCapabilityReading::Ok
                                                            : TCapabilityReading::Unsupported;
    return r;
}

QString ModelName(uint32_t capabilities)
{
    // The low three bits select Ethernet (2) or WiFi (3). Any other value is a USB model, told
    // apart by CapN2K, so 0xA010 gives the NMEA 2000 name.
    switch (HostInterfaceOf(capabilities)) {
    case hiEthernet:
        return QStringLiteral("Trevalo-3E");
    case hiWiFi:
        return QStringLiteral("Trevalo-3Wi");
    default:
        return HasN2K(capabilities) ? QStringLiteral("Trevalo-3 USB with NMEA 2000")
                                    : QStringLiteral("Trevalo-3 USB");
    }
}

TVersionReply ReadVersionReply(const TSentence &s)
{
    TVersionReply r;
    try {
        r.VersionText = QString::fromLatin1(s.field(1));
        r.DeviceName = QString::fromLatin1(s.field(2));
        r.DeviceSerial = QString::fromLatin1(s.field(3));
    } catch (const EConvertError &e) {
        // "Missing field 1" alone does not say which of the device's many
        // sentences lacked it.
        throw EConvertError(QStringLiteral("%1 in sentence:\r%2").arg(e.message(), QString::fromLatin1(s.Text)));
    }
    // Older replies may stop after the serial number.
    if (s.fieldCount() > 4)
        r.CapabilityField = s.field(4);
    return r;
}
