/*
 * Checks how connection choices are built from a serial port list, the serial speed table, and the
 * splitting of host:port text. BuildConnectionChoices and a TComm constructed from the same list
 * must both give the three network choices first, then the serial ports sorted by caption without
 * regard to case. Captions read "description (name)", and names hold the bare port name.
 * SplitAddress defaults the port to 10110 and throws EConvertError with a fixed message when the
 * port text is not an integer or lies outside 1 to 65535.
 */
#include "common/errors.h"
#include "link/address.h"
#include "link/comm.h"
#include "link/portchoices.h"

#include <QTest>

using Ports = QList<TSerialPortEntry>;

class TestPortChoices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choices_data();
    void choices();
    void linkListsNetworkChoicesFirst();
    void serialSpeeds_data();
    void serialSpeeds();
    void splitAddress_data();
    void splitAddress();
    void badPortText_data();
    void badPortText();
};

// Every choice list starts with these, and for them the caption and the name are the same string.
static const QStringList network{"UDP All", "UDP", "TCP"};

void TestPortChoices::choices_data()
{
    QTest::addColumn<Ports>("ports");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("no serial ports") << Ports{} << network << network;
    QTest::newRow("sorted by caption regardless of case")
        << Ports{{"usb serial", "ttyUSB1"}, {"FT232R USB UART", "ttyUSB0"}, {"Arduino Uno", "ttyACM0"}}
        << network + QStringList{"Arduino Uno (ttyACM0)", "FT232R USB UART (ttyUSB0)", "usb serial (ttyUSB1)"}
        << network + QStringList{"ttyACM0", "ttyUSB0", "ttyUSB1"};
    // Captions compare as plain text, so with equal descriptions '(ttyUSB1' sorts before
    // '(ttyUSB2' and ttyUSB10 comes first.
    QTest::newRow("ttyUSB10 before ttyUSB2 as text")
        << Ports{{"USB Serial", "ttyUSB2"}, {"USB Serial", "ttyUSB10"}}
        << network + QStringList{"USB Serial (ttyUSB10)", "USB Serial (ttyUSB2)"}
        << network + QStringList{"ttyUSB10", "ttyUSB2"};
    // The caption keeps the description whole rather than splitting it on commas; the name list
    // gets only the port name.
    QTest::newRow("comma in a description stays in the caption")
        << Ports{{"Bridge, rev B", "ttyUSB0"}} << network + QStringList{"Bridge, rev B (ttyUSB0)"}
        << network + QStringList{"ttyUSB0"};
    // An empty description makes the caption just the port name, with no parentheses.
    QTest::newRow("no description shows the port name") << Ports{{"", "ttyS0"}} << network + QStringList{"ttyS0"}
                                                         << network + QStringList{"ttyS0"};
}

void TestPortChoices::choices()
{
    QFETCH(Ports, ports);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, names);

    const TConnectionChoices built = BuildConnectionChoices(ports);
    QCOMPARE(built.captions, captions);
    QCOMPARE(built.names, names);

    // A TComm given an explicit port list must offer the same two lists, start closed and default
    // its port number to 10110.
    const TComm link(ports);
    QCOMPARE(link.PortCaptions, captions);
    QCOMPARE(link.PortNames, names);
    QCOMPARE(link.LinkKind, lkClosed);
    QCOMPARE(link.PortNumber, 10110);
}

void TestPortChoices::linkListsNetworkChoicesFirst()
{
    // A default-constructed TComm lists the machine's real ports, so only the first three entries
    // and the equal list lengths can be fixed.
    const TComm link; // this machine's ports, whatever they are
    QCOMPARE(link.PortNames.mid(0, 3), network);
    QCOMPARE(link.PortCaptions.mid(0, 3), network);
    QCOMPARE(link.PortNames.size(), link.PortCaptions.size());
}

void TestPortChoices::serialSpeeds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("speed");
    const int table[] = {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (int i = 0; i < 9; ++i)
        QTest::addRow("index %d", i) << i << table[i];
    // Any index outside 0 to 8 falls back to 115200, the sixth entry of the table.
    QTest::newRow("below the table") << -1 << 115200;
    QTest::newRow("above the table") << 9 << 115200;
}

void TestPortChoices::serialSpeeds()
{
    QFETCH(int, index);
    QFETCH(int, speed);
    QCOMPARE(SerialSpeed(index), speed);
}

void TestPortChoices::splitAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    // Without a colon the whole text is the host and the port is 10110, the same default TComm
    // uses.
    QTest::newRow("no port") << "192.168.1.50" << "192.168.1.50" << 10110;
    QTest::newRow("port") << "192.168.1.50:2000" << "192.168.1.50" << 2000;
    QTest::newRow("host name") << "trevalo.local:10111" << "trevalo.local" << 10111;
    QTest::newRow("highest port") << "10.0.0.1:65535" << "10.0.0.1" << 65535;
}

void TestPortChoices::splitAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    const TNetAddress split = SplitAddress(address);
    QCOMPARE(split.host, host);
    QCOMPARE(split.port, port);
}

void TestPortChoices::badPortText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");

    QTest::newRow("letters") << "192.168.1.50:abc" << "'abc' is not a valid integer value";
    QTest::newRow("empty") << "192.168.1.50:" << "'' is not a valid integer value";
    // Only the first colon splits host from port, so '20:00' reaches the integer conversion and
    // fails there.
    QTest::newRow("second colon") << "192.168.1.50:20:00" << "'20:00' is not a valid integer value";
    // Text that parses as an integer but lies outside 1 to 65535 gets a different message from
    // text that does not parse at all.
    QTest::newRow("beyond 16 bits") << "192.168.1.50:70000" << "'70000' is not a valid port number";
    QTest::newRow("zero") << "192.168.1.50:0" << "'0' is not a valid port number";
    QTest::newRow("negative") << "192.168.1.50:-1" << "'-1' is not a valid port number";
}

void TestPortChoices::badPortText()
{
    QFETCH(QString, address);
    QFETCH(QString, message);
    try {
        SplitAddress(address);
        // Reaching this line means SplitAddress returned normally instead of throwing.
        QFAIL("no conversion error");
    } catch (const EConvertError &e) {
        QCOMPARE(e.message(), message);
    }
}

QTEST_GUILESS_MAIN(TestPortChoices)
#include "tst_portchoices.moc"
