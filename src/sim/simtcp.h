#pragma once
// TCP server front end: one client at a time, as a network module serves
// one NMEA connection. A new client takes the place of the one before.

#include "sim/simfrontend.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class TSimTcpServer : public TSimFrontEnd
{
    Q_OBJECT
public:
    explicit TSimTcpServer(TSimDevice *device, QObject *parent = nullptr);
    ~TSimTcpServer() override;

    // Listens on address and port (0: any free port). Returns the port, or 0
    // when it cannot listen.
    quint16 listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    bool isConnected() const override;
    int connectionsAccepted() const { return m_accepted; }
    // Hangs up on the client, as a device that drops its connection.
    void dropClient();

protected:
    qint64 transportBacklog() const override;
    void writeToTransport(const QByteArray &bytes) override;
    void readPending() override;

private:
    void accept();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    int m_accepted = 0;
};
