/*
 * Drives one connection for the command-line tool by turning the session's signals into flags and
 * waiting on them in nested event loops. Each handler sets its flag and calls wake(), which quits
 * the running loop so that runLoop tests its conditions again. On every turn, failures are tested
 * before the end condition, so a lost link is reported even when the phase has also finished. Two
 * single-shot timers bound phases the session does not bound: the identification guard, started at
 * open, and the dump silence timer, restarted by each dump reply. A lost link is kept in
 * m_lostReason or m_closedBySession and thrown as ECliFailure.
 */
#include "cli/clisession.h"
#include "cli/cliargs.h"
#include "cli/cliio.h"
#include "cli/clilog.h"
#include "config/replies.h"
#include "nmea/identity.h"
#include "nmea/sentence.h"

#include <QEventLoop>
#include <QFileInfo>

namespace {

// Shared by the identification guard, the stalled dump and waitIdle's report.
const QString NoResponse = QStringLiteral("Multiplexer does not respond");

} // namespace

// m_session is built from m_link, m_config and m_host, which are declared before it and so already
// exist.
TCliSession::TCliSession(TCliIo &io, QObject *parent)
    : QObject(parent), m_io(io), m_host(io), m_session(m_link, m_config, m_host)
{
    m_host.onReply = [this](const TSentence &s) { reply(s); };
    // After a batch, written output is flushed and any wait looks again at what the batch changed.
    m_host.onBatch = [this] {
        m_io.flush();
        wake();
    };

    // The configuration dump has no time-out of its own; a device that stops
    // in the middle would leave a script waiting for ever.
    m_dumpTimer.setSingleShot(true);
    m_dumpTimer.setInterval(DumpSilenceMs);
    connect(&m_dumpTimer, &QTimer::timeout, this, [this] {
        // A timeout after the dump has finished, or before it began, is ignored.
        if (m_session.DispatchState() != dsConfig)
            return;
        qCInfo(lcCli) << "configuration dump stalled";
        m_dumpStalled = true;
        wake();
    });
    m_identifyGuard.setSingleShot(true);
    m_identifyGuard.setInterval(IdentifyGuardMs);
    // Expiry is fatal in waitVersionReply, but only ends waitIdle.
    connect(&m_identifyGuard, &QTimer::timeout, this, [this] {
        m_identifyExpired = true;
        wake();
    });

    connect(&m_session, &TMuxSession::identified, this, &TCliSession::identified);
    connect(&m_session, &TMuxSession::configurationRead, this, [this] {
        m_read = true;
        m_dumpTimer.stop();
        wake();
    });
    connect(&m_session, &TMuxSession::timedOut, this, [this] {
        m_timedOut = true;
        wake();
    });
    connect(&m_session, &TMuxSession::linkClosed, this, [this] {
        // A close that close() itself started is no failure; any other close means the session
        // closed the link.
        if (!m_closing)
            m_closedBySession = true;
        wake();
    });
    connect(&m_session, &TMuxSession::bootloaderFound, this, [this] {
        // Only the identification's answer says where the device stands.
        if (m_identified || m_session.DispatchState() != dsVersion)
            return;
        qCInfo(lcCli) << "the device answers from its bootloader";
        m_inBootloader = true;
        m_identifyGuard.stop();
        wake();
    });
    connect(&m_link, &TComm::connectionLost, this, &TCliSession::linkLost);
}

