#pragma once
// Changing a bus device's source address and instances: the checks of the
// values a user entered and the sentences that carry the change. Shared by
// the device info window and the command line, so both refuse and send the
// same.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TN2KDevice;

inline constexpr char N2KBadAddressText[] = "Illegal Source Address entered (0..251)";
// The system instance's message names the device instance; users know it so.
inline constexpr char N2KBadSystemInstanceText[] = "Illegal Device Instance entered (0..15)";
inline constexpr int N2KMaxSourceAddress = 251;
inline constexpr int N2KMaxSystemInstance = 15;

struct TN2KValues {
    uint8_t sourceAddress = 0;
    uint8_t deviceInstance = 0;
    uint8_t systemInstance = 0;
    bool operator==(const TN2KValues &) const = default;
};

// The values a device has now.
TN2KValues CurrentN2KValues(const TN2KDevice &device);

// Checks the three texts in order and returns what is to be shown; empty
// when the values are accepted. Both range checks are always made, so there
// may be two messages; a text that is not a number ends the checks with the
// conversion error's message.
QStringList CheckN2KValues(const QString &sourceAddress, const QString &deviceInstance,
                           const QString &systemInstance, TN2KValues &accepted);

// "$PKLVNI" (with the address as it was) when an instance changed, then
// "$PKLVNC,C" (with the NAME that the new instances give) when the address
// changed; nothing when nothing changed.
QList<QByteArray> N2KChangeSentences(const TN2KDevice &device, const TN2KValues &accepted);
