/*
 * Simulates the network module's configuration protocol on one UDP socket and one TCP server that
 * share a port. Datagrams go through answerDatagram, which answers discovery and applies IP
 * assignments. Each TCP connection gets its own pending buffer: serve fills it in 4 KiB reads and
 * hands it to takeMessage, which takes one complete message at a time. Every connection and the
 * UDP side share the setup and option records, the restart count, the factory-block flag and the
 * log of message codes. answerDatagram and takeMessage can also be driven directly, without
 * sockets.
 */
#include "sim/simnetmodule.h"
#include "sim/simlog.h"
#include "sim/simsettings.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <memory>

namespace {

constexpr uint8_t DiscoveryQuery = 0xF6;
constexpr uint8_t DiscoveryReply = 0xF7;
constexpr uint8_t IpAssignment = 0xFC;
constexpr uint8_t SetupQuery = 0xF8;
constexpr uint8_t SetupRecord = 0xF9;
constexpr uint8_t SetupWrite = 0xFA;
constexpr uint8_t SetupWriteRestart = 0xFD;
constexpr uint8_t SetupAck = 0xFB;
constexpr uint8_t OptionQuery = 0xE3;
constexpr uint8_t OptionRecord = 0xD3;
constexpr uint8_t OptionWrite = 0xC3;
constexpr uint8_t OptionAck = 0xB3;
constexpr uint8_t FactoryBlock = 0xC7;
constexpr uint8_t FactoryAck = 0xB7;
constexpr int DiscoveryReplySize = 30;
constexpr int IpAssignmentSize = 20;
// log() keeps only the newest 1000 codes.
constexpr int MaxLoggedCodes = 1000;

QByteArray shortMessage(uint8_t code)
{
    // Four bytes with the code at byte 3, the form every acknowledgement takes.
    QByteArray m(4, '\0');
    m[3] = char(code);
    return m;
}

// Size of a TCP message with this code; 0 for none the module knows.
int messageSize(uint8_t code)
{
    // These sizes also list the TCP codes that are accepted: a code that returns 0 makes
    // takeMessage reject the connection.
    switch (code) {
    case SetupQuery:
    case OptionQuery:
        return 4;
    case SetupWrite:
    case SetupWriteRestart:
        return TSimNetModule::SetupRecordSize;
    case OptionWrite:
    case FactoryBlock:
        return TSimNetModule::OptionRecordSize;
    default:
        return 0;
    }
}

// A locally administered MAC address made from the serial number.
QByteArray macFor(const QString &serial)
{
    // Only the low 24 bits of the serial are used, and a serial that is not a number gives 0;
    // serial 10234 (0x0027FA) gives MAC bytes 3..5 = 00 27 FA.
    const uint32_t n = serial.toUInt();
    QByteArray mac("\x02\x54\x56\x00\x00\x00", 6);
    mac[3] = char((n >> 16) & 0xFF);
    mac[4] = char((n >> 8) & 0xFF);
    mac[5] = char(n & 0xFF);
    return mac;
}

} // namespace

TSimNetModule::TSimNetModule(const TSimSettings &settings, QObject *parent)
    : QObject(parent), m_mac(macFor(settings.serialNumber)), m_setup(initialSetupRecord(QHostAddress::LocalHost)),
      m_options(OptionRecordSize, '\0')
{
    // The option record starts zeroed, with its code D3 at byte 3 and byte 120 set.
    m_options[3] = char(OptionRecord);
    m_options[120] = char(0x20);
    connect(&m_udp, &QUdpSocket::readyRead, this, &TSimNetModule::readDatagrams);
    connect(&m_tcp, &QTcpServer::newConnection, this, &TSimNetModule::accept);
}

QByteArray TSimNetModule::initialSetupRecord(const QHostAddress &address)
{
    QByteArray r(SetupRecordSize, '\0');
    r[3] = char(SetupRecord);
    const quint32 ip = address.toIPv4Address();
    for (int i = 0; i < 4; ++i)
        r[4 + i] = char((ip >> (24 - 8 * i)) & 0xFF);
    r[10] = 8; // 255.255.255.0
    r[11] = '-';
    r[20] = 'L';
    r[21] = 0x0B;
    r[22] = 0x02;
    for (int at : {24, 26}) { // local and remote port 10110, TCP
        // Ports are stored little-endian: 10110 = 0x277E gives 7E 27.
        r[at] = char(10110 & 0xFF);
        r[at + 1] = char(10110 >> 8);
    }
    r[32] = char(0xC0);
    r[36] = 0x0D;
    r[37] = 0x0A;
    r[38] = char(0xF7);
    return r;
}

quint16 TSimNetModule::start(const QHostAddress &address, quint16 port)
{
    // Each start resets the setup record to the listen address, dropping any record set earlier.
    m_setup = initialSetupRecord(address);
    // A free port must be free for both protocols; try a few.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // With port 0, TCP picks a port and UDP is bound to the same number; if UDP cannot take
        // it, TCP is closed and another port is tried, up to 20 times. A fixed port gets one
        // attempt.
        if (!m_tcp.listen(address, port)) {
            qCWarning(lcSim) << "network module cannot listen on" << address << port << m_tcp.errorString();
            return 0;
        }
        if (m_udp.bind(address, m_tcp.serverPort()))
            return m_tcp.serverPort();
        m_tcp.close();
        if (port != 0) {
            qCWarning(lcSim) << "network module cannot bind UDP" << address << port << m_udp.errorString();
            return 0;
        }
    }
    return 0;
}

void TSimNetModule::setSetupRecord(const QByteArray &record)
{
    // A short record is padded with zeros and a long one cut to 124 bytes. The code is forced to
    // F9, so a record written with FA or FD is returned as a query answer later.
    m_setup = record.left(SetupRecordSize).leftJustified(SetupRecordSize, '\0');
    m_setup[3] = char(SetupRecord);
}

