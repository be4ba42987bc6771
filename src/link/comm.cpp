/*
 * Owns the device link and moves its data between the user-interface thread and a receive worker
 * on its own thread. Open turns the user's choice into settings. startWorker then opens the port
 * or socket on the worker thread while a nested event loop keeps this thread live. offerLines
 * fills a bounded queue under RxLock and holds the worker back when it is full until a take makes
 * room; in frame mode, bytes go to m_bootSlot instead. m_generation rises on each start and close,
 * so callbacks from an earlier connection are ignored.
 */
#include "link/comm.h"
#include "common/errors.h"
#include "link/linklog.h"
#include "link/rxworker.h"
#include "nmea/sentence.h"

#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <chrono>

namespace {

// The worker never blocks for longer than a serial write time-out, so this
// is ample; it only guards against a wedged driver.
constexpr unsigned long ShutdownWaitMs = 3000;

} // namespace

qint32 SerialSpeed(int index)
{
    static constexpr qint32 speeds[] = {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    // Any index outside the table gives 115200: index 3 gives 38400, while index 9 or -1 gives
    // 115200.
    if (index < 0 || index >= int(std::size(speeds)))
        return 115200;
    return speeds[index];
}

TComm::TComm(QObject *parent) : TComm(SystemSerialPorts(), parent) {}

TComm::TComm(const QList<TSerialPortEntry> &ports, QObject *parent) : QObject(parent)
{
    const TConnectionChoices choices = BuildConnectionChoices(ports);
    PortNames = choices.names;
    PortCaptions = choices.captions;
}

TComm::~TComm()
{
    Close();
}

template <typename F> void TComm::runOnWorker(F &&f)
{
    m_worker->call(std::forward<F>(f));
}

LinkKindValue TComm::Open(LinkKindValue kind, const QString &address, int parameter)
{
    // Any previous link is closed first, so no earlier worker keeps running beside the new one.
    Close();
    m_cancelled = false;
    TLinkSettings settings;
    settings.kind = kind;
    settings.connectTimeoutMs = ConnectTimeoutMs;
    switch (kind) {
    case lkSerial:
        // An empty port name is not an error: the link simply stays closed.
        if (address.isEmpty())
            return lkClosed;
        settings.portName = address;
        settings.baudRate = SerialSpeed(parameter);
        break;
    case lkUdp:
    case lkTcp: {
        // SplitAddress may throw EConvertError here, before any thread is started.
        const TNetAddress split = SplitAddress(address);
        PortNumber = split.port;
        settings.host = split.host;
        settings.port = quint16(split.port);
        settings.udpFilter = kind == lkUdp && parameter == 1;
        break;
    }
    default:
        return lkClosed;
    }

    const QString error = startWorker(settings);
    // A cancelled open returns closed without an error, even if the worker also reported one.
    if (m_cancelled) {
        qCDebug(lcLink) << "opening" << address << "cancelled";
        return lkClosed;
    }
    if (!error.isEmpty()) {
        // Network failures reach the caller as ESocketError; a serial failure is only logged.
        if (kind != lkSerial)
            throw ESocketError(error);
        qCWarning(lcLink) << "cannot open" << address << "-" << error;
        return lkClosed;
    }
    LinkKind = kind;
    if (kind == lkUdp)
        UdpFilter = settings.udpFilter ? 1 : 0;
    qCDebug(lcLink) << "open, kind" << kind << address;
    return LinkKind;
}

QString TComm::startWorker(const TLinkSettings &settings)
{
    // A new generation makes results still queued from an earlier worker fail the generation
    // checks here and in receivingEnded.
    ++m_generation;
    m_notifyPending = false;
    m_takeAt = 0;
    m_dropped = 0;
    {
        QMutexLocker locker(&RxLock);
        m_waitingForRoom = false;
    }
    m_frameMode = false;
    // Clears any end left by the previous connection, so a new frame wait does not fail at once.
    m_bootSlot.restart();
    {
        QMutexLocker locker(&m_endLock);
        m_endReason.clear();
    }

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("tvl.link receive"));
    m_worker = new TRxWorker(static_cast<TRxSink *>(this), settings, m_generation);
    m_worker->moveToThread(m_thread);
    // Deferred deletion still runs after the thread's loop has stopped, on
    // that thread, where the worker's port or socket lives.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);

    // The open runs on the worker's thread while this thread's events keep
    // running (a window stays live and can cancel); a TCP connect may take
    // seconds.
    TOpenWait wait;
    m_openWait = &wait;
    const quint64 generation = m_generation;
    TRxWorker *worker = m_worker;
    // The outer call runs open on the worker's thread. Its callback posts the result back to this
    // object's thread, where it is dropped if the generation changed or no open is waiting any
    // more.
    QMetaObject::invokeMethod(
        worker,
        [this, worker, generation] {
            worker->open([this, generation](const QString &error) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, error] {
                        if (generation != m_generation || !m_openWait)
                            return;
                        m_openWait->error = error;
                        m_openWait->done = true;
                        m_openWait->loop.quit();
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
    // The nested loop runs until the callback or cancelOpen quits it; other events, a Close
    // included, are handled meanwhile.
    if (!wait.done)
        wait.loop.exec();
    m_openWait = nullptr;
    m_cancelled = wait.cancelled;
    if (!wait.error.isEmpty() || wait.cancelled)
        stopWorker();
    return wait.cancelled ? QString() : wait.error;
}

void TComm::cancelOpen()
{
    if (!m_openWait)
        return;
    m_openWait->cancelled = true;
    m_openWait->done = true;
    m_openWait->loop.quit();
}

// The members are cleared before shutdown, so writes from now on find no worker. The thread is
// then asked to quit and given up to ShutdownWaitMs to end.
void TComm::stopWorker()
{
    if (!m_thread)
        return;
    QThread *thread = m_thread;
    TRxWorker *worker = m_worker;
    m_thread = nullptr;
    m_worker = nullptr;
    worker->call([worker] { worker->shutdown(); });
    thread->quit();
    if (thread->wait(ShutdownWaitMs)) {
        delete thread;
        return;
    }
    // The worker has already let go of this object; only the thread lingers.
    qCWarning(lcLink) << "receive thread did not end in time; it will be deleted when it ends";
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

void TComm::Close()
{
    // Closing while an open is under way (the choice changed meanwhile)
    // cancels it; the waiting Open cleans up.
    if (m_openWait) {
        // Returning here leaves the worker to the waiting startWorker, which stops it once its
        // loop ends.
        cancelOpen();
        return;
    }
    stopWorker();
    if (LinkKind != lkClosed)
        qCDebug(lcLink) << "closed";
    LinkKind = lkClosed;
    m_frameMode = false;
    m_bootSlot.restart();
    // Raising the generation makes a connectionLost still queued from this link do nothing.
    ++m_generation;
}

TWriteResult TComm::writeRaw(const QByteArray &bytes)
{
    if (!m_worker)
        return {false, QStringLiteral("Not connected")};
    TWriteResult result;
    TRxWorker *worker = m_worker;
    runOnWorker([worker, &bytes, &result] { result = worker->write(bytes); });
    return result;
}

bool TComm::Write(const QByteArray &text)
{
    if (text.isEmpty() || LinkKind == lkClosed)
        return false;
    QByteArray framed = FrameSentence(text);
    // A sentence longer than the device's line buffer is still sent, only with a warning.
    if (framed.size() > TLineAssembler::MaxLine)
        qCWarning(lcLink) << "sending" << framed.size() << "characters; the device reads at most"
                          << TLineAssembler::MaxLine;
    if (LinkKind == lkTcp)
        framed += "\r\n"; // every sentence is followed by an empty line on TCP
    const TWriteResult result = writeRaw(framed);
    if (result.ok)
        return true;
    // Serial write failures return false; on UDP and TCP the error is thrown as ESocketError.
    if (LinkKind == lkSerial) {
        qCWarning(lcLink) << "serial write failed:" << result.error;
        return false;
    }
    throw ESocketError(result.error);
}

bool TComm::takeLine(QByteArray &line)
{
    QMutexLocker locker(&RxLock);
    if (RxQueue.isEmpty())
        return false;
    line = RxQueue.dequeue();
    m_queuedBytes -= line.size();
    // The worker stopped offering when the queue was full; one line out is room enough to send it
    // back.
    if (m_waitingForRoom)
        resumeWorker();
    return true;
}

void TComm::resumeWorker()
{
    // Under RxLock, where the receive side set the flag.
    m_waitingForRoom = false;
    if (m_worker) {
        TRxWorker *worker = m_worker;
        worker->post([worker] { worker->deliver(); });
    }
}

QList<QByteArray> TComm::takeLines()
{
    QMutexLocker locker(&RxLock);
    QList<QByteArray> lines;
    // Swapping hands over the whole queue at once and leaves it empty, so the byte count restarts
    // at zero.
    lines.swap(RxQueue);
    m_queuedBytes = 0;
    if (m_waitingForRoom)
        resumeWorker();
    return lines;
}

qsizetype TComm::takeLines(QList<QByteArray> &out, qsizetype max)
{
    QMutexLocker locker(&RxLock);
    // At most max lines are moved and appended to out: with max 10 and 4 queued, 4 are moved and 4
    // is returned.
    const qsizetype count = std::min(max, RxQueue.size());
    for (qsizetype i = 0; i < count; ++i) {
        m_queuedBytes -= RxQueue.first().size();
        out.append(RxQueue.takeFirst());
    }
    if (count > 0 && m_waitingForRoom) resumeWorker();
    return count;
}

qint64 TComm::steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TComm::setQueueLimits(qsizetype lines, qsizetype bytes)
{
    QMutexLocker locker(&RxLock);
    m_maxLines = lines;
    m_maxBytes = bytes;
}

void TComm::requireFrameLink() const
{
    if (LinkKind != lkSerial && LinkKind != lkTcp)
        throw ECommError(QStringLiteral("Bootloader: a serial or TCP connection is needed"));
}

void TComm::setFrameMode(bool on)
{
    if (on)
        requireFrameLink();
    if (m_worker) {
        TRxWorker *worker = m_worker;
        runOnWorker([worker, on] { worker->setFrameMode(on); });
    }
    // Frame mode counts as on only while a worker exists.
    m_frameMode = on && m_worker;
}

void TComm::throwReceptionEnded() const
{
    QMutexLocker locker(&m_endLock);
    QString text = QStringLiteral("Bootloader: Connection lost");
    if (!m_endReason.isEmpty())
        text += QLatin1Char('\r') + m_endReason;
    throw ECommError(text);
}

void TComm::writeFrame(const QByteArray &encoded)
{
    requireFrameLink();
    // Fails before writing when reception has already ended, since no reply could come.
    if (m_bootSlot.ended())
        throwReceptionEnded();
    const TWriteResult result = writeRaw(encoded);
    if (!result.ok)
        throw ECommError(result.error);
}

bool TComm::receiveFrame(TBootFrame &frame, int timeoutMs)
{
    requireFrameLink();
    switch (m_bootSlot.take(frame, timeoutMs)) {
    case TBootFrameSlot::Received:
        return true;
    case TBootFrameSlot::TimedOut:
        return false;
    // The end of reception is an error, not a time-out, and its text carries the reason.
    case TBootFrameSlot::Ended:
        break;
    }
    throwReceptionEnded();
}

bool TComm::offerLines(QList<QByteArray> &lines)
{
    // try_lock keeps the receive thread from waiting on the consumer; when the lock is busy,
    // nothing is taken and false is returned.
    if (!RxLock.try_lock())
        return false;
    qsizetype taken = 0;
    for (; taken < lines.size(); ++taken) {
        const qsizetype size = lines.at(taken).size();
        // Lines are taken in order until either limit is hit: with a byte limit of 100 and 90
        // bytes queued, a 20-byte line stops the taking.
        if (RxQueue.size() >= m_maxLines || m_queuedBytes + size > m_maxBytes)
            break;
        m_queuedBytes += size;
        RxQueue.enqueue(std::move(lines[taken]));
    }
    // The consumer's next take sends the worker back here.
    m_waitingForRoom = taken < lines.size();
    RxLock.unlock();
    // Taken lines leave the caller's list, so only the rest is offered again.
    lines.remove(0, taken);
    if (taken == 0)
        return false;
    // The consumer comes by itself soon: no wake-up for these.
    if (m_takeAt > 0 && steadyNs() < m_takeAt) return lines.isEmpty();
    // One signal for a burst of lines.
    if (m_notifyPending.exchange(true))
        return lines.isEmpty();
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before emitting, so lines arriving while the slot runs queue a fresh signal.
            m_notifyPending = false;
            Q_EMIT linesAvailable();
        },
        Qt::QueuedConnection);
    // True only when every offered line was queued.
    return lines.isEmpty();
}

void TComm::datagramsDropped(quint64 count)
{
    m_dropped += count;
}

void TComm::feedFrameBytes(const char *data, qsizetype size)
{
    m_bootSlot.feed(data, size);
}

void TComm::resetFrame()
{
    m_bootSlot.reset();
}

void TComm::receivingEnded(quint64 generation, const QString &reason)
{
    // A programming sequence waits on this thread's frames, not on the event
    // loop that the signal below needs: it learns of the end here.
    {
        QMutexLocker locker(&m_endLock);
        // The reason is stored before end() wakes the waiter, so throwReceptionEnded finds it.
        m_endReason = reason;
    }
    m_bootSlot.end();
    QMetaObject::invokeMethod(
        this,
        [this, generation, reason] {
            // Dropped if the link was closed or reopened since this connection ended.
            if (generation == m_generation && LinkKind != lkClosed)
                Q_EMIT connectionLost(reason);
        },
        Qt::QueuedConnection);
}
