#pragma once
// What the program knows about the devices on the multiplexer's NMEA 2000
// bus. Address claims ("$PKLVNC") fill one slot per source address; a scan
// then asks every claimed address for its product information ("$PKLVNP"),
// one address at a time, and devices whose information came complete go
// into Found, which the device grid shows. Widget-free: the desktop window
// and the command-line tool drive the same list through the session.
//
// States: 0 idle, 1 collecting address claims, 2 asking one address for its
// product information, 3 moving on to the next address, 4 a new device
// claimed an address since the last scan.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>

class TSentence;

// Parts of an NMEA 2000 NAME the program uses.
inline uint16_t N2KManufacturerCode(uint64_t name)
{
    return uint16_t((uint32_t(name) >> 21) & 0x7FF);
}
inline uint8_t N2KDeviceInstance(uint64_t name)
{
    return uint8_t(name >> 32);
}
inline uint8_t N2KSystemInstance(uint64_t name)
{
    return uint8_t((name >> 56) & 0x0F);
}

inline constexpr uint16_t N2KProductCodeNone = 65535;
inline constexpr uint8_t N2KByteNone = 255; // certification level, load equivalency
inline constexpr uint16_t N2KStngManufacturer = 1851;
inline constexpr uint16_t N2KStngProductCode = 16763;

struct TN2KDevice {
    uint8_t Address = 0;
    uint64_t N2KName = 0; // 0: nothing claimed
    QString N2KVersion;   // up to 5 characters
    uint16_t ProductCode = 0;
    QString ModelID; // these four: up to 32 characters
    QString SoftwareVersion;
    QString ModelVersion;
    QString SerialCode;
    uint8_t CertificationLevel = 0; // 0 level A, 1 level B
    uint8_t LoadEquivalency = 0;    // units of 50 mA
};

// Devices of manufacturer 1851 whose model ID is a letter and a number
// ("E70001") are better known by their model version text.
bool N2KUsesModelVersion(uint16_t manufacturer, const QString &modelId);

enum N2KListState : uint8_t { nsIdle = 0, nsClaims = 1, nsAsking = 2, nsNext = 3, nsNewDevice = 4 };

class TN2KDeviceList : public QObject
{
    Q_OBJECT
public:
    static constexpr int SlotCount = 255;
    static constexpr int NoAddress = 255;
    static constexpr int RepeatMs = 500;
    static constexpr int StepMs = 50;
    static constexpr int Repeats = 3;
    static constexpr unsigned PgnAddressClaim = 60928;
    static constexpr unsigned PgnProductInfo = 126996;

    // The scan's waits. The program keeps these values; tests shorten them
    // so that a scan over loopback takes a fraction of a second.
    struct Timing {
        int repeatMs = RepeatMs; // for the claims, and between requests to one address
        int stepMs = StepMs;     // from a complete answer to the next address
    };
    // What lists made from now on start with; lists made earlier keep theirs.
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();

    explicit TN2KDeviceList(QObject *parent = nullptr);

    void setTiming(const Timing &timing) { m_timing = timing; }
    const Timing &timing() const { return m_timing; }

    // How requests reach the bus, and whether the link is open. Without a
    // writer nothing is sent; without the open test the link counts as closed.
    void setLink(std::function<void(const QByteArray &)> write, std::function<bool()> linkOpen);

    void StartScan();
    void Clear();
    int Count() const { return int(m_found.size()); }
    // Devices whose product information is complete, in order of completion.
    const QList<const TN2KDevice *> &Found() const { return m_found; }
    // The first device of Found with this NAME, or nullptr.
    const TN2KDevice *FindByName(uint64_t name) const;
    // The routing grid's lookup: model ID of the device with this NAME,
    // empty when the list does not know it.
    QString ModelIdOf(uint64_t name) const;
    // The slot of a source address (0..254).
    const TN2KDevice &Device(int address) const { return m_devices.at(size_t(address)); }
    QString ManufacturerName(uint16_t code) const;

    // Every proprietary reply; acts on "$PKLVNC" and "$PKLVNP" only.
    void HandleSentence(const TSentence &sentence);
    // The timer's work; public so that a test can step a scan by hand.
    void TimerTick();

    uint8_t State() const { return m_state; }
    int CurrentAddress() const { return m_currentAddress; }
    int Retries() const { return m_retries; }
    const QTimer &timer() const { return m_timer; }

Q_SIGNALS:
    // After every change that a view may want to show.
    void OnChange();
    // A SeaTalk-STNG converter answered. Connect directly: the list goes on
    // only once the receiver has handled it.
    void converterNotice();

private:
    void send(unsigned pgn, int destination);
    void handleClaim(const TSentence &sentence);
    void handleProductInfo(const TSentence &sentence);
    void askCurrent();
    int FirstAddress();
    int NextAddress();

    QTimer m_timer;
    Timing m_timing;
    int m_scanIndex = 0;
    int m_currentAddress = NoAddress;
    int m_retries = 0;
    uint8_t m_state = nsIdle;
    std::array<TN2KDevice, SlotCount> m_devices{};
    QList<const TN2KDevice *> m_found;
    std::function<void(const QByteArray &)> m_write;
    std::function<bool()> m_linkOpen;
};
