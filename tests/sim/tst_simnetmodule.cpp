// The Ethernet model's network module, byte for byte, on a loopback port.

#include "sim/simhost.h"

#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

// Runs the simulated network module of the Ethernet model and exchanges its messages over loopback
// UDP and TCP.
class TestSimNetModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test gets a new host and network module, so state such as the address and restarts does
    // not carry over.
    void init();
    void cleanup();
    void discovery();
    void ipAssignment_data();
    void ipAssignment();
    void setupRecordReadAndWrite();
    void restartAfterAddressChange();
    void factoryReset();
    void unknownMessageClosesTheConnection();

private:
    TSimHost *m_sim = nullptr;
    quint16 m_port = 0;
};

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// The record a module with address 127.0.0.1 reports: TCP on port 10110.
QByteArray initialRecord()
{
    // The hex covers the record's start; zeros pad it to SetupRecordSize.
    return hex("000000f9" "7f000001" "0000" "08" "2d" "00000000" "00000000" "4c0b0200" "7e277e27" "00000000"
               "c0000000" "0d0af700")
        .leftJustified(TSimNetModule::SetupRecordSize, '\0');
}

// Reads at most replySize bytes and stops after 3 s with nothing new, so a short reply shows as a
// mismatch.
QByteArray exchange(QTcpSocket &s, const QByteArray &message, qsizetype replySize)
{
    s.write(message);
    QByteArray reply;
    while (reply.size() < replySize && (s.bytesAvailable() || s.waitForReadyRead(3000)))
        reply += s.read(replySize - reply.size());
    return reply;
}

} // namespace

void TestSimNetModule::init()
{
    m_sim = new TSimHost([] {
        TSimSettings s;
        s.model = TSimModel::Ethernet;
        return s;
    }());
    // UDP and TCP messages both go to this one port number.
    m_port = m_sim->startNetModule();
    QVERIFY(m_port != 0);
}

void TestSimNetModule::cleanup()
{
    delete m_sim;
    m_sim = nullptr;
}

void TestSimNetModule::discovery()
{
    QUdpSocket tool;
    QVERIFY(tool.bind(QHostAddress::LocalHost, 0));
    tool.writeDatagram(hex("000000f6"), QHostAddress::LocalHost, m_port);
    QVERIFY(tool.waitForReadyRead(3000));
    QHostAddress sender;
    QByteArray reply(64, '\0');
    reply.resize(tool.readDatagram(reply.data(), reply.size(), &sender));
    // The reply's last six bytes are the identifier that the "own MAC" row below must match.
    QCOMPARE(reply, hex("000000f7") + QByteArray(20, '\0') + hex("0254560027fa"));
    QCOMPARE(sender, QHostAddress(QHostAddress::LocalHost));
}

void TestSimNetModule::ipAssignment_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("address");
    QTest::newRow("own MAC") << hex("000000fc") + "IP-SETUP" + hex("000027fac0a80128") << "192.168.1.40";
    QTest::newRow("no address") << hex("000000fc") + "IP-SETUP" + hex("000027fa00000000") << "0.0.0.0";
    // The identifier differs from the module's own, so the message is ignored and the address
    // stays 127.0.0.1.
    QTest::newRow("another MAC") << hex("000000fc") + "IP-SETUP" + hex("000027fbc0a80128") << "127.0.0.1";
}

void TestSimNetModule::ipAssignment()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, address);
    QUdpSocket tool;
    tool.writeDatagram(message, QHostAddress::LocalHost, m_port);
    // The datagram is handled on the module's thread, so QTRY waits until it has been logged.
    QTRY_COMPARE(m_sim->runNetModule([](TSimNetModule &m) { return m.messageCodes().size(); }), 1);
    QCOMPARE(m_sim->runNetModule([](TSimNetModule &m) { return m.ipAddress(); }), QHostAddress(address));
    QVERIFY(!tool.waitForReadyRead(50)); // no answer
}

