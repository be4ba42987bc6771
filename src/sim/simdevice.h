#pragma once
// A simulated Trevalo-3 multiplexer, independent of any transport: bytes go
// in through receive(), bytes come out through the output() signal. A front
// end (TCP, UDP, pseudo-terminal; see simfrontend.h) carries them, or a test
// drives the device directly. Everything runs on the thread that owns the
// device; to run it on a thread of its own, use TSimHost (simhost.h).
//
// What it does with what it receives:
//   "$PKLVVER"       -> "$PKLVVER,<firmware>,<device name>,<serial>,<capability word>"
//   "$PKLVCFQ"       -> the R reply of every setting, each table entry, "$PKLVRDY"
//   "$PKLVxx,C,..."  -> the R reply with the values it now holds (see simconfig.h)
//   "$PKLVCF,A"      -> keep-alive, counted, no answer
//   "$PKLVRESET,1"   -> factory settings, no answer
//   "$PKLVRESET"     -> restart into the bootloader, which says "$PKLVLDR,<type>"
//                       and speaks the frame protocol (simbootloader.h); after a
//                       good CRC the new firmware starts and says "$PKLVVER,..."
//   "$PKLVNR/NC/NI"  -> the NMEA 2000 bus (simn2kbus.h), on models with NMEA 2000
//   "$PKLVSTAT/DB/WI"-> statistics, navigation database, WiFi (simauxiliary.h)
// Every received line is checked: one without a correct checksum is counted
// and logged but not acted on. The log keeps the newest lines only.

#include "config/muxconfig.h"
#include "sim/siminput.h"
#include "sim/simsettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class TSentence;
class TSimAuxiliary;
class TSimBootloader;
class TSimConfigHandler;
class TSimN2KBus;
class TSimReplay;
class TSimTraffic;
struct TSimN2KDevice;
struct TSimWiFi;

class TSimDevice : public QObject
{
    Q_OBJECT
public:
    enum Mode { Firmware, Bootloader, Restarting };
    Q_ENUM(Mode)

    explicit TSimDevice(const TSimSettings &settings = TSimSettings(), QObject *parent = nullptr);
    ~TSimDevice() override;

    // Transport side.
    void receive(const QByteArray &bytes);
    // How many bytes the transport takes now without piling them up; -1
    // when nobody is connected. Unpaced traffic writes no more than that.
    void setRoomProbe(std::function<qint64()> probe);
    qint64 room() const;
    void connectionOpened();
    void connectionClosed();
    // The transport has written bytes out (lets unpaced traffic go on).
    void outputDrained();
    // Answers made but held back by the fault "answer delay".
    qint64 delayedAnswerBytes() const { return m_pendingBytes; }

    // Identity.
    const TSimSettings &settings() const { return m_settings; }
    QByteArray versionReply() const; // without checksum
    QString firmwareVersion() const; // as the device reports it now
    Mode mode() const { return m_mode; }
    bool inBootloader() const { return m_mode == Bootloader; }

    // State to inspect and change.
    TMuxConfig &config() { return m_config; }
    TSimN2KBus &bus() { return *m_bus; }
    TSimBootloader &bootloader() { return *m_bootloader; }
    TSimTraffic &traffic() { return *m_traffic; }
    TSimReplay &replay() { return *m_replay; }
    TSimAuxiliary &auxiliary() { return *m_aux; }
    TSimConfigHandler &configHandler() { return *m_configHandler; }
    TSimWiFi wifi() const;
    bool statisticsRunning() const;

    // What came in, with the time each line was taken.
    QList<TSimLine> receivedLines() const { return m_received; }
    // The sentences with a correct checksum, without CR LF.
    QList<QByteArray> receivedSentences() const;
    qint64 receivedCount() const { return m_receivedCount; }
    int checksumErrors() const { return m_checksumErrors; }
    int keepAlives() const { return m_keepAlives; }
    void clearReceived();

    const TSimFaults &faults() const { return m_faults; }
    void setFaults(const TSimFaults &faults) { m_faults = faults; }

    // Steering.
    // An unsolicited sentence (framed here); a TAG block in front is kept.
    void sendSentence(const QByteArray &text);
    void sendOverflow(int bits);
    // A device joins the bus and claims its address.
    void addBusDevice(const TSimN2KDevice &device);
    // Generated traffic, sentences per second; 0 = as fast as the link takes it.
    void startTraffic(double rate);
    void stopTraffic();
    bool startReplay(const QString &path, double rate, bool loop);
    void stopReplay();

Q_SIGNALS:
    void output(const QByteArray &bytes);
    // The fault "dropped connection" has struck: the front end hangs up.
    void dropConnection();
    void lineReceived(const QByteArray &line, bool checksumOk);
    void modeChanged(TSimDevice::Mode mode);

private:
    void handleLine(const TSimLine &line);
    void handleFirmwareSentence(const TSentence &sentence);
    // An answer to a command: subject to the fault settings.
    void answer(const QByteArray &text);
    void flushAnswers();
    void emitBytes(const QByteArray &bytes);
    void setMode(Mode mode);
    void enterBootloader();
    void startNewFirmware();
    void pauseSources();
    void resumeSources();
    void rememberBusSources();

    TSimSettings m_settings;
    TSimFaults m_faults;
    TMuxConfig m_config;
    Mode m_mode = Firmware;
    QString m_firmwareVersion;
    bool m_updated = false;

    std::unique_ptr<TSimN2KBus> m_bus;
    std::unique_ptr<TSimBootloader> m_bootloader;
    TSimTraffic *m_traffic;
    TSimReplay *m_replay;
    TSimConfigHandler *m_configHandler;
    TSimAuxiliary *m_aux;

    TSimLineInput m_input;
    QList<TSimLine> m_lines; // scratch for receive()
    QList<TSimLine> m_received;
    qint64 m_receivedCount = 0;
    int m_checksumErrors = 0;
    int m_keepAlives = 0;
    int m_sinceConnect = 0;

    struct Pending {
        qint64 due;
        QByteArray bytes;
    };
    QList<Pending> m_pending;
    qint64 m_pendingBytes = 0;
    QTimer m_answerTimer;
    QTimer m_restartTimer;
    std::function<qint64()> m_room;

    // Traffic and replay rates while the bootloader runs; < 0 = were stopped.
    double m_trafficRate = -1;
    double m_replayRate = -1;
    uint64_t m_windName = 0;
    uint64_t m_gpsName = 0;
};
