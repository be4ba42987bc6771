#include "link/rxworker.h"
#include "link/linklog.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <utility>

#if defined(Q_OS_UNIX)
#include "link/workqueue.h"
#include <sys/socket.h>
#endif

namespace {

constexpr qsizetype ReadChunk = 64 * 1024;
// The port's own buffer stays small, so that a paused reader leaves the data
// in the kernel, where flow control holds the sender back.
constexpr qint64 PortBufferBytes = 64 * 1024;
// UDP lines waiting for room in RxQueue; beyond this, datagrams are dropped.
constexpr qsizetype MaxPendingDatagramLines = 4096;
// Hosts whose partial lines are kept at once; a busy network beyond this
// loses the oldest partial line, not memory.
constexpr size_t MaxPartialSenders = 64;

} // namespace

TRxWorker::TRxWorker(TRxSink *sink, const TLinkSettings &settings, quint64 generation)
    : m_sink(sink), m_settings(settings), m_generation(generation)
{
#if defined(Q_OS_UNIX)
    m_queue = std::make_unique<TWorkQueue>();
#endif
}

TRxWorker::~TRxWorker() = default;

void TRxWorker::call(const std::function<void()> &f)
{
#if defined(Q_OS_UNIX)
    if (m_queue->isValid()) {
        m_queue->call(f);
        return;
    }
#endif
    QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

void TRxWorker::post(std::function<void()> f)
{
#if defined(Q_OS_UNIX)
    if (m_queue->isValid()) {
        m_queue->post(std::move(f));
        return;
    }
#endif
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void TRxWorker::open(std::function<void(const QString &)> done)
{
    m_opened = std::move(done);
    m_buffer.resize(size_t(ReadChunk));
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(DeliveryRetryMs);
    connect(m_retry, &QTimer::timeout, this, &TRxWorker::deliver);
#if defined(Q_OS_UNIX)
    // Until our own loop takes over (and for UDP throughout), Qt's loop
    // runs the owner's closures.
    if (m_queue->isValid()) {
        m_queueNotifier = new QSocketNotifier(m_queue->fd(), QSocketNotifier::Read, this);
        connect(m_queueNotifier, &QSocketNotifier::activated, this,
                [this] { m_queue->runQueued(); });
    }
#endif

    QString error;
    switch (m_settings.kind) {
    case lkSerial: error = openSerial(); break;
    case lkUdp: error = openUdp(); break;
    case lkTcp: openTcp(); return;
    default: error = QStringLiteral("Unknown link kind"); break;
    }
    std::exchange(m_opened, {})(error);
#if defined(Q_OS_UNIX)
    // Entered at once: one more turn of Qt's loop would let the port's own
    // notifier read bytes into its buffer, where our loop never looks.
    if (m_fd >= 0)
        runLoop();
#endif
}

QString TRxWorker::openSerial()
{
    m_serial = new QSerialPort(this);
    m_serial->setPortName(m_settings.portName);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        const QString error = m_serial->errorString();
        delete m_serial;
        m_serial = nullptr;
        return error;
    }
    m_serial->setBaudRate(m_settings.baudRate);
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setStopBits(QSerialPort::OneStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    // Some ports (USB bridges without modem lines, ptys) refuse these; the
    // link works without them, so a refusal is not an open failure.
    m_serial->setDataTerminalReady(false);
    m_serial->setRequestToSend(false);
    m_serial->clearError();
    m_serial->setReadBufferSize(PortBufferBytes);
#if defined(Q_OS_UNIX)
    if (ownLoopPossible()) {
        m_fd = int(m_serial->handle());
        return {};
    }
#endif

    connect(m_serial, &QSerialPort::readyRead, this, &TRxWorker::readStream);
    connect(m_serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
            return;
        // The port's own text is often a stale errno by now.
        m_lastError = QStringLiteral("The serial port is no longer available");
        lose(m_lastError);
        // Closing from inside the port's own notification is not safe; a
        // vanished device would otherwise keep reporting the error.
        QMetaObject::invokeMethod(this, [this] { if (m_serial) m_serial->close(); }, Qt::QueuedConnection);
    });
    return {};
}

void TRxWorker::openTcp()
{
    m_tcp = new QTcpSocket(this);
    m_tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this,
            [this] { tcpConnectEnded(QStringLiteral("Socket operation timed out")); });
    connect(m_tcp, &QTcpSocket::connected, this, [this] { tcpConnectEnded({}); });
    connect(m_tcp, &QTcpSocket::errorOccurred, this, [this] {
        if (m_tcp->state() != QAbstractSocket::ConnectedState)
            tcpConnectEnded(m_tcp->errorString());
    });
    m_connectTimer->start(m_settings.connectTimeoutMs);
    m_tcp->connectToHost(m_settings.host, m_settings.port);
}

