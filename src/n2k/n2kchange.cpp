#include "n2k/n2kchange.h"
#include "common/convert.h"
#include "common/errors.h"
#include "n2k/devicelist.h"
#include "nmea/pklv.h"

TN2KValues CurrentN2KValues(const TN2KDevice &d)
{
    return {d.Address, N2KDeviceInstance(d.N2KName), N2KSystemInstance(d.N2KName)};
}

QStringList CheckN2KValues(const QString &sourceAddress, const QString &deviceInstance,
                           const QString &systemInstance, TN2KValues &accepted)
{
    QStringList messages;
    int32_t sa = 0, di = 0, si = 0;
    try {
        sa = StrToInt(sourceAddress.trimmed().toLatin1());
        if (sa < 0 || sa > N2KMaxSourceAddress) messages << QLatin1String(N2KBadAddressText);
        di = StrToInt(deviceInstance.trimmed().toLatin1());
        si = StrToInt(systemInstance.trimmed().toLatin1());
        // A negative instance cannot be typed into the window; the command
        // line refuses it like one above 15 rather than sending its low bits.
        if (si < 0 || si > N2KMaxSystemInstance)
            messages << QLatin1String(N2KBadSystemInstanceText);
    } catch (const EConvertError &e) {
        messages << e.message();
    }
    if (messages.isEmpty()) accepted = {uint8_t(sa), uint8_t(di), uint8_t(si)};
    return messages;
}

QList<QByteArray> N2KChangeSentences(const TN2KDevice &device, const TN2KValues &accepted)
{
    const TN2KValues now = CurrentN2KValues(device);
    QList<QByteArray> out;
    // The instance line is addressed by source address, the address line by
    // NAME, and the instances are part of the NAME. Changing both, the
    // instance line goes first, to the address the device still has, and
    // the address line names the device as it is after the new instances;
    // in the other order one of the two changes would miss the device.
    uint64_t name = device.N2KName;
    if (accepted.deviceInstance != now.deviceInstance ||
        accepted.systemInstance != now.systemInstance) {
        out << CmdN2KInstance(device.Address, accepted.deviceInstance, accepted.systemInstance);
        name = (name & ~(uint64_t(0xFF) << 32)) | uint64_t(accepted.deviceInstance) << 32;
        name = (name & ~(uint64_t(0x0F) << 56)) | uint64_t(accepted.systemInstance & 0x0F) << 56;
    }
    if (accepted.sourceAddress != now.sourceAddress)
        out << CmdN2KAddress(name, accepted.sourceAddress);
    return out;
}
