/*
 * Wraps a stream descriptor that it owns and makes non-blocking: a socket notifier emits
 * readable() while watching is on, read() and writeAll() call the system directly, and failed()
 * turns an errno into the text errorString() then returns.
 */
#include "link/fdstream.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket layer's words for a peer that went away, which the session and
// the command line show.
QString peerClosedText()
{
    return QStringLiteral("The remote host closed the connection");
}

} // namespace

TFdStream::TFdStream(int fd, QObject *parent)
    : QObject(parent), m_fd(fd), m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    // When F_GETFL fails the descriptor is left as it was.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    connect(m_notifier, &QSocketNotifier::activated, this, &TFdStream::readable);
}

TFdStream::~TFdStream()
{
    // The notifier must let go of the descriptor before it is closed.
    delete m_notifier;
    ::close(m_fd);
}

int TFdStream::duplicate(qintptr descriptor)
{
    // F_DUPFD_CLOEXEC gives the lowest free descriptor from 0 up with close-on-exec set, or -1
    // when fcntl fails.
    return descriptor < 0 ? -1 : ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
}

void TFdStream::setWatching(bool on)
{
    m_notifier->setEnabled(on);
}

bool TFdStream::watching() const
{
    return m_notifier->isEnabled();
}

void TFdStream::failed(int error)
{
    // An errno of 0 stands for an orderly end of stream, which read() passes when the peer closed.
    m_error = error == ECONNRESET || error == EPIPE || error == 0 ? peerClosedText()
                                                                 : qt_error_string(error);
}

qint64 TFdStream::read(char *data, qint64 maxSize)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, data, size_t(maxSize));
        if (n > 0)
            return n;
        // A read of 0 bytes on a stream means the peer closed its side.
        if (n == 0) {
            failed(0);
            return -1;
        }
        if (errno == EINTR)
            continue;
        // Nothing waiting now is not an error: 0 tells the caller to wait for readable().
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        failed(errno);
        return -1;
    }
}

bool TFdStream::writeAll(const QByteArray &bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // MSG_NOSIGNAL makes a vanished peer an EPIPE error here instead of a SIGPIPE.
        const ssize_t n = ::send(m_fd, data, size_t(left), MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            failed(errno);
            return false;
        }
        // Reached when send wrote nothing or would block: wait for room until the deadline, where
        // a poll result of 0 means the time ran out and an interrupted poll goes round the loop
        // again.
        pollfd p{m_fd, POLLOUT, 0};
        const int wait = int(std::max<qint64>(deadline.remainingTime(), 0));
        if (deadline.hasExpired() || ::poll(&p, 1, wait) == 0) {
            m_error = QStringLiteral("Socket operation timed out");
            return false;
        }
    }
    return true;
}
