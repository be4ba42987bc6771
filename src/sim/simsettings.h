#pragma once
// What a simulated multiplexer is (model, identity, timing) and which faults
// it shows. Plain values: the device copies them at construction, and faults
// can be changed at any time.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

enum class TSimModel {
    Usb,      // USB host port, no NMEA 2000
    UsbN2K,   // USB host port with NMEA 2000
    Ethernet, // Trevalo-3E
    WiFi,     // Trevalo-3Wi (with NMEA 2000)
};

// Capability word of a model: signature 0xA000, host interface in the low
// three bits (2 Ethernet, 3 WiFi), bit 4 NMEA 2000.
uint32_t SimCapabilityWord(TSimModel model);
bool SimModelHasN2K(TSimModel model);
// Command-line key: "usb", "usb-n2k", "3e", "3wi".
QString SimModelKey(TSimModel model);
std::optional<TSimModel> SimModelFromKey(const QString &key);
// Device name the model reports in its version reply.
QString SimDefaultDeviceName(TSimModel model);

// The version an old, unsupported firmware reports.
inline constexpr char SimOldFirmwareVersion[] = "3.6.0";

struct TSimSettings {
    TSimModel model = TSimModel::UsbN2K;
    QString firmwareVersion = QStringLiteral("3.10.1");
    // The bootloader cannot read the image header, so the version that runs
    // after a successful update is configured here (the embedded image's).
    QString updatedFirmwareVersion = QStringLiteral("3.10.1");
    QString deviceName;           // empty: the model's name
    QString serialNumber = QStringLiteral("10234");
    uint8_t muxType = 0x03;       // announced by the bootloader in "$PKLVLDR"
    QByteArray capabilityField;   // empty: the model's word as four hex digits
    int versionFields = 4;        // the version reply stops after this many fields (0 to 4)
    bool startInBootloader = false; // as left by a failed programming: only the bootloader runs
    QString uniqueId = QStringLiteral("TVL3SIM"); // factory unique ID, at most 12 characters
    bool tagBlocks = false;       // factory value of the TAG option (option bit 5)

    // NMEA 2000 bus: the default set of devices, optionally with a
    // SeaTalk-STNG converter; or no devices at all.
    bool stngConverter = false;
    bool emptyBus = false;

    // Timing of the device's answers.
    int firstEntryGapMs = 500; // after a table DELETE, wait this long for the first entry
    int quietGapMs = 80;       // after a table entry, this much silence ends the store
    int restartDelayMs = 100;  // restart into the bootloader or the new firmware
    int statisticsIntervalMs = 1000;

    int receivedLogCapacity = 10000; // the newest lines are kept
    uint32_t seed = 1;               // traffic generator
};

struct TSimFaults {
    bool noAnswers = false;       // commands are logged but never answered
    int ackDelayMs = 0;           // every answer goes out this much later
    int dropAfterSentences = 0;   // drop the connection once this many sentences came in; 0 = never
    bool badCapability = false;   // capability word without its signature
    bool oldFirmware = false;     // report SimOldFirmwareVersion until an update succeeds
    bool noBootloader = false;    // "$PKLVRESET" does not start the bootloader
    int bootErrorCommand = 0;     // bootloader command code answered with bootErrorResponse
    int bootErrorPage = -1;       // for command 3: only this page; -1 = every page
    QByteArray bootErrorResponse = QByteArray(1, char(0xE0));
    bool crcMismatch = false;     // report a CRC that is not the programmed pages' one
    bool startAfterCrcMismatch = false; // with crcMismatch: the new firmware starts all the same
    int timeoutAtPage = -1;       // never answer the programming of this page
    bool silentNewFirmware = false; // the new firmware starts but never says its version
};