QHostAddress TSimNetModule::ipAddress() const
{
    quint32 ip = 0;
    // Reads bytes 4..7 big-endian, the layout initialSetupRecord writes.
    for (int i = 0; i < 4; ++i)
        ip = ip << 8 | uint8_t(m_setup[4 + i]);
    return QHostAddress(ip);
}

void TSimNetModule::log(uint8_t code)
{
    m_codes.append(code);
    // Removing the oldest code keeps the log at MaxLoggedCodes.
    if (m_codes.size() > MaxLoggedCodes)
        m_codes.removeFirst();
}

void TSimNetModule::readDatagrams()
{
    while (m_udp.hasPendingDatagrams()) {
        const QNetworkDatagram d = m_udp.receiveDatagram();
        const QByteArray reply = answerDatagram(d.data());
        if (!reply.isEmpty())
            m_udp.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
    }
}

QByteArray TSimNetModule::answerDatagram(const QByteArray &data)
{
    // A datagram under 4 bytes has no code and is neither logged nor answered; any longer one is
    // logged even if it is then ignored.
    if (data.size() < 4)
        return {};
    const uint8_t code = uint8_t(data[3]);
    log(code);
    // Discovery must be exactly 4 bytes; a longer F6 gets no reply.
    if (code == DiscoveryQuery && data.size() == 4) {
        QByteArray reply(DiscoveryReplySize, '\0');
        reply[3] = char(DiscoveryReply);
        reply.replace(24, 6, m_mac);
        return reply;
    }
    // Bytes 14 and 15 must equal MAC bytes 4 and 5, and the IP in bytes 16..19 replaces setup
    // bytes 4..7. The restart is only counted: the sockets stay where start() put them.
    if (code == IpAssignment && data.size() == IpAssignmentSize && data.mid(4, 8) == "IP-SETUP" &&
        data[14] == m_mac[4] && data[15] == m_mac[5]) {
        m_setup.replace(4, 4, data.mid(16, 4));
        ++m_restarts;
        qCInfo(lcSim) << "network module takes the address" << ipAddress().toString();
    }
    return {};
}

void TSimNetModule::accept()
{
    while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
        // The socket deletes itself once disconnected; its lambdas go with it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A client that does not read its answers is held back by TCP: what
        // it sends meanwhile stays in this buffer and the kernel's.
        socket->setReadBufferSize(64 * 1024);
        // Messages may arrive in pieces or several at once.
        auto pending = std::make_shared<QByteArray>();
        // Both lambdas share this buffer. bytesWritten resumes the work that serve paused when
        // output reached OutputLimit.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending] { serve(socket, *pending); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, pending] { serve(socket, *pending); });
    }
}

void TSimNetModule::serve(QTcpSocket *socket, QByteArray &pending)
{
    // While 64 KiB of answers are unsent, no further messages are taken; the next bytesWritten
    // calls serve again.
    while (socket->bytesToWrite() < OutputLimit) {
        QByteArray reply;
        const StreamStep step = takeMessage(pending, reply);
        if (!reply.isEmpty()) {
            socket->write(reply);
            m_peak = qMax(m_peak, socket->bytesToWrite());
        }
        switch (step) {
        case Handled:
            break;
        case NeedMore:
            // Read a little at a time: what is not read yet holds the client back.
            if (socket->bytesAvailable() == 0)
                return;
            // Only NeedMore reads, so every message already buffered is handled before more bytes
            // are taken.
            pending += socket->read(4096);
            break;
        case Restart:
            // Dropping this object's connections first keeps serve from running again on a socket
            // that is closing.
            socket->disconnect(this);
            socket->disconnectFromHost(); // after the acknowledgement has gone out
            return;
        case Reject:
            socket->disconnect(this);
            // abort() drops any unsent answer and closes at once.
            socket->abort();
            return;
        }
    }
}

TSimNetModule::StreamStep TSimNetModule::takeMessage(QByteArray &pending, QByteArray &reply)
{
    if (pending.size() < 4)
        return NeedMore;
    const uint8_t code = uint8_t(pending.at(3));
    const int size = messageSize(code);
    // An unknown code gives no size, so message boundaries are lost and everything buffered is
    // discarded.
    if (size == 0) {
        log(code);
        pending.clear();
        return Reject;
    }
    // An incomplete message is not logged yet; it is logged once it is complete. Example: a
    // 130-byte C3 message followed by 4 bytes of F8 takes the 130 bytes and leaves the 4 for the
    // next call.
    if (pending.size() < size)
        return NeedMore;
    const QByteArray m = pending.left(size);
    pending.remove(0, size);
    log(code);
    switch (code) {
    case SetupQuery:
        reply += m_setup;
        return Handled;
    case SetupWrite:
    case SetupWriteRestart:
        setSetupRecord(m);
        reply += shortMessage(SetupAck);
        if (code == SetupWriteRestart) {
            ++m_restarts;
            qCInfo(lcSim) << "network module restarts with address" << ipAddress().toString();
            return Restart;
        }
        return Handled;
    case OptionQuery:
        reply += m_options;
        return Handled;
    case OptionWrite:
        // The written record is kept with its code changed to D3 and byte 1 zeroed, so a later E3
        // query returns it in record form.
        m_options = m;
        m_options[3] = char(OptionRecord);
        m_options[1] = 0;
        reply += shortMessage(OptionAck);
        return Handled;
    case FactoryBlock:
        // Only the flag is set; the option record is left as it was.
        m_factoryBlock = true;
        reply += shortMessage(FactoryAck);
        return Handled;
    default:
        return Reject; // messageSize() knows no other code
    }
}