void TRxWorker::tcpConnectEnded(const QString &error)
{
    if (!m_opened)
        return;
    m_connectTimer->stop();
    m_tcp->disconnect(this);
    if (!error.isEmpty()) {
        m_tcp->abort();
        m_tcp->deleteLater();
        m_tcp = nullptr;
        std::exchange(m_opened, {})(error);
        return;
    }
#if defined(Q_OS_UNIX)
    if (takeOverTcp())
        return;
#endif
    m_tcp->setReadBufferSize(PortBufferBytes);
    connect(m_tcp, &QTcpSocket::readyRead, this, &TRxWorker::readStream);
    connect(m_tcp, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        m_lastError = m_tcp->errorString();
    });
    connect(m_tcp, &QTcpSocket::disconnected, this, [this] {
        readStream(); // whatever came before the peer left still counts
        if (m_lastError.isEmpty())
            m_lastError = m_tcp->errorString();
        lose(m_lastError);
    });
    std::exchange(m_opened, {})(QString());
    // Bytes that came with the connection.
    if (m_tcp->bytesAvailable() > 0)
        readStream();
}

QString TRxWorker::openUdp()
{
    if (!m_settings.host.isEmpty())
        m_peers = QHostInfo::fromName(m_settings.host).addresses();
    m_udp = new QUdpSocket(this);
    // Shared, so that a device on another loopback address (a simulator on
    // this machine) can use the same port number, as a real device does on
    // its own host. A program that holds the port exclusively still makes
    // this fail.
    if (!m_udp->bind(QHostAddress::Any, m_settings.port,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        const QString error = m_udp->errorString();
        delete m_udp;
        m_udp = nullptr;
        return error;
    }
#if defined(Q_OS_UNIX)
    // The socket layer enables broadcast by default. A broadcast address typed
    // as the multiplexer's address must fail rather than reach every host.
    const int off = 0;
    ::setsockopt(int(m_udp->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &off, sizeof off);
#endif
    connect(m_udp, &QUdpSocket::readyRead, this, &TRxWorker::readDatagrams);
    return {};
}

void TRxWorker::shutdown()
{
    m_opened = {}; // a connect still under way is dropped
    if (m_connectTimer)
        m_connectTimer->stop();
    m_retry->stop();
#if defined(Q_OS_UNIX)
    closePort();
    m_queue->close();
#endif
    if (m_serial) {
        m_serial->disconnect(this);
        m_serial->close();
    }
    if (m_tcp) {
        m_tcp->disconnect(this);
        m_tcp->flush();
        m_tcp->abort();
    }
    if (m_udp) {
        m_udp->disconnect(this);
        m_udp->close();
    }
    delete m_serial;
    delete m_tcp;
    delete m_udp;
    m_serial = nullptr;
    m_tcp = nullptr;
    m_udp = nullptr;
    m_sink = nullptr;
}

void TRxWorker::setFrameMode(bool on)
{
    m_frameMode = on;
#if defined(Q_OS_UNIX)
    if (on) stopBatching();
#endif
    m_assembler.reset();
    m_senderLines.clear();
    if (m_sink)
        m_sink->resetFrame();
}

void TRxWorker::readStream()
{
    QIODevice *device = m_serial ? static_cast<QIODevice *>(m_serial) : m_tcp;
    if (!device || !device->isOpen())
        return;
    // Lines that found no room yet: the port is left alone until they are
    // delivered (deliver() comes back here).
    while (m_pending.isEmpty()) {
        const qint64 n = device->read(m_buffer.data(), ReadChunk);
        if (n <= 0)
            return;
        consume(m_buffer.data(), n);
        deliver();
    }
    m_stalled = true;
}

void TRxWorker::readDatagrams()
{
    quint64 dropped = 0;
    while (m_udp && m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        if (!datagram.isValid())
            break;
        if (m_settings.udpFilter && !fromPeer(datagram.senderAddress()))
            continue;
        if (m_pending.size() >= MaxPendingDatagramLines) {
            deliver();
            if (m_pending.size() >= MaxPendingDatagramLines) {
                // A datagram cannot be held back: drop it, and the line it
                // may have continued, rather than let memory grow.
                ++dropped;
                assemblerFor(datagram.senderAddress()).reset();
                dropEndedLines();
                continue;
            }
        }
        const QByteArray data = datagram.data();
        if (m_frameMode || !m_sink) {
            consume(data.constData(), data.size());
            continue;
        }
        assemblerFor(datagram.senderAddress()).feed(data, m_pending);
        dropEndedLines();
    }
    deliver();
    if (dropped && m_sink)
        m_sink->datagramsDropped(dropped);
}

bool TRxWorker::fromPeer(const QHostAddress &sender) const
{
    // The socket listens on both address families, so an IPv4 sender may be
    // reported in its IPv6-mapped form.
    for (const QHostAddress &peer : m_peers) {
        if (peer.isEqual(sender, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

TLineAssembler &TRxWorker::assemblerFor(const QHostAddress &sender)
{
    for (TSenderLine &s : m_senderLines) {
        if (s.address == sender)
            return s.assembler;
    }
    if (m_senderLines.size() >= MaxPartialSenders)
        m_senderLines.erase(m_senderLines.begin());
    m_senderLines.push_back({sender, {}});
    return m_senderLines.back().assembler;
}

void TRxWorker::dropEndedLines()
{
    // A sender whose datagrams end with their lines needs no room here.
    std::erase_if(m_senderLines, [](const TSenderLine &s) { return !s.assembler.inLine(); });
}

void TRxWorker::consume(const char *data, qsizetype size)
{
    if (!m_sink)
        return;
    if (m_frameMode)
        m_sink->feedFrameBytes(data, size);
    else
        m_assembler.feed(data, size, m_pending);
}

bool TRxWorker::offerPending()
{
    return m_pending.isEmpty() || !m_sink || m_sink->offerLines(m_pending);
}

void TRxWorker::deliver()
{
    if (m_pending.isEmpty() || !m_sink)
        return;
    const bool all = offerPending();
#if defined(Q_OS_UNIX)
    if (m_looping)
        return; // our loop retries on its own time-out and reads on by itself
#endif
    if (!all) {
        if (!m_retry->isActive())
            m_retry->start();
        return;
    }
    // A stream port paused while lines waited; what it holds now is read
    // on without waiting for more bytes to arrive.
    if (m_stalled) {
        m_stalled = false;
        QMetaObject::invokeMethod(this, &TRxWorker::readStream, Qt::QueuedConnection);
    }
}

void TRxWorker::lose(const QString &reason)
{
    if (m_lost || !m_sink)
        return;
    m_lost = true;
    qCInfo(lcLink) << "receiving ended:" << reason;
    m_sink->receivingEnded(m_generation, reason);
}

TWriteResult TRxWorker::write(const QByteArray &bytes)
{
#if defined(Q_OS_UNIX)
    if (m_fd >= 0)
        return writePort(bytes);
#endif
    if (m_serial)
        return writeSerial(bytes);
    if (m_tcp)
        return writeTcp(bytes);
    if (m_udp)
        return writeUdp(bytes);
    return failed(QStringLiteral("Not connected"));
}

TWriteResult TRxWorker::writeSerial(const QByteArray &bytes)
{
    if (!m_serial->isOpen())
        return failed(m_lastError.isEmpty() ? QStringLiteral("Port is closed") : m_lastError);
    if (m_serial->write(bytes) != bytes.size())
        return failed(m_serial->errorString());
    m_serial->flush();
    if (m_serial->bytesToWrite() > 0 && !m_serial->waitForBytesWritten(WriteTimeoutMs))
        return failed(m_serial->errorString());
    return {true, {}};
}

TWriteResult TRxWorker::writeTcp(const QByteArray &bytes)
{
    auto lostText = [this] { return m_lastError.isEmpty() ? m_tcp->errorString() : m_lastError; };
    if (m_tcp->state() != QAbstractSocket::ConnectedState)
        return failed(lostText());
    if (m_tcp->write(bytes) != bytes.size())
        return failed(m_tcp->errorString());
    m_tcp->flush();
    if (m_tcp->state() != QAbstractSocket::ConnectedState)
        return failed(lostText());
    return {true, {}};
}

TWriteResult TRxWorker::writeUdp(const QByteArray &bytes)
{
    if (m_peers.isEmpty())
        return failed(QStringLiteral("Host not found"));
    if (m_udp->writeDatagram(bytes, m_peers.first(), m_settings.port) != bytes.size())
        return failed(m_udp->errorString());
    return {true, {}};
}