void TestSimNetModule::setupRecordReadAndWrite()
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(s.waitForConnected(3000));
    QCOMPARE(exchange(s, hex("000000f8"), TSimNetModule::SetupRecordSize), initialRecord());

    // UDP broadcast on port 2000, written in two pieces.
    QByteArray record = initialRecord();
    // Byte 3 holds the message code, as the logged codes checked in factoryReset show; FA writes
    // the record.
    record[3] = char(0xFA);
    record.replace(24, 4, hex("d007d007"));
    record.replace(28, 4, hex("ffffffff"));
    record.replace(32, 2, hex("cc01"));
    record[39] = '0';
    // Sending the record in two writes checks that the module puts a record split across reads
    // back together.
    s.write(record.left(50));
    QVERIFY(s.waitForBytesWritten(3000));
    QCOMPARE(exchange(s, record.mid(50), 4), hex("000000fb"));

    QByteArray expected = record;
    // The record reads back as written, except that byte 3 holds the read reply's code F9.
    expected[3] = char(0xF9);
    QCOMPARE(exchange(s, hex("000000f8"), TSimNetModule::SetupRecordSize), expected);
    // The address did not change, so the module does not restart.
    QCOMPARE(m_sim->runNetModule([](TSimNetModule &m) { return m.restarts(); }), 0);
}

void TestSimNetModule::restartAfterAddressChange()
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(s.waitForConnected(3000));
    QByteArray record = initialRecord();
    record[3] = char(0xFD);
    // A new address in bytes 4 to 7 makes the module restart and drop the TCP connection.
    record.replace(4, 4, hex("0a000005"));
    QCOMPARE(exchange(s, record, 4), hex("000000fb"));
    QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000));
    QCOMPARE(m_sim->runNetModule([](TSimNetModule &m) { return m.ipAddress(); }), QHostAddress("10.0.0.5"));
    QCOMPARE(m_sim->runNetModule([](TSimNetModule &m) { return m.restarts(); }), 1);
}

void TestSimNetModule::factoryReset()
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(s.waitForConnected(3000));
    QByteArray options = exchange(s, hex("000000e3"), TSimNetModule::OptionRecordSize);
    QCOMPARE(options.size(), TSimNetModule::OptionRecordSize);
    // The option record comes back with code D3 in byte 3.
    QCOMPARE(uint8_t(options[3]), uint8_t(0xD3));
    options[1] = 1;
    options[3] = char(0xC3);
    options[120] = char((uint8_t(options[120]) & ~0x20) | 0x80);
    QCOMPARE(exchange(s, options, 4), hex("000000b3"));

    QByteArray block(TSimNetModule::OptionRecordSize, '\0');
    // The zero prepended makes seven bytes, 00 01 00 c7 00 06 01, so byte 3 holds the code C7.
    block.replace(0, 7, hex("01" "00" "c7" "00" "06" "01").prepend('\0'));
    QCOMPARE(exchange(s, block, 4), hex("000000b7"));

    QByteArray factory(TSimNetModule::SetupRecordSize, '\0');
    factory.replace(0, 40, hex("000000fd" "00000000" "0000" "00" "2d" "00000000" "00000000" "4c0b0200" "7e277e27"
                               "ffffffff" "cc010000" "0d0af730"));
    QCOMPARE(exchange(s, factory, 4), hex("000000fb"));

    // Collects all the state in one call on the module's thread, so the values come from one
    // moment.
    const auto [ip, option120, blockSeen, codes, setup] = m_sim->runNetModule([](TSimNetModule &m) {
        return std::tuple(m.ipAddress(), uint8_t(m.optionRecord()[120]), m.factoryBlockReceived(), m.messageCodes(),
                          m.setupRecord());
    });
    QCOMPARE(ip, QHostAddress(QStringLiteral("0.0.0.0")));
    QCOMPARE(option120, uint8_t(0x80));
    QVERIFY(blockSeen);
    // The codes are logged in the order they arrived.
    QCOMPARE(codes, (QList<uint8_t>{0xE3, 0xC3, 0xC7, 0xFD}));
    factory[3] = char(0xF9);
    QCOMPARE(setup, factory);
}

void TestSimNetModule::unknownMessageClosesTheConnection()
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(s.waitForConnected(3000));
    // 0x42 is not a code the module knows, and it closes the connection.
    s.write(hex("00000042"));
    QVERIFY(s.waitForDisconnected(3000));
}

QTEST_GUILESS_MAIN(TestSimNetModule)
#include "tst_simnetmodule.moc"
