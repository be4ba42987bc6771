#include "sim/simudp.h"
#include "sim/simlog.h"

#include <QNetworkDatagram>

namespace {
constexpr qsizetype MaxDatagram = 1024;
} // namespace

TSimUdpLink::TSimUdpLink(TSimDevice *device, QObject *parent) : TSimFrontEnd(device, parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &TSimUdpLink::read);
}

bool TSimUdpLink::start(const QHostAddress &deviceAddress, quint16 devicePort, const QHostAddress &toolAddress,
                        quint16 toolPort)
{
    m_tool = toolAddress;
    m_toolPort = toolPort;
    // Shared, so that a tool listening on every address may use the same
    // port number, as long as it shares its port too.
    if (!m_socket.bind(deviceAddress, devicePort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qCWarning(lcSim) << "cannot bind" << deviceAddress << devicePort << m_socket.errorString();
        return false;
    }
    opened();
    return true;
}

void TSimUdpLink::writeToTransport(const QByteArray &bytes)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype n = qMin(MaxDatagram, bytes.size() - from);
        if (from + n < bytes.size()) {
            // Cut behind the last complete line that fits.
            const qsizetype lf = bytes.lastIndexOf('\n', from + n - 1);
            if (lf >= from)
                n = lf - from + 1;
        }
        if (m_socket.writeDatagram(bytes.constData() + from, n, m_tool, m_toolPort) >= 0)
            ++m_datagrams;
        from += n;
    }
}

void TSimUdpLink::read()
{
    // Datagrams left unread while the device's output is full wait in the
    // socket buffer, which drops what no longer fits, as UDP does.
    while (m_socket.hasPendingDatagrams() && acceptsInput()) {
        const QNetworkDatagram d = m_socket.receiveDatagram();
        deliver(d.data());
    }
}
