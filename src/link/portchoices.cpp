/*
 * Turns the system's serial ports into the connection choices: the ports are sorted by caption,
 * then appended after the three network choices, each port adding its name and its caption at the
 * same index.
 */
#include "link/portchoices.h"

#include <QSerialPortInfo>
#include <algorithm>

QString SerialPortCaption(const TSerialPortEntry &port)
{
    if (port.description.isEmpty())
        return port.portName;
    return port.description + QStringLiteral(" (") + port.portName + QLatin1Char(')');
}

TConnectionChoices BuildConnectionChoices(QList<TSerialPortEntry> ports)
{
    // The two lists stay separate throughout, so a comma or any other text in
    // a description can never leak into the port name.
    std::stable_sort(ports.begin(), ports.end(), [](const TSerialPortEntry &a, const TSerialPortEntry &b) {
        // Captions, not names, decide the order, regardless of case; the stable sort keeps equal
        // captions in the order the system gave.
        return SerialPortCaption(a).compare(SerialPortCaption(b), Qt::CaseInsensitive) < 0;
    });
    TConnectionChoices choices;
    // These three come first in this order, matching ccUdpAll, ccUdp and ccTcp.
    choices.names = {QStringLiteral("UDP All"), QStringLiteral("UDP"), QStringLiteral("TCP")};
    choices.captions = choices.names;
    for (const TSerialPortEntry &port : std::as_const(ports)) {
        // A port without a name adds neither list, so both keep the same length.
        if (port.portName.isEmpty())
            continue;
        choices.names.append(port.portName);
        choices.captions.append(SerialPortCaption(port));
    }
    return choices;
}

QList<TSerialPortEntry> SystemSerialPorts()
{
    QList<TSerialPortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append({info.description(), info.portName()});
    return ports;
}
