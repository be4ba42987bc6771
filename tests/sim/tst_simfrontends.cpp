// The simulator's transports, driven the way the tool's link drives them:
// blocking socket and terminal calls on this thread, the device on its own.

#include "sim/simhost.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Starts TSimHost transports and talks to them with blocking Qt socket calls or raw file
// descriptors.
class TestSimFrontEnds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tcpExchange();
    void tcpNewClientReplacesOld();
    void tcpDropAfterSentences();
    void tcpPacedOutputArrivesWhole();
    void pacedTrafficLeavesRoomForAnswers();
    void udpBetweenTwoLoopbackAddresses_data();
    void udpBetweenTwoLoopbackAddresses();
    void ptyExchange();
    void ptyDropRemovesThePort();
};

namespace {

// The device's answer to $PKLVVER under default settings, CR LF included.
const QByteArray Version = "$PKLVVER,3.10.1,Trevalo-3,10234,A011*4F\r\n";

// Reads until size bytes have come or 3 s pass with nothing new; the caller's comparison catches
// both short and overlong results.
QByteArray readUntil(QTcpSocket &s, qsizetype size)
{
    QByteArray data;
    while (data.size() < size && (s.bytesAvailable() || s.waitForReadyRead(3000)))
        data += s.readAll();
    return data;
}

// Polls with a 3 s timeout and stops on a timeout, end of file or read error, returning what it
// has so far.
QByteArray readFd(int fd, qsizetype size)
{
    QByteArray data;
    char buffer[1024];
    while (data.size() < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    return data;
}

} // namespace

void TestSimFrontEnds::tcpExchange()
{
    TSimHost sim;
    const quint16 port = sim.listenTcp();
    QVERIFY(port != 0);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(s.waitForConnected(3000));
    // The tool's TCP link puts an empty line behind every sentence.
    s.write("$PKLVVER*40\r\n\r\n");
    QCOMPARE(readUntil(s, Version.size()), Version);
    // The empty line after the sentence is not logged as a sentence and raises no checksum error.
    QCOMPARE(sim.receivedSentences(), QList<QByteArray>{"$PKLVVER*40"});
    QCOMPARE(sim.checksumErrors(), 0);
}

void TestSimFrontEnds::tcpNewClientReplacesOld()
{
    TSimHost sim;
    const quint16 port = sim.listenTcp();
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(first.waitForConnected(3000));
    second.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(second.waitForConnected(3000));
    // The old client may already have been dropped before this check runs, so either state passes.
    QVERIFY(first.state() == QAbstractSocket::UnconnectedState || first.waitForDisconnected(3000));
    second.write("$PKLVVER*40\r\n");
    QCOMPARE(readUntil(second, Version.size()), Version);
}

void TestSimFrontEnds::tcpDropAfterSentences()
{
    TSimHost sim;
    TSimFaults f;
    f.dropAfterSentences = 2;
    sim.setFaults(f);
    const quint16 port = sim.listenTcp();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(s.waitForConnected(3000));
    // Both sentences count toward the drop limit of two; each is followed by the empty line the
    // tool sends.
    s.write("$PKLVCF,A*69\r\n\r\n$PKLVVER*40\r\n\r\n");
    // The second sentence is still answered, then the line goes dead.
    QCOMPARE(readUntil(s, Version.size()), Version);
    QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000));
    // A new connection is served again.
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(again.waitForConnected(3000));
    again.write("$PKLVVER*40\r\n");
    QCOMPARE(readUntil(again, Version.size()), Version);
}

