#pragma once
// The in-memory image of one multiplexer configuration with its routing,
// Modbus and AIS MOB tables. Reply handlers fill it, change handlers update it,
// the configuration file is loaded into it and saved from it. It sends nothing.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class IniFile;

// A text with the capacity of its field on the device: assigning a longer text
// keeps only the first N characters, so nothing longer can ever reach a sentence.
template <int N>
class FixedText
{
public:
    static constexpr int Capacity = N;

    FixedText() = default;
    FixedText(const QString &text) : m_text(text.left(N)) {}
    FixedText(const char *text) : FixedText(QString::fromLatin1(text)) {}
    // Device and file texts are 8-bit.
    FixedText(const QByteArray &text) : FixedText(QString::fromLatin1(text)) {}
    template <int M>
    FixedText(const FixedText<M> &other) : FixedText(other.text()) {}

    const QString &text() const { return m_text; }
    operator const QString &() const { return m_text; }
    QByteArray toLatin1() const { return m_text.toLatin1(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    qsizetype size() const { return m_text.size(); }

    friend bool operator==(const FixedText &a, const FixedText &b) { return a.m_text == b.m_text; }
    friend bool operator==(const FixedText &a, const QString &b) { return a.m_text == b; }
    friend bool operator==(const FixedText &a, const char *b) { return a.m_text == QLatin1String(b); }

private:
    QString m_text;
};

struct TRoute
{
    FixedText<5> Sentence;   // talker and formatter, no "$"
    uint16_t Inputs = 0;     // source mask
    uint8_t Div = 0;         // divider 0..99
    uint16_t Outputs = 0;    // destination mask
    uint64_t N2KSource = 0;  // NAME of the only accepted NMEA 2000 source; 0 = any
    uint8_t SourceAddress = 255; // address seen at capture; 255 = none. Never sent or saved
};

struct TModbus
{
    uint8_t Slave = 0;
    uint16_t Register = 0;
    char RegisterKind = 0;   // 'H' holding, 'I' input
    char DataType = 0;       // 'I', 'U', 'L' or 'F'
    uint8_t RFlag = 0;       // 1 = "R" option
    uint8_t PDigit = 0;      // 0..9
    char XdrType = 0;        // 0 = none
    char XdrUnit = 0;        // 0 = none
    FixedText<15> TransducerId;
    uint8_t Status = 240;    // last reported status; 240 = none yet. Never sent or saved
};

struct TMob
{
    FixedText<9> Mmsi;
    char AlarmState = 0;     // 'A' alarm, 'V' none; reported by the device, never saved
};

class TMuxConfig
{
public:
    static constexpr int MaxRoutes = 50;
    static constexpr int MaxModbus = 30;
    static constexpr int MaxMobs = 8;

    TMuxConfig() = default;
    ~TMuxConfig();
    TMuxConfig(const TMuxConfig &) = delete;
    TMuxConfig &operator=(const TMuxConfig &) = delete;

    int32_t BaudIn1 = 0;
    int32_t BaudIn2 = 0;
    int32_t BaudIn3 = 0;
    int32_t BaudIn4Out1 = 0;
    int32_t BaudOut2 = 0;
    int32_t PrioTimeout = 0;
    FixedText<2> TalkID1;
    FixedText<2> TalkID2;
    FixedText<2> TalkID3;
    FixedText<2> TalkID4;
    FixedText<2> TalkIDConv;
    FixedText<12> UniqueID;
    uint32_t RouteOut1 = 0;
    uint32_t RouteOut2 = 0;
    int32_t ModeIn1 = 0;
    int32_t ModeIn2 = 0;
    int32_t ModeIn3 = 0;
    int32_t ModeIn4 = 0;
    int32_t ModeOut1 = 0;
    int32_t ModeOut2 = 0;
    int32_t PrioIn1 = 0;
    int32_t PrioIn2 = 0;
    int32_t PrioIn3 = 0;
    int32_t PrioIn4 = 0;
    int32_t PrioN2K = 0;
    uint32_t Options = 0;
    uint32_t Conversions = 0;
    uint32_t N2KOptions = 0;
    int32_t DevFuncHost = 0;
    int32_t DevFuncIn1 = 0;
    int32_t DevFuncIn2 = 0;
    int32_t DevFuncIn3 = 0;
    int32_t DevFuncIn4 = 0;
    int32_t DevFuncConv = 0;
    int32_t SAHost = 0;
    int32_t SAIn1 = 0;
    int32_t SAIn2 = 0;
    int32_t SAIn3 = 0;
    int32_t SAIn4 = 0;
    int32_t SAConv = 0;
    int32_t DIHost = 0;
    int32_t DIIn1 = 0;
    int32_t DIIn2 = 0;
    int32_t DIIn3 = 0;
    int32_t DIIn4 = 0;
    int32_t DIConv = 0;

    // The grids keep references to these lists: they are emptied and refilled,
    // never replaced.
    QList<TRoute> Routes;
    QList<TModbus> ModbusTable;
    QList<TMob> Mobs;

    // Called after the corresponding list changed; may be empty.
    std::function<void()> OnRoutesChanged;
    std::function<void()> OnModbusChanged;
    std::function<void()> OnMobsChanged;

    // NAME of the NMEA 2000 device at a source address (0 when unknown), used by
    // CaptureRoute. The main window points it at its device list; may be empty.
    std::function<uint64_t(uint8_t sourceAddress)> n2kNameLookup;

    // 0, or -1 when the table is full.
    int AddRoute(const QString &Sentence, uint16_t Inputs, uint8_t Div, uint16_t Outputs,
                 uint64_t N2KSource, uint8_t SourceAddress);
    // Index of the first route for this sentence (first 5 characters) and
    // source address; -1 when there is none.
    int FindRoute(const QString &sentence, uint8_t sourceAddress) const;
    // Merges a sentence seen in the traffic into the routing table; 0, or -1
    // (nothing changed) when the table is full.
    int CaptureRoute(const QString &address, uint16_t inputMask, uint8_t sourceAddress);
    // 0, or -2 when the table is full.
    int AddModbus(uint8_t Slave, uint16_t Register, uint8_t Status, const QString &TransducerId,
                  char XdrUnit, char XdrType, uint8_t PDigit, uint8_t RFlag, char DataType,
                  char RegisterKind);
    // 0, or -3 when the table is full.
    int AddMob(const QString &Mmsi, char AlarmState);

    void ClearRoutes();
    void ClearModbus();
    void ClearMobs();
    void ResetModbusStatus();

    // Replaces the configuration with the content of a configuration file.
    // Unreadable content gives defaults and skipped entries; only a file that
    // cannot be read at all throws EInOutError.
    void LoadFromFile(const QString &fileName);
    // The same for content already read.
    void LoadFromContent(const QByteArray &content);
    // Writes the configuration file, keeping foreign sections of an existing
    // one. Throws EInOutError when the file cannot be written; the old file
    // then stays as it was.
    void SaveToFile(const QString &fileName, const QString &toolTitle, const QString &deviceName,
                    const QString &firmwareVersion, const QString &serialNumber) const;
    // What SaveToFile writes over a file that held `existing`.
    QByteArray SaveToBytes(const QByteArray &existing, const QString &toolTitle, const QString &deviceName,
                           const QString &firmwareVersion, const QString &serialNumber) const;

private:
    void LoadFromIni(const IniFile &ini);
    static void notify(const std::function<void()> &callback)
    {
        if (callback)
            callback();
    }
};
