#pragma once
// A multiplexer that answers as the test writes it, on a thread of its own:
// the version request with one line, the configuration query with a list of
// lines, optionally repeated for ever, and lines of traffic after the dump.
// Lines are sent with their checksum unless they carry a "*" of their own.
// For what the simulated device would never send.

#include "nmea/sentence.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

struct TDeviceScript {
    QByteArray version = "$PKLVVER,3.10.1,Trevalo-3,10234,A011";
    QList<QByteArray> dump;      // answers "$PKLVCFQ"
    int repeatDumpMs = 0;        // > 0: the dump again every so often, for ever
    QList<QByteArray> traffic;   // after the dump
};

class TScriptedDevice
{
public:
    explicit TScriptedDevice(TDeviceScript script) : m_script(std::move(script))
    {
        std::promise<quint16> ready;
        std::future<quint16> port = ready.get_future();
        m_thread = std::thread([this, ready = std::move(ready)]() mutable { serve(ready); });
        m_port = port.get();
    }
    ~TScriptedDevice()
    {
        m_quit = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }
    // Lines received, without their line end.
    int receivedCount() const { return m_received; }

private:
    static QByteArray framed(const QByteArray &line)
    {
        return line.contains('*') ? line + "\r\n" : FrameSentence(line);
    }

    void send(QTcpSocket &client, const QList<QByteArray> &lines)
    {
        QByteArray bytes;
        for (const QByteArray &line : lines)
            bytes += framed(line);
        client.write(bytes);
        client.flush();
    }

    void serve(std::promise<quint16> &ready)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        ready.set_value(server.serverPort());
        while (!m_quit && !server.waitForNewConnection(50)) {
        }
        std::unique_ptr<QTcpSocket> client(server.nextPendingConnection());
        QByteArray pending;
        bool dumping = false;
        while (client && !m_quit && client->state() == QAbstractSocket::ConnectedState) {
            if (dumping && m_script.repeatDumpMs > 0) {
                send(*client, m_script.dump);
                client->waitForBytesWritten(m_script.repeatDumpMs);
            }
            if (!client->waitForReadyRead(dumping && m_script.repeatDumpMs > 0 ? m_script.repeatDumpMs : 50))
                continue;
            pending += client->readAll();
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
                ++m_received;
                if (pending.startsWith("$PKLVVER")) {
                    send(*client, {m_script.version});
                } else if (pending.startsWith("$PKLVCFQ")) {
                    dumping = true;
                    send(*client, m_script.dump);
                    if (m_script.repeatDumpMs <= 0)
                        send(*client, m_script.traffic);
                }
            }
        }
    }

    TDeviceScript m_script;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_received{0};
    quint16 m_port = 0;
};
