#pragma once
// The conversation with one multiplexer: connect, identify, read the
// configuration, dispatch every received line by its reply kind and the
// dispatch state, send commands and wait for their acknowledgements.
// Widget-free: the desktop window and the command-line tool share it.

#include "config/commands.h"
#include "config/muxconfig.h"
#include "nmea/identity.h"
#include "session/trafficlog.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QEventLoop;
class TComm;
class TSentence;
class TSessionHost;

#include "nmea/sentence.h"

enum DispatchStateValue : uint8_t {
    dsIdle = 0,
    dsCapture = 1,
    dsVersion = 2,
    dsConfig = 3,
    dsNavDB = 4,
    dsBootloader = 5,
    dsProgramming = 6,
};

class TMuxSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReplyTimeoutMs = 1000;
    static constexpr int TimeOutTimerMs = 4000;
    static constexpr int KeepAliveMs = 4000;
    static constexpr int ReadIntervalMs = 20;
    static constexpr int OverflowMs = 500;
    // What the identification says of firmware older than 3.10, before it
    // offers the automatic update.
    static constexpr char IncompatibleFirmwareNotice[] =
        "TVLConfig3 has detected incompatible firmware in\ryour Trevalo.";

    TMuxSession(TComm &link, TMuxConfig &config, TSessionHost &host, QObject *parent = nullptr);
    ~TMuxSession() override;

    TComm &link() { return m_link; }
    TMuxConfig &config() { return m_config; }
    TTrafficLog &log() { return m_log; }

    // Opens the link for a connection choice (0 "UDP All", 1 "UDP", 2 "TCP",
    // 3 and up a serial port name) and starts the identification. Errors of
    // the link (ESocketError, EConvertError) reach the caller; a serial port
    // that does not open gives false.
    bool connectTo(int choice, const QString &address, const QString &serialPort = {});
    // The Disconnect button's work.
    void disconnectLink();
    bool isOpen() const;

    // "Read Configuration": asks for the identification; the configuration
    // read follows for compatible firmware.
    void StartIdentification();

    // Handles one received line.
    void ProcessSentence(const QByteArray &line);
    // Takes every queued line and handles it; refreshes the viewer once.
    void readQueue();

    // Puts "$" in front when needed, logs, writes. A socket error closes the
    // connection and reports "TCP Connection lost".
    void SendSentence(const QByteArray &text);
    // SendSentence, then WaitForReply. ETimeOut "Multiplexer does not respond".
    void SendAndWait(const QByteArray &text, ReplyKind kind, int timeoutMs = ReplyTimeoutMs);
    void WaitForReply(ReplyKind kind, int timeoutMs);
    // Runs command steps in order (a whole-configuration write, a table store).
    // progress(done, total) after each step. The first time-out ends the run.
    void runSteps(const QList<TCommandStep> &steps, const std::function<void(int, int)> &progress = {});
    // Lets events run for a while (a pause between table entries).
    static void pause(int ms);

    // Shorter intervals let tests see a time-out or a keep-alive without
    // waiting seconds; the program keeps the defaults.
    void setTimeOutInterval(int ms) { m_timeOutTimer.setInterval(ms); }
    void setKeepAliveInterval(int ms) { m_configTimer.setInterval(ms); }

    // Starts the 4000 ms time-out with its message.
    void startTimeOut(const QString &message);
    void stopTimeOut();

    // Public state: the window reads and sets these as the dispatcher does.
    DispatchStateValue DispatchState = dsIdle;
    ReplyKind AwaitedKind = rkNone;
    int32_t ViewFilter = -1;
    bool Updating = false;
    uint32_t Capabilities = 0;
    int32_t HostInterface = hiUnknown;
    QString DeviceName;
    QString DeviceSerial;
    QString VersionText;
    TFirmwareVersion FirmwareVersion;
    QString TimeOutMessage;
    uint8_t MuxType = 0;
    // The connection choice of the open link (0 means monitoring only).
    int ConnectionChoice = -1;

Q_SIGNALS:
    void identified();
    // The configuration read ended with "$PKLVRDY".
    void configurationRead();
    void timedOut(const QString &message);
    void linkClosed();

private:
    void dispatch(const TSentence &s);
    void handleVersion(const TSentence &s);
    void handleOverflow(const TSentence &s);
    void handleStatistics(const TSentence &s);
    void handleConfigReply(const TSentence &s);
    void timeOutTimerFired();
    void reportError(const QString &text);
    void flushLog();

    TComm &m_link;
    TMuxConfig &m_config;
    TSessionHost &m_host;
    TTrafficLog m_log;
    QTimer m_readTimer;
    QTimer m_timeOutTimer;
    QTimer m_configTimer;
    QTimer m_overflowTimer;
    QEventLoop *m_waitLoop = nullptr;
};
