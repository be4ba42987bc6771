#pragma once
// The conversation with one multiplexer: connect, identify, read the
// configuration, dispatch every received line by its reply kind and the
// dispatch state, send commands and wait for their acknowledgements.
// Widget-free: the desktop window and the command-line tool share it.

#include "common/flagscope.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "nmea/identity.h"
#include "session/trafficlog.h"

#include <QElapsedTimer>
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
    // One turn of the event loop handles at most this many received lines,
    // or lines for this long.
    static constexpr int ReadSliceLines = 2000;
    static constexpr qint64 ReadSliceNs = 5'000'000;
    // The viewer is refreshed at most this often: batches come faster than
    // anyone reads, and each refresh lays the view out again.
    static constexpr int RefreshMs = 20;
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
    void ProcessSentence(QByteArray line);
    // Takes queued lines for one time slice and handles them; refreshes the
    // viewer once, at most every RefreshMs. Lines left over are taken on the
    // next turn of the loop.
    void readQueue();
    // A refresh of the viewer is waiting for its turn.
    bool refreshPending() const { return m_refreshTimer.isActive(); }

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
    int timeOutInterval() const { return m_timeOutTimer.interval(); }
    int keepAliveInterval() const { return m_configTimer.interval(); }

    // Starts the 4000 ms time-out with its message.
    void startTimeOut(const QString &message);
    void stopTimeOut();

    // The session's state. Everyone may read it; it changes only here, in
    // the dispatcher and in the transitions below.
    DispatchStateValue DispatchState() const { return m_dispatchState; }
    ReplyKind AwaitedKind() const { return m_awaitedKind; }
    int32_t ViewFilter() const { return m_viewFilter; }
    bool Updating() const { return m_updating; }
    uint32_t Capabilities() const { return m_capabilities; }
    int32_t HostInterface() const { return m_hostInterface; }
    const QString &DeviceName() const { return m_deviceName; }
    const QString &DeviceSerial() const { return m_deviceSerial; }
    const QString &VersionText() const { return m_versionText; }
    const TFirmwareVersion &FirmwareVersion() const { return m_firmwareVersion; }
    const QString &TimeOutMessage() const { return m_timeOutMessage; }
    uint8_t MuxType() const { return m_muxType; }
    // The connection choice of the open link (0 means monitoring only).
    int ConnectionChoice() const { return m_connectionChoice; }

    // The viewer's source filter: -1 all, 0 to 5 a channel, 6 the NMEA 2000
    // bus.
    void setViewFilter(int32_t filter);
    // While set, change handlers send nothing: the program is filling
    // controls. setUpdating overrides whatever was set before; a scope puts
    // back the value it found, so that a nested fill leaves the outer one set.
    void setUpdating(bool on);
    [[nodiscard]] FlagScope updatingScope() { return FlagScope(m_updating, true); }
    // The link has closed: name, version and serial of the device are gone.
    void clearIdentity();
    // "$PKLVRESET" has gone out; "$PKLVLDR" goes on with the update (state 5).
    void enterBootloaderWait();
    // A firmware update gave up: nothing is awaited any more (state 0).
    void returnToIdle();
    // "$PKLVDB": the device lists its navigation database until "$PKLVRDY"
    // (state 4), guarded by the time-out.
    void RequestNavDatabase();
    // Route capture on (state 1) or off (state 0). Only from state 0 or 1:
    // false, and nothing changes, while anything else is going on.
    bool setCapturing(bool on);

Q_SIGNALS:
    void identified();
    // The configuration read ended with "$PKLVRDY".
    void configurationRead();
    void timedOut(const QString &message);
    void linkClosed();
    // "$PKLVLDR" came while no update waited for it: the device runs its
    // bootloader (a failed programming leaves it there) and answers nothing
    // else.
    void bootloaderFound(uint8_t muxType);

private:
    void dispatch(const TSentence &s);
    void handleVersion(const TSentence &s);
    void handleOverflow(const TSentence &s);
    void handleStatistics(const TSentence &s);
    void handleConfigReply(const TSentence &s);
    void timeOutTimerFired();
    void reportError(const QString &text);
    void flushLog();
    void setDispatchState(DispatchStateValue state);
    void refreshViewer();
    void holdLinesFor(qint64 ms);
    void refreshDue();
    bool nextLine(QByteArray &line);

    TComm &m_link;
    TMuxConfig &m_config;
    TSessionHost &m_host;
    TTrafficLog m_log;
    QTimer m_readTimer;
    QTimer m_refreshTimer;
    QElapsedTimer m_lastRefresh;
    quint64 m_refreshes = 0;
    QTimer m_timeOutTimer;
    QTimer m_configTimer;
    QTimer m_overflowTimer;
    QEventLoop *m_waitLoop = nullptr;
    // Lines taken from the link in one go, handled in order from m_takenAt
    // (also by a nested readQueue that a message box runs).
    QList<QByteArray> m_taken;
    qsizetype m_takenAt = 0;

    DispatchStateValue m_dispatchState = dsIdle;
    ReplyKind m_awaitedKind = rkNone;
    int32_t m_viewFilter = -1;
    bool m_updating = false;
    uint32_t m_capabilities = 0;
    int32_t m_hostInterface = hiUnknown;
    QString m_deviceName;
    QString m_deviceSerial;
    QString m_versionText;
    TFirmwareVersion m_firmwareVersion;
    QString m_timeOutMessage;
    uint8_t m_muxType = 0;
    int m_connectionChoice = -1;
};
