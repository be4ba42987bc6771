/*
 * Runs the device's end of a pseudo-terminal. open() creates the master, makes the slave raw, and
 * starts a 10 ms poll timer plus read and write notifiers on the master. poll() turns the master's
 * hang-up flag into connected or not, and setConnected() enables reading, signals opened() or
 * closed(), and on disconnect flushes the terminal and the pending output. readMaster() reads
 * input only while acceptsInput() allows it, and readPending() resumes reading. Output is queued
 * in m_out, and flushOut() writes as much as the non-blocking master accepts, with the write
 * notifier finishing the rest.
 */
#include "sim/simpty.h"
#include "sim/simdevice.h"
#include "sim/simlog.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Interval of the hang-up poll, so a program opening or closing the slave is noticed within about
// this long.
constexpr int PollMs = 10;
} // namespace

TSimPty::TSimPty(TSimDevice *device, QObject *parent) : TSimFrontEnd(device, parent)
{
    connect(&m_poll, &QTimer::timeout, this, &TSimPty::poll);
    // Queued, so the close runs from the event loop after the device's current call has returned,
    // not inside it.
    connect(device, &TSimDevice::dropConnection, this, [this] {
        qCInfo(lcSim) << "closing the pseudo-terminal" << m_path;
        close();
    }, Qt::QueuedConnection);
}

TSimPty::~TSimPty()
{
    close();
}

QString TSimPty::open()
{
    close();
    // Non-blocking, so reads and writes in readMaster() and flushOut() return at once instead of
    // stalling the event loop.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0) {
        qCWarning(lcSim) << "cannot create a pseudo-terminal:" << strerror(errno);
        close();
        return QString();
    }
    m_path = QString::fromLocal8Bit(name);
    // A raw line: no echo, no line editing, no CR/LF translation. Opening and
    // closing the slave once also puts the master into the hung-up state
    // that tells "nobody has the port open".
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios t{};
        if (tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        ::close(slave);
    }
    // Both notifiers start disabled: reading is enabled only by setConnected(true), and writing
    // only while m_out holds bytes.
    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &TSimPty::readMaster);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &TSimPty::flushOut);
    m_poll.start(PollMs);
    return m_path;
}

void TSimPty::close()
{
    m_poll.stop();
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    m_out.clear();
    setConnected(false);
}

void TSimPty::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    if (m_readNotifier)
        m_readNotifier->setEnabled(connected);
    if (connected) {
        qCInfo(lcSim) << "serial port opened:" << m_path;
        opened();
    } else {
        // What the last user did not read must not greet the next one.
        if (m_master >= 0)
            tcflush(m_master, TCIOFLUSH);
        m_out.clear();
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(false);
        closed();
    }
}

void TSimPty::poll()
{
    pollfd p{m_master, POLLIN, 0};
    if (m_master < 0 || ::poll(&p, 1, 0) < 0)
        return;
    // While no program has the slave open the master reports POLLHUP; a timeout of 0 means poll()
    // never waits.
    setConnected(!(p.revents & POLLHUP));
    if (m_connected && (p.revents & POLLIN))
        readMaster();
}

void TSimPty::readMaster()
{
    char buffer[4096];
    for (;;) {
        if (!acceptsInput()) {
            // Unread bytes stay in the terminal, which holds the writer back
            // once it is full; readPending() takes them up again.
            if (m_readNotifier)
                m_readNotifier->setEnabled(false);
            return;
        }
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            deliver(QByteArray(buffer, qsizetype(n)));
            continue;
        }
        // EIO on the master means the slave side was closed, so it counts as a hang-up; any other
        // result just ends this round.
        if (n < 0 && errno == EIO)
            setConnected(false);
        return;
    }
}

void TSimPty::readPending()
{
    if (!m_connected)
        return;
    if (m_readNotifier)
        m_readNotifier->setEnabled(true);
    readMaster();
}

void TSimPty::writeToTransport(const QByteArray &bytes)
{
    m_out += bytes;
    flushOut();
}

void TSimPty::flushOut()
{
    bool progress = false;
    while (!m_out.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
        if (n <= 0) {
            // On EAGAIN or EINTR the rest waits for the write notifier; any other error discards
            // the queued output.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                m_out.clear();
            break;
        }
        m_out.remove(0, qsizetype(n));
        progress = true;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
    // written() tells the front end there is room again; it also fires when nothing was left to
    // write.
    if (progress || m_out.isEmpty())
        written();
}
