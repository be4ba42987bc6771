// The receive worker's own loop for a stream port (serial or TCP) on Unix.
// Through Qt, every wake-up went through glib's main loop, a socket notifier
// delivered via the application object, the port's FIONREAD and ring buffer,
// readyRead and a second, empty read: two thirds of the thread's time at a
// saturated link. Here a wake-up is one poll() and one read() into our own
// buffer; the owner's requests arrive through the work queue's descriptor.

#include "link/rxworker.h"

#if defined(Q_OS_UNIX)

#include "link/workqueue.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

qint64 steadyMs()
{
    return QDeadlineTimer::current().deadline();
}

void makeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

bool TRxWorker::ownLoopPossible() const
{
    return m_queue->isValid();
}

bool TRxWorker::takeOverTcp()
{
    // A duplicate keeps the connection up while the socket closes its own
    // descriptor: an abort only closes, it never shuts the connection down.
    if (!ownLoopPossible()) return false;
    const int fd = ::fcntl(int(m_tcp->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    const QByteArray early = m_tcp->readAll(); // none so far, but never lost
    m_tcp->abort();
    makeNonBlocking(fd);
    m_fd = fd;
    m_ownsFd = true;
    std::exchange(m_opened, {})(QString());
    consume(early.constData(), early.size());
    // Not entered from inside the socket's own signal: shutdown deletes it.
    QMetaObject::invokeMethod(this, &TRxWorker::runLoop, Qt::QueuedConnection);
    return true;
}

void TRxWorker::closePort()
{
    if (m_fd >= 0 && m_ownsFd) ::close(m_fd);
    m_fd = -1; // a serial port's own close() releases its descriptor
    m_ownsFd = false;
}

void TRxWorker::runLoop()
{
    if (m_fd < 0 || m_looping) return;
    makeNonBlocking(m_fd);
    m_looping = true;
    while (m_fd >= 0) {
        const bool waiting = !m_pending.isEmpty() && m_sink;
        const bool watchPort = !waiting && !m_portGone;
        pollfd fds[2] = {{m_queue->fd(), POLLIN, 0}, {m_fd, POLLIN, 0}};
        const bool gathering = watchPort && batching();
        const int ready =
            ::poll(fds, watchPort ? 2 : 1, waiting ? DeliveryRetryMs : gathering ? BatchLimitMs : -1);
        if (ready < 0 && errno != EINTR) {
            // Never seen; without this the loop would spin.
            portGone(errno);
            continue;
        }
        if (fds[0].revents) m_queue->runQueued(); // may end the loop (shutdown)
        if (m_fd < 0) break;
        if (waiting)
            offerPending();
        else if (watchPort && fds[1].revents)
            readPort(fds[1].revents);
        else if (gathering && batching() && ready == 0)
            readPort(0); // fewer bytes than the mark came in time: take them now
    }
    m_looping = false;
}

void TRxWorker::readPort(short events)
{
    const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
    if (n > 0) {
        const qint64 now = steadyMs();
        const bool flowing = m_lastReadMs >= 0 && now - m_lastReadMs < BatchWaitMs;
        m_lastReadMs = now;
        // The rate over the last RateWindowMs or more of reading.
        if (m_rateSince < 0) {
            m_rateSince = now;
            m_rateBytes = 0;
        } else {
            m_rateBytes += n;
            if (now - m_rateSince >= RateWindowMs) {
                m_bytesPerMs = double(m_rateBytes) / double(now - m_rateSince);
                m_rateSince = now;
                m_rateBytes = 0;
            }
        }
        if (m_bytesPerMs > 0 && (batching() || (flowing && mayBatch())))
            setLowWater(int(std::clamp(m_bytesPerMs * BatchWaitMs, 1.0, double(MaxLowWater))));
        consume(m_buffer.data(), n);
        offerPending();
        return;
    }
    const int error = n < 0 ? errno : 0;
    const bool hungUp = events & (POLLHUP | POLLERR | POLLNVAL);
    const bool nothingNow = n < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR);
    // Nothing waited at the end of a batch: the flow has stopped.
    if (nothingNow && batching()) stopBatching();
    // A serial port in raw mode reads 0 bytes when none are waiting; only a
    // hang-up says it is gone. A TCP peer that closed reads 0.
    if ((nothingNow || (n == 0 && m_serial)) && !hungUp) return;
    portGone(error);
}

void TRxWorker::portGone(int error)
{
    // Not polled again: a hung-up descriptor stays readable for ever.
    m_portGone = true;
    if (m_serial)
        m_lastError = QStringLiteral("The serial port is no longer available");
    else if (error == 0 || error == ECONNRESET || error == EPIPE || error == EAGAIN)
        m_lastError = QStringLiteral("The remote host closed the connection");
    else
        m_lastError = qt_error_string(error);
    lose(m_lastError);
}

void TRxWorker::stopBatching()
{
    setLowWater(1);
    // The next flow measures its own rate.
    m_rateSince = -1;
    m_bytesPerMs = 0;
}

void TRxWorker::setLowWater(int bytes)
{
    if (m_fd < 0 || m_serial) return;
    // Small changes of the rate are not worth a system call.
    if (bytes > 1 && m_lowWater > 1 && std::abs(bytes - m_lowWater) * 4 < m_lowWater) return;
    if (bytes == m_lowWater) return;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) != 0) return;
    m_lowWater = bytes;
}

bool TRxWorker::mayBatch() const
{
    return !m_serial && !m_frameMode && steadyMs() >= m_readAtOnceUntil;
}

TWriteResult TRxWorker::writePort(const QByteArray &bytes)
{
    if (m_portGone) return failed(m_lastError);
    // The answer is read as soon as its first bytes come.
    m_readAtOnceUntil = steadyMs() + ReplyWindowMs;
    stopBatching();
    const QDeadlineTimer deadline(WriteTimeoutMs);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = m_serial ? ::write(m_fd, data, size_t(left))
                                   : ::send(m_fd, data, size_t(left), MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        const int error = n < 0 ? errno : EAGAIN;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK) {
            if (m_serial) return failed(qt_error_string(error));
            portGone(error); // the peer left: as when a read finds it
            return failed(m_lastError);
        }
        pollfd p{m_fd, POLLOUT, 0};
        if (deadline.hasExpired() || ::poll(&p, 1, int(deadline.remainingTime())) == 0) {
            return failed(m_serial ? QStringLiteral("Operation timed out")
                                   : QStringLiteral("Socket operation timed out"));
        }
    }
    return {true, {}};
}

#endif // Q_OS_UNIX
