#include "session/session.h"
#include "common/convert.h"
#include "common/errors.h"
#include "config/replies.h"
#include "config/routecapture.h"
#include "link/comm.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "session/sessionhost.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSession, "tvl.session")

namespace {

const QString NoResponse = QStringLiteral("Multiplexer does not respond");
// Lines taken from the link under one lock.
constexpr qsizetype TakeChunk = 256;

} // namespace

TMuxSession::TMuxSession(TComm &link, TMuxConfig &config, TSessionHost &host, QObject *parent)
    : QObject(parent), m_link(link), m_config(config), m_host(host)
{
    // Woken once per batch by the link; a slice that leaves lines behind
    // comes back on the next turn of the event loop (this zero timer), so
    // nothing polls while the link is quiet or closed.
    connect(&m_link, &TComm::linesAvailable, this, &TMuxSession::readQueue);
    m_readTimer.setSingleShot(true);
    m_readTimer.setInterval(0);
    connect(&m_readTimer, &QTimer::timeout, this, &TMuxSession::readQueue);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TMuxSession::refreshDue);

    m_timeOutTimer.setInterval(TimeOutTimerMs);
    connect(&m_timeOutTimer, &QTimer::timeout, this, &TMuxSession::timeOutTimerFired);

    m_configTimer.setInterval(KeepAliveMs);
    connect(&m_configTimer, &QTimer::timeout, this, [this] { SendSentence(CmdKeepAlive()); });

    m_overflowTimer.setInterval(OverflowMs);
    connect(&m_overflowTimer, &QTimer::timeout, this, [this] { m_host.overflowOff(); });
}

TMuxSession::~TMuxSession()
{
    // Lines the link holds back for this session's next refresh would
    // otherwise wait, unannounced, for whoever takes them next.
    m_link.takeLinesAt(0);
}

bool TMuxSession::isOpen() const
{
    return m_link.LinkKind != lkClosed;
}

bool TMuxSession::connectTo(int choice, const QString &address, const QString &serialPort)
{
    try {
        if (choice == 0)
            m_link.Open(lkUdp, address, 0);
        else if (choice == 1)
            m_link.Open(lkUdp, address, 1);
        else if (choice == 2)
            m_link.Open(lkTcp, address);
        else
            m_link.Open(lkSerial, serialPort, TComm::SerialSpeedIndex460800);
    } catch (...) {
        m_configTimer.stop();
        m_timeOutTimer.stop();
        m_hostInterface = hiUnknown;
        throw;
    }
    const bool open = isOpen();
    if (open) {
        m_connectionChoice = choice;
        m_configTimer.start();
        SendSentence(CmdKeepAlive());
        if (isOpen())
            StartIdentification();
    } else {
        m_configTimer.stop();
        m_timeOutTimer.stop();
    }
    m_hostInterface = hiUnknown;
    return open;
}

void TMuxSession::disconnectLink()
{
    m_host.linkClosing();
    if (m_dispatchState == dsCapture)
        setDispatchState(dsIdle);
    m_viewFilter = -1;
    m_link.Close();
    m_host.setControlsEnabled(false);
    m_awaitedKind = rkNone;
    if (m_waitLoop)
        m_waitLoop->quit();
    m_configTimer.stop();
    m_timeOutTimer.stop();
    m_hostInterface = hiUnknown;
    Q_EMIT linkClosed();
}

void TMuxSession::StartIdentification()
{
    setDispatchState(dsVersion);
    m_updating = true;
    m_config.ClearRoutes();
    m_config.ClearModbus();
    m_config.ClearMobs();
    m_host.setControlsEnabled(false);
    startTimeOut(NoResponse);
    SendSentence(CmdVersion());
}

bool TMuxSession::setCapturing(bool on)
{
    if (m_dispatchState != dsIdle && m_dispatchState != dsCapture)
        return false;
    setDispatchState(on ? dsCapture : dsIdle);
    return true;
}

void TMuxSession::setDispatchState(DispatchStateValue state)
{
    if (state != m_dispatchState)
        qCDebug(lcSession) << "dispatch state" << int(m_dispatchState) << "->" << int(state);
    m_dispatchState = state;
}

void TMuxSession::setViewFilter(int32_t filter)
{
    m_viewFilter = filter;
}

void TMuxSession::setUpdating(bool on)
{
    m_updating = on;
}

void TMuxSession::clearIdentity()
{
    m_deviceName.clear();
    m_versionText.clear();
    m_deviceSerial.clear();
}

