/*
 * Speaks the network module protocol: UDP broadcasts for discovery and short TCP sessions for the
 * setup record, the option record and the factory settings. Sockets holds both sockets, and each
 * TCP operation connects, sends, reads a reply of known size and closes before it returns.
 * waitForSignal runs a nested event loop with user input excluded, so timers and painting continue
 * while a call blocks. The timing comes from a process-wide default that is copied into each port
 * when it is made, so setDefaultTiming affects only ports made afterwards.
 */
#include "network/xport_link.h"
#include "common/errors.h"
#include "network/moduleformat.h"
#include "network/modulesettings.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcXPort, "tvl.xport")

using namespace NetModule;

namespace
{

// The send and receive buffer size requested for each connected TCP socket.
constexpr int SocketBufferSize = 2048;

// Runs events until one of the sender's signals fires or ms pass; true when
// a signal came first.
template <typename Sender, typename... Signals>
bool waitForSignal(Sender *sender, int ms, Signals... signals)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may end a 5 s wait a quarter of a second early.
    deadline.setTimerType(Qt::PreciseTimer);
    bool fired = false;
    (QObject::connect(sender, signals, &loop,
                      [&] {
                          fired = true;
                          loop.quit();
                      }),
     ...);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return fired;
}

TXPort::Timing &processTiming()
{
    // A function-local static is created on first use, so its member defaults hold until
    // setDefaultTiming replaces them.
    static TXPort::Timing timing;
    return timing;
}

} // namespace

void TXPort::setDefaultTiming(const Timing &timing)
{
    processTiming() = timing;
}

TXPort::Timing TXPort::defaultTiming()
{
    return processTiming();
}

struct TXPort::Sockets {
    QUdpSocket udp;
    QTcpSocket tcp;

    void connectTo(const QString &host, uint16_t port, int timeoutMs)
    {
        // abort drops any earlier connection at once, so the new attempt starts from
        // UnconnectedState.
        tcp.abort();
        tcp.connectToHost(host, port);
        bool timedOut = false;
        // connectToHost can already be connected or unconnected when it returns; only a state in
        // between is waited for.
        if (tcp.state() != QAbstractSocket::ConnectedState &&
            tcp.state() != QAbstractSocket::UnconnectedState)
            timedOut =
                !waitForSignal(&tcp, timeoutMs, &QTcpSocket::connected, &QTcpSocket::errorOccurred);
        if (tcp.state() == QAbstractSocket::ConnectedState) {
            tcp.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SocketBufferSize);
            tcp.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, SocketBufferSize);
            return;
        }
        // A timeout gets its own text; any other failure, such as a refused connection, uses the
        // socket's error string.
        const QString why = timedOut ? QStringLiteral("Connection timed out") : tcp.errorString();
        tcp.abort();
        throw ESocketError(why);
    }

    void send(const QByteArray &bytes)
    {
        // write queues the bytes in the socket's buffer; any count but the full size, including
        // -1, raises.
        if (tcp.write(bytes) != bytes.size()) throw ESocketError(tcp.errorString());
    }

    // Exactly size bytes; each wait for more lasts at most the read time-out.
    QByteArray read(int size, int timeoutMs)
    {
        QByteArray got;
        while (got.size() < size) {
            if (tcp.bytesAvailable() > 0) {
                // Taking no more than what is still missing leaves later bytes for the next read:
                // for size 124 with 100 already taken and 40 buffered, only 24 are taken.
                got += tcp.read(size - got.size());
                continue;
            }
            if (tcp.state() != QAbstractSocket::ConnectedState)
                throw ESocketError(tcp.errorString());
            // The wait restarts for each piece, so an answer that arrives in several pieces may
            // take longer than timeoutMs in total. A wait that ends with bytes available loops
            // back to read them.
            if (!waitForSignal(&tcp, timeoutMs, &QTcpSocket::readyRead, &QTcpSocket::disconnected,
                               &QTcpSocket::errorOccurred) &&
                tcp.bytesAvailable() == 0)
                throw ESocketError(QStringLiteral("Read timed out"));
        }
        return got;
    }

    void close()
    {
        // Every operation has read its answer by now, so nothing we sent is
        // still on its way.
        tcp.flush();
        // abort ends the connection at once and leaves the socket ready for the next connectTo.
        tcp.abort();
    }
};

TXPort::TXPort()
    : m_sockets(std::make_unique<Sockets>()), m_broadcast(ModuleBroadcastAddress()),
      m_port(ModulePort()), m_timing(processTiming())
{
    // Port 0 lets the system choose a local port, and the search answers come back to it. A failed
    // bind is only logged.
    if (!m_sockets->udp.bind(QHostAddress::AnyIPv4, 0))
        qCWarning(lcXPort) << "UDP client:" << m_sockets->udp.errorString();
}

TXPort::~TXPort() = default;

