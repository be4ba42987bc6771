#pragma once
// The NMEA 2000 bus behind a simulated multiplexer. The multiplexer passes
// the host's requests to the bus and the devices' answers back:
//   "$PKLVNR,60928,<dest>"   -> "$PKLVNC,R,<NAME>,<address>" from each addressed device
//   "$PKLVNR,126996,<dest>"  -> "$PKLVNP,A|B|C,..." behind a TAG block "s:<uid>#<address>"
//   "$PKLVNC,C,<NAME>,<new>" -> the device moves and claims its new address
//   "$PKLVNI,<addr>,<di>,<si>" -> the device takes the instances and claims again
// Product information "$PKLVNP": A,<address>,<N2K version>,<product code>,
// <certification level>,<load equivalency>; B,<model ID>,<serial code>;
// C,<software version>,<model version>. A device may be silent, or stop its
// answer after part A or B; one may join the bus later and claim then.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class TSentence;

struct TSimN2KDevice {
    uint8_t address = 0;
    uint64_t name = 0;
    QByteArray n2kVersion = "2.100"; // at most 5 characters
    uint16_t productCode = 0;
    QByteArray modelId;
    QByteArray softwareVersion;
    QByteArray modelVersion;
    QByteArray serialCode;
    uint8_t certificationLevel = 1;
    uint8_t loadEquivalency = 1;
    bool answersProductInfo = true; // false: the device never tells its product information
    int productInfoParts = 3;       // fewer: the answer stops after this many parts (A, B, C)

    uint16_t manufacturer() const { return uint16_t((name >> 21) & 0x7FF); }
    uint8_t deviceInstance() const { return uint8_t(name >> 32); }
    uint8_t systemInstance() const { return uint8_t((name >> 56) & 0x0F); }
};

// NAME of an NMEA 2000 device: identity number (21 bits), manufacturer code
// (11 bits), device instance (byte 4), function, class, system instance
// (low four bits of byte 7), marine industry group, arbitrary address capable.
uint64_t SimN2KName(uint32_t identity, uint16_t manufacturer, uint8_t deviceInstance,
                    uint8_t function, uint8_t deviceClass, uint8_t systemInstance);

inline constexpr uint16_t SimStngManufacturer = 1851;
inline constexpr uint16_t SimStngProductCode = 16763;

class TSimN2KBus
{
public:
    using Sink = std::function<void(const QByteArray &text)>;

    // Realistic devices made from the product information table of real
    // devices, at addresses 3, 10, 17, 24, 35 and 40; the wind sensor is at 17.
    static QList<TSimN2KDevice> defaultDevices();
    // A SeaTalk-STNG converter at address 50.
    static TSimN2KDevice stngConverter();
    static constexpr uint8_t WindSensorAddress = 17;

    QList<TSimN2KDevice> &devices() { return m_devices; }
    const QList<TSimN2KDevice> &devices() const { return m_devices; }
    void setDevices(const QList<TSimN2KDevice> &devices) { m_devices = devices; }
    // -1 when no device has that address.
    int indexOfAddress(int address) const;

    // Handles "$PKLVNR", "$PKLVNC,C" and "$PKLVNI"; false for any other sentence.
    bool handle(const TSentence &sentence, const QByteArray &uniqueId, const Sink &reply);

    static QByteArray claimText(const TSimN2KDevice &device);
    static QList<QByteArray> productInfoTexts(const TSimN2KDevice &device, const QByteArray &uniqueId);

private:
    void moveDevice(int index, int address, const Sink &reply);
    int freeAddressFrom(int address) const;

    QList<TSimN2KDevice> m_devices;
};
