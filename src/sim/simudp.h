#pragma once
// UDP front end: the device sits at its own address and port (for example
// 127.0.0.2:10110) and sends its datagrams to the tool's listener (for
// example 127.0.0.1:10110), as a device and the tool do on two hosts. It
// takes commands from any sender. Datagrams carry whole lines where they
// can, at most 1024 bytes each. Over UDP there is no connection to drop, so
// the fault "dropped connection" does nothing here.
// On one host the same port number works when the tool listens on one
// address (127.0.0.1), or on every address with its port shared
// (SO_REUSEADDR); a listener on every address that does not share its port
// leaves the device no way to bind that port number.

#include "sim/simfrontend.h"

#include <QHostAddress>
#include <QUdpSocket>

class TSimUdpLink : public TSimFrontEnd
{
    Q_OBJECT
public:
    explicit TSimUdpLink(TSimDevice *device, QObject *parent = nullptr);

    // Binds deviceAddress:devicePort (0: a free port) and sends to
    // toolAddress:toolPort. False when the address cannot be bound.
    bool start(const QHostAddress &deviceAddress, quint16 devicePort, const QHostAddress &toolAddress,
               quint16 toolPort);
    quint16 localPort() const { return m_socket.localPort(); }
    QHostAddress localAddress() const { return m_socket.localAddress(); }
    bool isConnected() const override { return m_socket.state() == QAbstractSocket::BoundState; }
    qint64 datagramsSent() const { return m_datagrams; }

protected:
    qint64 transportBacklog() const override { return 0; }
    void writeToTransport(const QByteArray &bytes) override;
    void readPending() override { read(); }

private:
    void read();

    QUdpSocket m_socket;
    QHostAddress m_tool;
    quint16 m_toolPort = 0;
    qint64 m_datagrams = 0;
};