void TXPort::SendBroadcast(const QByteArray &bytes)
{
    const QHostAddress to(m_broadcast);
    // Only an IPv4 literal is accepted; a host name or IPv6 text is refused before anything is
    // sent.
    if (to.isNull() || to.protocol() != QAbstractSocket::IPv4Protocol)
        throw ESocketError(QStringLiteral("Invalid broadcast address: %1").arg(m_broadcast));
    if (m_sockets->udp.writeDatagram(bytes, to, m_port) != bytes.size())
        throw ESocketError(m_sockets->udp.errorString());
}

int TXPort::Search()
{
    m_found.clear();
    QUdpSocket &udp = m_sockets->udp;
    // Answers to an earlier search are no answers to this one.
    while (udp.hasPendingDatagrams())
        udp.readDatagram(nullptr, 0);
    SendBroadcast(ModuleQuery(DiscoveryQuery));
    for (;;) {
        // The loop ends when no datagram arrives within receiveMs. Each answer restarts that wait,
        // so a search lasts receiveMs after the last answer.
        if (!udp.hasPendingDatagrams() &&
            !waitForSignal(&udp, m_timing.receiveMs, &QUdpSocket::readyRead))
            break;
        // A wake-up that left nothing to read also ends the search.
        if (!udp.hasPendingDatagrams()) break;
        QByteArray datagram(DiscoveryReplySize, '\0');
        QHostAddress sender;
        const qint64 size = udp.readDatagram(datagram.data(), datagram.size(), &sender);
        // A datagram whose read size differs from DiscoveryReplySize ends the search. Answers
        // queued behind it stay unread until the next Search drains them.
        if (size != DiscoveryReplySize) break;
        // Rebuilding the address from its IPv4 value gives plain dotted text for the entry.
        const QString entry = FoundEntry(QHostAddress(sender.toIPv4Address()).toString(), datagram);
        // An empty entry from FoundEntry means the datagram is not listed or counted.
        if (!entry.isEmpty()) m_found << entry;
    }
    qCInfo(lcXPort) << "search found" << m_found;
    return int(m_found.size());
}

bool TXPort::GetSetup(const QString &host, QByteArray &record)
{
    Sockets &s = *m_sockets;
    QByteArray got;
    try {
        s.connectTo(host, m_port, m_timing.connectMs);
        s.send(ModuleQuery(SetupQuery));
        got = s.read(SetupRecordSize, m_timing.readMs);
    } catch (const ESocketError &e) {
        qCInfo(lcXPort) << "setup record from" << host << "not read:" << e.message();
    }
    // Closed on both paths, since the catch does not return.
    s.close();
    // After a socket error, got is short or empty and fails the code check; record changes only on
    // success.
    if (MessageCode(got) != SetupRecord) return false;
    record = got;
    return true;
}

bool TXPort::SetSetup(const QString &host, const QByteArray &record, bool restart)
{
    Sockets &s = *m_sockets;
    QByteArray reply;
    try {
        s.connectTo(host, m_port, m_timing.connectMs);
        s.send(SetupWriteMessage(record, restart));
        reply = s.read(ShortSize, m_timing.readMs);
    } catch (const ESocketError &e) {
        qCInfo(lcXPort) << "setup record to" << host << "not written:" << e.message();
    }
    s.close();
    // An empty reply after a failure gives false.
    return MessageCode(reply) == SetupAck;
}

bool TXPort::FactoryReset(const QString &host)
{
    Sockets &s = *m_sockets;
    // Closer closes the connection on every return, and also when an ESocketError leaves this
    // method, which FactoryReset lets through to its caller.
    struct Closer {
        Sockets &s;
        ~Closer() { s.close(); }
    } closer{s};
    s.connectTo(host, m_port, m_timing.connectMs);
    // Exchange order: the option record is read and written back, then the factory block is sent,
    // then the factory setup record. A reply with the wrong code ends it with false, and each step
    // after the option write waits resetPauseMs first.
    s.send(ModuleQuery(OptionQuery));
    const QByteArray options = s.read(OptionRecordSize, m_timing.readMs);
    if (MessageCode(options) != OptionRecord) return false;
    s.send(OptionWriteMessage(options));
    if (MessageCode(s.read(ShortSize, m_timing.readMs)) != OptionAck) return false;
    Pause(m_timing.resetPauseMs);
    s.send(FactoryBlockMessage());
    if (MessageCode(s.read(ShortSize, m_timing.readMs)) != FactoryAck) return false;
    Pause(m_timing.resetPauseMs);
    s.send(FactorySetupRecord());
    return MessageCode(s.read(ShortSize, m_timing.readMs)) == SetupAck;
}

bool TXPort::Probe(const QString &host, int timeoutMs)
{
    try {
        m_sockets->connectTo(host, m_port, timeoutMs);
    } catch (const ESocketError &) {
        return false;
    }
    // A connection that succeeds counts as an answer; nothing is sent before it is closed.
    m_sockets->close();
    return true;
}

void TXPort::Pause(int ms)
{
    // A zero or negative pause returns at once without running events.
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