void TMuxSession::enterBootloaderWait()
{
    setDispatchState(dsBootloader);
}

void TMuxSession::returnToIdle()
{
    setDispatchState(dsIdle);
}

void TMuxSession::RequestNavDatabase()
{
    setDispatchState(dsNavDB);
    startTimeOut(NoResponse);
    SendSentence(CmdNavDatabase());
}

void TMuxSession::startTimeOut(const QString &message)
{
    m_timeOutMessage = message;
    m_timeOutTimer.start();
}

void TMuxSession::stopTimeOut()
{
    m_timeOutTimer.stop();
}

void TMuxSession::readQueue()
{
    // A time slice: under any load, timers, signals and repaint get their
    // turn between slices.
    QElapsedTimer slice;
    slice.start();
    int handled = 0;
    QByteArray line;
    while (nextLine(line)) {
        ProcessSentence(std::move(line));
        // The clock is read every few lines: reading it costs as much as a line.
        if (++handled >= ReadSliceLines ||
            (handled % 16 == 0 && slice.nsecsElapsed() >= ReadSliceNs)) {
            m_readTimer.start();
            break;
        }
    }
    if (handled) {
        flushLog();
        const qint64 since = m_lastRefresh.isValid() ? m_lastRefresh.elapsed() : RefreshMs;
        if (since >= RefreshMs) {
            refreshViewer();
            // Lines are coming: the next ones are likely taken with the next
            // refresh anyway, so they do not wake this thread before it. A
            // tick that finds none goes back to waking on arrival.
            holdLinesFor(RefreshMs);
        } else if (!m_refreshTimer.isActive()) {
            holdLinesFor(RefreshMs - since);
        }
    }
}

void TMuxSession::holdLinesFor(qint64 ms)
{
    m_refreshTimer.start(int(ms));
    // Lines that come before the refresh are taken with it, without a
    // wake-up each; a reply that is waited for is not held back.
    if (m_awaitedKind == rkNone) m_link.takeLinesAt(TComm::steadyNs() + ms * 1'000'000);
}

bool TMuxSession::nextLine(QByteArray &line)
{
    if (m_takenAt >= m_taken.size()) {
        m_taken.clear();
        m_takenAt = 0;
        if (m_link.takeLines(m_taken, TakeChunk) == 0) return false;
    }
    line = std::move(m_taken[m_takenAt++]);
    return true;
}

void TMuxSession::refreshDue()
{
    // What came meanwhile is taken now. From here the link wakes this thread
    // for new lines again, unless lines are still coming (readQueue holds
    // them for the next refresh).
    m_link.takeLinesAt(0);
    const quint64 before = m_refreshes;
    readQueue();
    if (m_refreshes == before && !m_refreshTimer.isActive()) refreshViewer();
}

void TMuxSession::refreshViewer()
{
    ++m_refreshes;
    if (m_refreshTimer.isActive()) {
        // Early: the link was told to wait for this refresh. Lines it held
        // back meanwhile are taken on the next turn of the loop.
        m_refreshTimer.stop();
        m_link.takeLinesAt(0);
        m_readTimer.start(0);
    }
    m_lastRefresh.start();
    m_host.refreshViewer();
}

void TMuxSession::flushLog()
{
    try {
        m_log.flush();
    } catch (const EError &e) {
        m_host.updateWindow();
        reportError(e.message());
    }
}

void TMuxSession::reportError(const QString &text)
{
    m_host.message(text, TSessionHost::Error);
}