void TestSimFrontEnds::tcpPacedOutputArrivesWhole()
{
    TSimHost sim;
    sim.setBaud(460800);
    const quint16 port = sim.listenTcp();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(s.waitForConnected(3000));
    s.write("$PKLVCFQ*55\r\n");
    // Waits for the first bytes of the dump; the loop then reads on until the closing $PKLVRDY
    // line.
    const QByteArray dump = readUntil(s, 10);
    QByteArray all = dump;
    while (!all.endsWith("$PKLVRDY*4E\r\n") && s.waitForReadyRead(3000))
        all += s.readAll();
    QVERIFY(all.startsWith("$PKLVCF,R,3,1*78\r\n$PKLVSP,R,0,0,0,3,0*63\r\n"));
    // The dump has 14 lines, the closing $PKLVRDY included.
    QCOMPARE(all.count("\r\n"), 14);
}

void TestSimFrontEnds::pacedTrafficLeavesRoomForAnswers()
{
    TSimHost sim;
    sim.setBaud(9600);
    const quint16 port = sim.listenTcp();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(s.waitForConnected(3000));
    // Traffic as fast as the slow line takes it must not bury the answers.
    sim.run([](TSimDevice &d) { d.startTraffic(0); });
    s.write("$PKLVVER*40\r\n");
    QByteArray all;
    while (!all.contains(Version) && s.waitForReadyRead(3000))
        all += s.readAll();
    QVERIFY(all.contains(Version));
    // Confirms that traffic really went out, so the answer had to find room among it.
    QVERIFY(sim.run([](TSimDevice &d) { return d.traffic().linesSent(); }) > 0);
}

void TestSimFrontEnds::udpBetweenTwoLoopbackAddresses_data()
{
    QTest::addColumn<bool>("everyAddress");
    QTest::newRow("tool on 127.0.0.1") << false;
    QTest::newRow("tool on every address, port shared") << true;
}

void TestSimFrontEnds::udpBetweenTwoLoopbackAddresses()
{
    QFETCH(bool, everyAddress);
    QUdpSocket tool;
    if (everyAddress)
        QVERIFY(tool.bind(QHostAddress::Any, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    else
        QVERIFY(tool.bind(QHostAddress::LocalHost, 0));
    const quint16 port = tool.localPort();
    TSimHost sim;
    // Device and tool use one port number on two addresses, as on two hosts.
    QVERIFY(sim.startUdp(QHostAddress(QStringLiteral("127.0.0.2")), port, QHostAddress::LocalHost, port));
    tool.writeDatagram("$PKLVVER*40\r\n", QHostAddress(QStringLiteral("127.0.0.2")), port);
    QVERIFY(tool.waitForReadyRead(3000));
    QHostAddress sender;
    QByteArray datagram(2048, '\0');
    datagram.resize(tool.readDatagram(datagram.data(), datagram.size(), &sender));
    QCOMPARE(datagram, Version);
    // A socket bound to Any may report an IPv4-mapped IPv6 sender, so the address is converted to
    // plain IPv4 first.
    QCOMPARE(QHostAddress(sender.toIPv4Address()), QHostAddress(QStringLiteral("127.0.0.2")));
}

void TestSimFrontEnds::ptyExchange()
{
    TSimHost sim;
    const QString path = sim.openPty();
    QVERIFY(path.startsWith(QStringLiteral("/dev/")));
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    // Until the device notices the open port, nothing it says is kept; the
    // question waits in the line.
    QCOMPARE(::write(fd, "$PKLVVER*40\r\n", 13), ssize_t(13));
    QCOMPARE(readFd(fd, Version.size()), Version); // raw: no echo, no CR/LF changes
    ::close(fd);
    QCOMPARE(sim.checksumErrors(), 0);
}

void TestSimFrontEnds::ptyDropRemovesThePort()
{
    TSimHost sim;
    TSimFaults f;
    f.dropAfterSentences = 1;
    sim.setFaults(f);
    const QString path = sim.openPty();
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "$PKLVCF,A*69\r\n", 14), ssize_t(14));
    // QTRY because the port is removed by the device's thread some time after the first sentence.
    QTRY_VERIFY(!QFile::exists(path));
    ::close(fd);
}

QTEST_GUILESS_MAIN(TestSimFrontEnds)
#include "tst_simfrontends.moc"
