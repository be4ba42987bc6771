#pragma once
// The list of connection choices: three network choices, then the serial
// ports of this system. Names (what opening needs) and captions (what the
// user sees) are kept as two lists of the same length and order.

#include <QList>
#include <QString>
#include <QStringList>

struct TSerialPortEntry {
    QString description; // e.g. "FT232R USB UART"; may be empty
    QString portName;    // e.g. "ttyUSB0"
};

struct TConnectionChoices {
    QStringList names;
    QStringList captions;
};

enum ConnectionChoice { ccUdpAll = 0, ccUdp = 1, ccTcp = 2, ccFirstSerial = 3 };

// "FT232R USB UART (ttyUSB0)"; the bare port name when there is no description.
QString SerialPortCaption(const TSerialPortEntry &port);
// "UDP All", "UDP", "TCP", then the ports sorted by caption regardless of case.
TConnectionChoices BuildConnectionChoices(QList<TSerialPortEntry> ports);
// The serial ports that the system reports now.
QList<TSerialPortEntry> SystemSerialPorts();
