#pragma once
// A bootloader to program against: byte-fed, it answers each command frame
// as a healthy multiplexer would (0xC0, and the CRC of the pages it received
// for the CRC command) unless a fault says otherwise. BootPeer runs one (or
// another BootResponder) on its own thread behind a loopback TCP server or the
// master side of a pty.

#include "firmware/bootframe.h"
#include "firmware/image.h"
#include "ptypair.h"

#include <QHostAddress>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <map>
#include <optional>

// The multiplexer's side of the link: bytes in, the bytes it answers out.
class BootResponder
{
public:
    virtual ~BootResponder() = default;
    virtual QByteArray feed(const char *data, qsizetype size) = 0;
    // The multiplexer goes away once this says so: the peer hangs up.
    virtual bool hangUp() const { return false; }
};

class FakeBootloader : public BootResponder
{
public:
    // A command (and for page commands, a page) that does not get the normal
    // answer: no answer at all, or these frame data instead.
    struct Fault {
        int command = 0;
        int page = 0;
        std::optional<QByteArray> reply; // nullopt: stays silent
        bool hangUp = false;              // instead of answering, the link goes away
    };

    std::optional<Fault> fault;
    uint8_t crcMarker = 0x05;

    // What arrived, in order. The start frame counts as command 0xF0.
    QList<int> commands;
    QList<int> pageNumbers;
    QByteArray cryptParams;
    std::map<int, QByteArray> pages;

    bool hangUp() const override { return m_hungUp; }

    // Bytes in, the encoded answers out.
    QByteArray feed(const char *data, qsizetype size) override
    {
        QByteArray out;
        for (qsizetype i = 0; i < size; ++i) {
            if (!m_parser.feed(uint8_t(data[i])))
                continue;
            const QByteArray frame = m_parser.frame().bytes();
            m_parser.reset();
            if (const std::optional<QByteArray> reply = answer(frame))
                out += EncodeBootFrame(*reply);
        }
        return out;
    }

    uint32_t receivedCrc() const
    {
        uint32_t crc = 0;
        for (const auto &[number, data] : pages)
            crc = Crc32(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()), crc);
        return crc;
    }

private:
    std::optional<QByteArray> answer(const QByteArray &frame)
    {
        const int code = uint8_t(frame.at(0));
        commands.append(code);
        int page = -1;
        if (code == 0xF0)
            return std::nullopt;
        if (code == bcEncryption && frame.size() == 18)
            cryptParams = frame.mid(2);
        if (code == bcProgramPage && frame.size() == 515) {
            page = uint8_t(frame.at(1)) | uint8_t(frame.at(2)) << 8;
            pageNumbers.append(page);
            pages[page] = frame.mid(3);
        }
        if (fault && fault->command == code && (code != bcProgramPage || fault->page == page)) {
            m_hungUp = fault->hangUp;
            return fault->reply;
        }
        if (code == bcCalculateCrc) {
            const uint32_t crc = receivedCrc();
            QByteArray reply(1, char(crcMarker));
            for (int i = 0; i < 4; ++i)
                reply += char((crc >> (8 * i)) & 0xFF);
            return reply;
        }
        return QByteArray(1, char(BootAck));
    }

    TBootFrameParser m_parser;
    bool m_hungUp = false;
};

class BootPeer : public QThread
{
public:
    enum Transport { Tcp, Pty };

    // The responder belongs to the peer's thread until stop() returns.
    BootPeer(Transport transport, BootResponder *fake) : m_transport(transport), m_fake(fake)
    {
        start();
        m_ready.acquire();
    }
    ~BootPeer() override { stop(); }

    // What the link opens: "127.0.0.1:<port>" or the pty slave path.
    QString address() const
    {
        return m_transport == Tcp ? QStringLiteral("127.0.0.1:%1").arg(m_port) : m_pty.slavePath();
    }

    // Raw bytes from the multiplexer's side, in order with the answers.
    void send(const QByteArray &bytes)
    {
        QMetaObject::invokeMethod(m_context, [this, bytes] {
            // The link may have connected before this thread saw it.
            if (m_transport == Tcp && !m_socket)
                m_server->waitForNewConnection(5000);
            put(bytes);
        });
    }

    void stop()
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        QObject context;
        m_context = &context;
        QTcpServer server;
        m_server = &server;
        std::unique_ptr<QSocketNotifier> notifier;
        if (m_transport == Tcp) {
            server.listen(QHostAddress::LocalHost, 0);
            m_port = server.serverPort();
            QObject::connect(&server, &QTcpServer::newConnection, &context, [this, &server] {
                delete m_socket;
                m_socket = server.nextPendingConnection();
                QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [this] {
                    const QByteArray in = m_socket->readAll();
                    put(m_fake->feed(in.constData(), in.size()));
                    if (m_fake->hangUp())
                        m_socket->abort();
                });
            });
        } else {
            notifier = std::make_unique<QSocketNotifier>(m_pty.master(), QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &context, [this, &notifier] {
                char buf[4096];
                ssize_t n;
                while (m_pty.master() >= 0 && (n = ::read(m_pty.master(), buf, sizeof buf)) > 0) {
                    put(m_fake->feed(buf, n));
                    if (m_fake->hangUp()) {
                        notifier->setEnabled(false);
                        m_pty.closeAll();
                    }
                }
            });
        }
        m_ready.release();
        exec();
        delete m_socket;
        m_socket = nullptr;
    }

private:
    void put(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        if (m_transport == Pty) {
            writeAllFd(m_pty.master(), bytes.constData(), bytes.size());
        } else if (m_socket) {
            m_socket->write(bytes);
            m_socket->flush();
        }
    }

    const Transport m_transport;
    BootResponder *const m_fake;
    PtyPair m_pty;
    QSemaphore m_ready;
    QObject *m_context = nullptr;
    QTcpServer *m_server = nullptr;
    QTcpSocket *m_socket = nullptr;
    quint16 m_port = 0;
};
