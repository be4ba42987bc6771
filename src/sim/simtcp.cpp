#include "sim/simtcp.h"
#include "sim/simdevice.h"
#include "sim/simlog.h"

TSimTcpServer::TSimTcpServer(TSimDevice *device, QObject *parent) : TSimFrontEnd(device, parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TSimTcpServer::accept);
    connect(device, &TSimDevice::dropConnection, this, &TSimTcpServer::dropClient, Qt::QueuedConnection);
}

TSimTcpServer::~TSimTcpServer()
{
    // The server deletes its sockets; they must not call back into a
    // front end that is going away.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
    m_server.close();
}

quint16 TSimTcpServer::listen(quint16 port, const QHostAddress &address)
{
    if (!m_server.listen(address, port)) {
        qCWarning(lcSim) << "cannot listen on" << address << port << m_server.errorString();
        return 0;
    }
    return m_server.serverPort();
}

bool TSimTcpServer::isConnected() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

qint64 TSimTcpServer::transportBacklog() const
{
    return m_client ? m_client->bytesToWrite() : 0;
}

void TSimTcpServer::writeToTransport(const QByteArray &bytes)
{
    if (m_client)
        m_client->write(bytes);
}

void TSimTcpServer::readPending()
{
    if (m_client && m_client->bytesAvailable() > 0 && acceptsInput())
        deliver(m_client->readAll());
}

void TSimTcpServer::dropClient()
{
    if (!m_client)
        return;
    QTcpSocket *client = m_client;
    m_client = nullptr;
    client->disconnect(this);
    client->flush(); // what was answered before the drop still goes out
    client->abort();
    client->deleteLater();
    closed();
}

void TSimTcpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_client) {
            qCInfo(lcSim) << "a new client replaces the connected one";
            dropClient();
        }
        ++m_accepted;
        m_client = socket;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A client that sends faster than the device reads, or does not
        // read its answers, is held back by TCP itself instead of filling
        // memory here: unread bytes stay in this buffer and the kernel's.
        socket->setReadBufferSize(64 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket == m_client && acceptsInput())
                deliver(socket->readAll());
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (socket == m_client)
                written();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            socket->deleteLater();
            if (socket == m_client) {
                m_client = nullptr;
                closed();
            }
        });
        qCInfo(lcSim) << "TCP client connected from" << socket->peerAddress().toString() << socket->peerPort();
        opened();
    }
}
