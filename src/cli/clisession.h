#pragma once
// One connection of the command-line tool: the link, the configuration model
// and the shared session, connected exactly as the desktop's Connect button
// does it, plus the waits that a command without a window needs. Every wait
// has an end: a lost link, a silent device or a finished phase.

#include "cli/clihost.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "link/comm.h"
#include "session/session.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QEventLoop;
class TCliIo;
struct TCliConnection;

class TCliSession : public QObject
{
    Q_OBJECT
public:
    // How long the identification may take in all, beyond the session's own
    // time-out, in case a malformed version reply stops that time-out.
    static constexpr int IdentifyGuardMs = TMuxSession::TimeOutTimerMs + 1000;
    // How long the configuration dump may pause before the device counts as
    // gone: as long as the identification may take.
    static constexpr int DumpSilenceMs = TMuxSession::TimeOutTimerMs;

    explicit TCliSession(TCliIo &io, QObject *parent = nullptr);
    ~TCliSession() override;

    TMuxSession &session() { return m_session; }
    TMuxConfig &config() { return m_config; }
    TCliHost &host() { return m_host; }
    // Whether the session has reported something since the link opened.
    bool hasReported() const { return m_host.messageCount() > m_messagesAtOpen; }

    // Opens the link and starts the identification, which the configuration
    // read follows. ECliFailure when the link does not open.
    void open(const TCliConnection &connection);
    void close();

    // Until a version reply or the bootloader's announcement has come. true
    // when the identification took a version reply; false when the reply
    // could not be read (the session has said why, and has kept what it read
    // before the bad field) or the device is in its bootloader.
    bool waitVersionReply();
    // The device answered the identification from its bootloader.
    bool inBootloader() const { return m_inBootloader; }
    // What a command that needs the firmware says of a device in its bootloader.
    QString bootloaderNotice() const;
    // The version reply has been handled; ECliFailure when it could not be,
    // or when the device is in its bootloader.
    void waitIdentified();
    // "$PKLVRDY" has ended the configuration read of a supported device.
    void waitConfigurationRead();
    // Nothing of the connect sequence runs any more: read finished or given
    // up, or the link only monitors. A silent device is reported, not fatal.
    void waitIdle();
    // Until stop(); only a lost link ends it otherwise.
    void runUntilStopped();
    void stop();
    bool stopped() const { return m_stopped; }
    // Forgets a lost link and what the connect sequence reached, so that the
    // same session may open again (monitor --reconnect).
    void clearFailure();
    // Ends the wait in progress, and every later one, with ECliFailure(reason).
    void fail(const QString &reason);
    // Until done() holds; wake() makes it look again. ECliFailure when the
    // link fails meanwhile.
    void waitUntil(const std::function<bool()> &done);
    void wake();

    // Sends through the session; ECliFailure when the link fails meanwhile.
    void send(const QByteArray &text);
    // Sends, waits for a reply of the kind and returns its text.
    QByteArray sendAndWait(const QByteArray &text, ReplyKind kind, int timeoutMs);
    // A whole-configuration write or a table store.
    void runSteps(const QList<TCommandStep> &steps, const std::function<void(int, int)> &progress);

private:
    void runLoop(const std::function<bool()> &done, const std::function<void()> &checkFailed);
    void throwIfLinkFailed() const;
    void identified();
    void reply(const TSentence &sentence);
    void linkLost(const QString &reason);

    TCliIo &m_io;
    TComm m_link;
    TMuxConfig m_config;
    TCliHost m_host;
    TMuxSession m_session;
    QTimer m_dumpTimer;
    QTimer m_identifyGuard;
    QEventLoop *m_loop = nullptr;

    int m_messagesAtOpen = 0;
    ReplyKind m_captureKind = rkNone;
    QByteArray m_captured;
    QString m_lostReason;
    bool m_closing = false;
    bool m_closedBySession = false;
    bool m_versionReplied = false;
    bool m_inBootloader = false;
    bool m_identified = false;
    bool m_incompatible = false;
    bool m_read = false;
    bool m_timedOut = false;
    bool m_dumpStalled = false;
    bool m_identifyExpired = false;
    bool m_stopped = false;
};