void TMuxSession::ProcessSentence(QByteArray line)
{
    // Only a TAG block's source needs the unique ID; most lines have none.
    const QByteArray uniqueId = line.startsWith('\\') ? m_config.UniqueID.toLatin1() : QByteArray();
    const TSentence s(std::move(line), uniqueId);
    FlagScope updating(m_updating, true);
    try {
        if (m_log.isOpen()) {
            try {
                m_log.write(s.TagBlock + s.Text, TTrafficLog::Received, LinkTag(m_link.LinkKind));
                m_host.logWritten(m_log.lineCount());
            } catch (const EError &e) {
                m_host.updateWindow();
                reportError(e.message());
            }
        }
        if (m_awaitedKind != rkNone && m_awaitedKind == s.Kind) {
            m_awaitedKind = rkNone;
            if (m_waitLoop)
                m_waitLoop->quit();
        }
        m_host.sentenceReceived(s);
        bool passes = m_viewFilter == -1 || s.SourceKind == skNone;
        if (s.SourceKind == skChannel)
            passes = passes || s.SourceChannel == m_viewFilter;
        else if (s.SourceKind == skNumber)
            passes = passes || m_viewFilter == 6;
        if (passes)
            m_host.showSentence(s);
        if (s.Kind != rkNone)
            m_host.n2kSentence(s);
        dispatch(s);
    } catch (const EError &e) {
        reportError(e.message());
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
}

void TMuxSession::dispatch(const TSentence &s)
{
    switch (s.Kind) {
    case rkLDR: {
        m_muxType = uint8_t(HexToUInt32(s.field(1)));
        // After programming, the time-out is all that ends a wait for the new
        // firmware; a late or repeated announcement must not stop it.
        if (m_dispatchState != dsProgramming)
            m_timeOutTimer.stop();
        const bool waiting = m_dispatchState == dsBootloader;
        if (waiting)
            setDispatchState(dsProgramming);
        m_host.bootloaderAnnounced(m_muxType, waiting);
        if (!waiting && m_dispatchState != dsProgramming)
            Q_EMIT bootloaderFound(m_muxType);
        return;
    }
    case rkOV:
        handleOverflow(s);
        return;
    case rkSTAT:
        handleStatistics(s);
        return;
    case rkWI:
        m_host.wifiSettings(s);
        return;
    case rkNA:
    case rkND:
        handleConfigReply(s);
        m_host.n2kSettingsChanged();
        return;
    default:
        break;
    }

    switch (m_dispatchState) {
    case dsCapture:
        if (s.Kind == rkNone) {
            CaptureSentence(m_config, s);
            m_host.captureSentence(s);
        }
        break;
    case dsVersion:
        if (s.Kind == rkVER)
            handleVersion(s);
        break;
    case dsConfig:
        if (s.Kind == rkRDY) {
            setDispatchState(dsIdle);
            m_updating = false;
            if (m_hostInterface != hiUnknown)
                m_host.setControlsEnabled(true);
            Q_EMIT configurationRead();
        } else if (IsConfigDumpKind(s.Kind)) {
            handleConfigReply(s);
        }
        break;
    case dsNavDB:
        if (s.Kind == rkRDY) {
            setDispatchState(dsIdle);
            // The device has answered in full: "does not respond" four
            // seconds later would be false.
            m_timeOutTimer.stop();
            m_host.navDatabaseDone();
        } else if (s.Kind == rkDB) {
            m_host.navDatabaseEntry(s);
        }
        break;
    case dsProgramming:
        if (s.Kind == rkVER) {
            setDispatchState(dsIdle);
            // The message box lets timers run; the time-out must not report a
            // failure while the user reads of the success.
            m_timeOutTimer.stop();
            m_host.message(QStringLiteral("The firmware update was successful"));
            m_config.ClearRoutes();
            m_config.ClearModbus();
            m_config.ClearMobs();
            handleVersion(s);
            m_host.updateWindow();
        }
        break;
    default:
        break;
    }
}

void TMuxSession::handleVersion(const TSentence &s)
{
    m_timeOutTimer.stop();
    if (m_connectionChoice == 0) {
        // "UDP All" only monitors: no identification, no configuration read.
        m_host.setViewerGreyed(false);
        setDispatchState(dsIdle);
        return;
    }
    // Field by field, in this order: a reply that stops early still leaves
    // what came before the missing field. "Missing field 3" alone would not
    // say which of the device's many sentences lacked it.
    try {
        m_deviceName = QString::fromLatin1(s.field(2));
        m_deviceSerial = QString::fromLatin1(s.field(3));
        m_versionText = QString::fromLatin1(s.field(1));
    } catch (const EConvertError &e) {
        throw EConvertError(QStringLiteral("%1 in sentence:\r%2").arg(e.message(), QString::fromLatin1(s.Text)));
    }
    m_firmwareVersion = ParseVersion(m_versionText);

    // Older replies may stop after the serial number.
    const TCapabilityReading caps = ReadCapabilities(s.fieldCount() > 4 ? s.field(4) : QByteArray());
    switch (caps.status) {
    case TCapabilityReading::Absent:
        break;
    case TCapabilityReading::Unreadable:
        m_host.message(caps.message());
        break;
    case TCapabilityReading::Unsupported:
        m_capabilities = caps.value;
        m_host.message(caps.message(), TSessionHost::Warning);
        break;
    case TCapabilityReading::Ok:
        m_capabilities = caps.value;
        m_hostInterface = HostInterfaceOf(caps.value);
        m_host.applyCapabilities();
        break;
    }

    m_host.n2kReset(HasN2K(m_capabilities));
    Q_EMIT identified();

    if (IsFirmwareCompatible(m_firmwareVersion)) {
        m_host.setViewerGreyed(false);
        setDispatchState(dsConfig);
        SendSentence(CmdConfigQuery());
    } else {
        m_host.setViewerGreyed(true);
        setDispatchState(dsIdle);
        if (m_host.question(QLatin1String(IncompatibleFirmwareNotice) +
                            QStringLiteral("\r\rWould you like to perform an automatic update?")))
            m_host.startAutomaticUpdate();
    }
}

void TMuxSession::handleOverflow(const TSentence &s)
{
    const QByteArray &field = s.field(1);
    if (field.isEmpty())
        return;
    const uint32_t bits = HexToUInt32(field);
    m_host.overflow(bits & 1, bits & 2);
    m_overflowTimer.start();
}

void TMuxSession::handleStatistics(const TSentence &s)
{
    if (s.field(1) != "R")
        return;
    // The bars before a field that does not convert keep their new values.
    QList<int32_t> values;
    try {
        for (int i = 2; i <= 7; ++i)
            values << StrToInt(s.field(i));
    } catch (const EError &) {
        m_host.statistics(values);
        throw;
    }
    m_host.statistics(values);
}

void TMuxSession::handleConfigReply(const TSentence &s)
{
    const TReplyResult r = ApplyConfigReply(m_config, s);
    if (!r.error.isEmpty())
        m_host.message(r.error);
}

void TMuxSession::timeOutTimerFired()
{
    if (m_dispatchState == dsBootloader)
        m_host.bootloaderTimedOut();
    setDispatchState(dsIdle);
    m_host.updateWindow();
    m_timeOutTimer.stop();
    m_host.message(m_timeOutMessage);
    Q_EMIT timedOut(m_timeOutMessage);
}

void TMuxSession::SendSentence(const QByteArray &text)
{
    if (text.isEmpty())
        return;
    // While the bootloader is being programmed the link carries its frames;
    // a keep-alive or any other sentence would land in the middle of them.
    if (m_link.frameMode()) {
        qCDebug(lcSession) << "not sent while the bootloader is programmed:" << text;
        return;
    }
    QByteArray sentence = text;
    if (!sentence.startsWith('$') && !sentence.startsWith('!') && !sentence.startsWith('\\'))
        sentence.prepend('$');
    if (m_log.isOpen()) {
        try {
            m_log.write(sentence, TTrafficLog::Sent, LinkTag(m_link.LinkKind));
            m_log.flush();
            m_host.logWritten(m_log.lineCount());
        } catch (const EError &e) {
            m_host.updateWindow();
            reportError(e.message());
        }
    }
    try {
        m_link.Write(sentence);
        m_host.sentenceSent(sentence);
    } catch (const ESocketError &e) {
        qCInfo(lcSession) << "write failed:" << e.message();
        disconnectLink();
        m_host.message(QStringLiteral("TCP Connection lost"));
    }
}

void TMuxSession::WaitForReply(ReplyKind kind, int timeoutMs)
{
    m_awaitedKind = kind;
    m_link.takeLinesAt(0); // the reply wakes this thread at once
    QEventLoop loop;
    QEventLoop *outer = m_waitLoop;
    m_waitLoop = &loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // Lines already queued may hold the answer.
    readQueue();
    if (m_awaitedKind != rkNone && isOpen())
        loop.exec();
    m_waitLoop = outer;
    if (m_awaitedKind != rkNone || !isOpen()) {
        m_awaitedKind = rkNone;
        throw ETimeOut(NoResponse);
    }
}

void TMuxSession::SendAndWait(const QByteArray &text, ReplyKind kind, int timeoutMs)
{
    SendSentence(text);
    WaitForReply(kind, timeoutMs);
}

void TMuxSession::pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void TMuxSession::runSteps(const QList<TCommandStep> &steps, const std::function<void(int, int)> &progress)
{
    int done = 0;
    for (const TCommandStep &step : steps) {
        const ReplyKind ack = step.ackKind;
        if (!step.text.isEmpty()) {
            if (ack != rkNone)
                SendAndWait(step.text, ack);
            else
                SendSentence(step.text);
        } else if (ack != rkNone) {
            WaitForReply(ack, ReplyTimeoutMs);
        }
        if (step.resetModbusStatus)
            m_config.ResetModbusStatus();
        pause(step.pauseMs);
        if (progress)
            progress(++done, int(steps.size()));
    }
}
