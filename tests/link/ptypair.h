#pragma once
// A pseudo-terminal pair standing in for a USB serial port: the link opens the
// slave path, the test plays the multiplexer on the master side. A second
// slave descriptor stays open so the master never sees a hang-up between
// connections.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// Writes everything to a non-blocking descriptor; false on error or when the
// deadline passes.
inline bool writeAllFd(int fd, const char *data, qsizetype size, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (deadline.hasExpired() || ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 50))) < 0)
            return false;
    }
    return true;
}

class PtyPair
{
public:
    PtyPair()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
        m_keeper = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (m_keeper >= 0 && ::tcgetattr(m_keeper, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_keeper, TCSANOW, &t);
        }
    }
    ~PtyPair() { closeAll(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0 && m_keeper >= 0 && !m_slavePath.isEmpty(); }
    int master() const { return m_master; }
    int slave() const { return m_keeper; }
    const QString &slavePath() const { return m_slavePath; }

    bool write(const QByteArray &bytes) { return writeAllFd(m_master, bytes.constData(), bytes.size()); }

    // Reads from the master until size bytes came or the time is up.
    QByteArray read(qsizetype size, int timeoutMs = 5000)
    {
        QByteArray out;
        QDeadlineTimer deadline(timeoutMs);
        char buf[4096];
        while (out.size() < size && !deadline.hasExpired()) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 50))) <= 0)
                continue;
            const ssize_t n = ::read(m_master, buf, size_t(std::min<qsizetype>(sizeof buf, size - out.size())));
            if (n > 0)
                out.append(buf, n);
        }
        return out;
    }

    // The multiplexer is unplugged: both ends of the pair go away.
    void closeAll()
    {
        if (m_keeper >= 0)
            ::close(m_keeper);
        if (m_master >= 0)
            ::close(m_master);
        m_keeper = m_master = -1;
    }

private:
    int m_master = -1;
    int m_keeper = -1;
    QString m_slavePath;
};