QString TCliSession::bootloaderNotice() const
{
    // The type is shown as two upper-case hex digits, zero-padded: type 10 becomes "0A".
    const QString type = QStringLiteral("%1").arg(m_session.MuxType(), 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("The multiplexer is in its bootloader (type %1): only a firmware update starts it again")
        .arg(type);
}

TCliSession::~TCliSession()
{
    close();
}

void TCliSession::open(const TCliConnection &connection)
{
    int choice = connection.choice;
    QString caption = connection.serialPort;
    bool listed = false;
    // Only the first serial choice is searched; a later matching port replaces an earlier match.
    if (choice == ccFirstSerial) {
        // A port of the list keeps its place and caption; any other path
        // (a pseudo-terminal, say) is opened as given.
        for (qsizetype i = ccFirstSerial; i < m_link.PortNames.size(); ++i) {
            const QString &name = m_link.PortNames.at(i);
            if (connection.serialPort == name || connection.serialPort == QLatin1String("/dev/") + name) {
                choice = int(i);
                caption = m_link.PortCaptions.at(i);
                listed = true;
            }
        }
    }
    bool opened = false;
    try {
        opened = m_session.connectTo(choice, connection.address, connection.serialPort);
    } catch (const EError &e) {
        // Errors from connecting become ECliFailure, exit status 1.
        throw ECliFailure(e.message());
    }
    if (!opened) {
        // The desktop only offers ports that exist; a typed name may not.
        if (connection.choice == ccFirstSerial && !listed && !QFileInfo::exists(connection.serialPort) &&
            !QFileInfo::exists(QLatin1String("/dev/") + connection.serialPort))
            throw ECliFailure(QStringLiteral("Unable to open %1: no such serial port").arg(caption));
        throw ECliFailure(QStringLiteral("Unable to open ") + caption +
                          QStringLiteral(".\rThe port may be opened by another application."));
    }
    // hasReported counts only the messages that come after this point.
    m_messagesAtOpen = m_host.messageCount();
    m_identifyGuard.start();
    // The connect attempt may already have lost the link.
    throwIfLinkFailed();
}

void TCliSession::close()
{
    // The timers stop even when the link is not open, so that none fires after a close.
    m_dumpTimer.stop();
    m_identifyGuard.stop();
    if (!m_session.isOpen())
        return;
    // m_closing covers only the disconnect, so the linkClosed handler can tell this close from the
    // session's own.
    m_closing = true;
    m_session.disconnectLink();
    m_closing = false;
}

void TCliSession::identified()
{
    m_identified = true;
    m_identifyGuard.stop();
    // For incompatible firmware the dump timer is not started; waitConfigurationRead throws on
    // m_incompatible instead.
    m_incompatible = !IsFirmwareCompatible(m_session.FirmwareVersion());
    if (!m_incompatible)
        m_dumpTimer.start();
    wake();
}

void TCliSession::reply(const TSentence &s)
{
    // Seen before the session handles it: if the handling fails, the wait for
    // the identification still ends with this batch.
    if (s.Kind == rkVER && m_session.DispatchState() == dsVersion)
        m_versionReplied = true;
    // Only the first reply of the awaited kind is kept, and only while sendAndWait has set a kind.
    if (m_captureKind != rkNone && s.Kind == m_captureKind && m_captured.isEmpty())
        m_captured = s.Text;
    // Each dump line, or the ready reply, restarts the silence timer, so only a pause of
    // DumpSilenceMs counts as a stall.
    if (m_session.DispatchState() == dsConfig && (IsConfigDumpKind(s.Kind) || s.Kind == rkRDY))
        m_dumpTimer.start();
}

void TCliSession::linkLost(const QString &reason)
{
    qCInfo(lcCli) << "link lost:" << reason;
    // The first reason wins; an empty one becomes "Connection lost".
    if (m_lostReason.isEmpty())
        m_lostReason = reason.isEmpty() ? QStringLiteral("Connection lost") : reason;
    // The link stays open until someone closes it; a wait inside the session
    // ends at once when it does.
    close();
    wake();
}

void TCliSession::wake()
{
    // With no loop running, nothing happens here; the flags are read on runLoop's next turn.
    if (m_loop)
        m_loop->quit();
}

void TCliSession::throwIfLinkFailed() const
{
    if (!m_lostReason.isEmpty())
        throw ECliFailure(m_lostReason);
    // The session has closed the link after a failed write and said so.
    if (m_closedBySession)
        throw ECliFailure(QStringLiteral("TCP Connection lost"), true);
}

void TCliSession::runLoop(const std::function<bool()> &done, const std::function<void()> &checkFailed)
{
    // Each turn checks the link, then the phase's failures, then done(), and only then runs a
    // fresh loop until wake() quits it.
    for (;;) {
        throwIfLinkFailed();
        if (checkFailed)
            checkFailed();
        if (done())
            return;
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
}

bool TCliSession::waitVersionReply()
{
    // Ends on a version reply even when it could not be read; the result tells whether it was
    // read.
    runLoop([this] { return m_identified || m_versionReplied || m_inBootloader; },
            [this] {
                // The session has printed its own time-out message, so it is marked as reported.
                if (m_timedOut)
                    throw ECliFailure(m_session.TimeOutMessage(), true);
                // A reply that did not read has been reported already.
                if (m_identifyExpired)
                    throw ECliFailure(NoResponse, hasReported());
            });
    return m_identified;
}

void TCliSession::waitIdentified()
{
    const bool read = waitVersionReply();
    // Tested before the result, since a device in its bootloader also leaves the result false.
    if (m_inBootloader)
        throw ECliFailure(bootloaderNotice());
    if (!read)
        throw ECliFailure(m_io.lastError(), true);
}

void TCliSession::waitConfigurationRead()
{
    waitIdentified();
    runLoop([this] { return m_read; },
            [this] {
                // Checked on every turn, so incompatible firmware fails as soon as the
                // identification marks it.
                if (m_incompatible) {
                    throw ECliFailure(QStringLiteral("TVLConfig3 has detected incompatible firmware in your "
                                                     "Trevalo (%1)")
                                          .arg(m_session.VersionText()));
                }
                if (m_dumpStalled)
                    throw ECliFailure(NoResponse);
            });
    // The read finished without a known host interface.
    if (m_session.HostInterface() == hiUnknown) {
        // The identification has already said why, unless the device sent no
        // capability word at all.
        throw ECliFailure(QStringLiteral("Unable to read Trevalo capabilities!"), hasReported());
    }
}

void TCliSession::waitIdle()
{
    // With ccUdpAll the connect sequence is not waited for.
    if (m_session.ConnectionChoice() == ccUdpAll)
        return;
    runLoop([this] { return m_session.DispatchState() == dsIdle || m_dumpStalled || m_identifyExpired; },
            {});
    // A time-out that the session reported is not reported a second time.
    if (m_dumpStalled || (m_identifyExpired && !m_timedOut))
        m_io.error(NoResponse);
}

void TCliSession::runUntilStopped()
{
    runLoop([this] { return m_stopped; }, {});
}

void TCliSession::waitUntil(const std::function<bool()> &done)
{
    runLoop(done, {});
}

void TCliSession::stop()
{
    m_stopped = true;
    wake();
}

void TCliSession::clearFailure()
{
    // The link is closed first so the timers stop; m_stopped and the capture state are left as
    // they are.
    close();
    m_lostReason.clear();
    m_closedBySession = false;
    m_versionReplied = false;
    m_inBootloader = false;
    m_identified = false;
    m_incompatible = false;
    m_read = false;
    m_timedOut = false;
    m_dumpStalled = false;
    m_identifyExpired = false;
}

void TCliSession::fail(const QString &reason)
{
    // m_lostReason is tested by every runLoop turn and every send, so this wait and all later ones
    // throw.
    if (m_lostReason.isEmpty())
        m_lostReason = reason;
    wake();
}

void TCliSession::send(const QByteArray &text)
{
    m_session.SendSentence(text);
    throwIfLinkFailed();
}

QByteArray TCliSession::sendAndWait(const QByteArray &text, ReplyKind kind, int timeoutMs)
{
    // Capture is set before sending, so a reply that arrives during the wait is kept.
    m_captureKind = kind;
    m_captured.clear();
    try {
        m_session.SendAndWait(text, kind, timeoutMs);
    } catch (const ETimeOut &e) {
        m_captureKind = rkNone;
        // A lost link is reported in place of the time-out.
        throwIfLinkFailed();
        throw ECliFailure(e.message());
    }
    m_captureKind = rkNone;
    return m_captured;
}

void TCliSession::runSteps(const QList<TCommandStep> &steps, const std::function<void(int, int)> &progress)
{
    try {
        m_session.runSteps(steps, progress);
    } catch (const ETimeOut &e) {
        throwIfLinkFailed();
        throw ECliFailure(e.message());
    }
    // The steps may end with the link lost, so success is checked as well.
    throwIfLinkFailed();
}
