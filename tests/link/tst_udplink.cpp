/*
 * Exercises TComm's UDP link on a port that init finds free. Small QUdpSocket senders bound to
 * different loopback addresses stand in for separate hosts. The tests check the sender filter
 * given as Open's third argument and the joining of sentences cut across datagrams. They also
 * check Write's framing, errors on a busy port or an unsendable address, reopening, the refusal of
 * boot frames, and the counting of datagrams dropped while the queue is full. Reception is read by
 * polling takeLines through waitForLines.
 */
#include "common/errors.h"
#include "link/bootloader.h"
#include "link/comm.h"

#include <QTest>
#include <QThread>
#include <QUdpSocket>

using Lines = QList<QByteArray>;

class TestUdpLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void senderFilter_data();
    void senderFilter();
    void lineSplitAcrossDatagrams();
    void splitLineSurvivesAnotherSender();
    void writeSendsOneFramedDatagram();
    void broadcastAddressFailsToSend();
    void portInUseRaisesSocketError();
    void reopensAtOnce();
    void bootFramesNeedSerialOrTcp();
    void fullQueueDropsAndCounts();

private:
    QString address(const char *host = "127.0.0.1") const
    {
        return QStringLiteral("%1:%2").arg(QLatin1String(host)).arg(m_port);
    }
    // Set afresh by init for each test.
    quint16 m_port = 0;
};

static Lines waitForLines(TComm &link, int count, int timeoutMs = 5000)
{
    Lines lines;
    QDeadlineTimer deadline(timeoutMs);
    while (lines.size() < count && !deadline.hasExpired()) {
        lines += link.takeLines();
        if (lines.size() < count)
            QTest::qWait(5);
    }
    return lines;
}

// Binding to host makes host the datagram's source address, which the link's filter looks at; port
// 0 lets the system choose. The function returns false if the bind fails or the datagram is not
// sent whole.
static bool sendFrom(const char *host, quint16 port, const QByteArray &datagram)
{
    QUdpSocket socket;
    return socket.bind(QHostAddress(QLatin1String(host)), 0) &&
           socket.writeDatagram(datagram, QHostAddress::LocalHost, port) == datagram.size();
}

void TestUdpLink::init()
{
    // A port that is free right now.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::Any, 0));
    // The probe socket closes when init returns, which leaves the port free for the link to bind.
    m_port = probe.localPort();
}

void TestUdpLink::senderFilter_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<Lines>("expected");
    QTest::newRow("UDP: the given host only") << 1 << Lines{"$A,1\r\n", "$A,3\r\n"};
    // Filter 0 accepts every sender, so all three lines arrive in sending order.
    QTest::newRow("UDP All: every sender") << 0 << Lines{"$A,1\r\n", "$B,2\r\n", "$A,3\r\n"};
}

void TestUdpLink::senderFilter()
{
    QFETCH(int, filter);
    QFETCH(Lines, expected);
    TComm link(QList<TSerialPortEntry>{});
    QCOMPARE(link.Open(lkUdp, address(), filter), lkUdp);
    // UdpFilter becomes 1 only for filter value 1.
    QCOMPARE(link.UdpFilter, uint8_t(filter == 1));
    QCOMPARE(link.PortNumber, int(m_port));

    // 127.0.0.2 plays another host on the network.
    QVERIFY(sendFrom("127.0.0.1", m_port, "$A,1\r\n"));
    QVERIFY(sendFrom("127.0.0.2", m_port, "$B,2\r\n"));
    QVERIFY(sendFrom("127.0.0.1", m_port, "$A,3\r\n"));
    // After the expected count arrives, a short wait and one more take make any unexpected extra
    // line fail the comparison.
    Lines lines = waitForLines(link, expected.size());
    QTest::qWait(20);
    lines += link.takeLines();
    QCOMPARE(lines, expected);
}

void TestUdpLink::lineSplitAcrossDatagrams()
{
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(link.Open(lkUdp, address(), 1));
    // The leading "925,A*28\r\n" is a tail with no start and is dropped. "$PKLVVER,3.1" waits for
    // the next datagram to complete it.
    QVERIFY(sendFrom("127.0.0.1", m_port, "925,A*28\r\n$PKLVVER,3.1"));
    QVERIFY(sendFrom("127.0.0.1", m_port, "0.1*6F\r\n"));
    QCOMPARE(waitForLines(link, 1), Lines{"$PKLVVER,3.10.1*6F\r\n"});
}

void TestUdpLink::splitLineSurvivesAnotherSender()
{
    // With every sender accepted, another's datagram (here this host's own
    // command, heard back) may come between two halves of a device's line.
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(link.Open(lkUdp, address(), 0));
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    auto fromDevice = [&](const QByteArray &bytes) {
        return device.writeDatagram(bytes, QHostAddress::LocalHost, m_port) == bytes.size();
    };
    QVERIFY(fromDevice("$GPGLL,5300.97914,N,00259.98"));
    QVERIFY(sendFrom("127.0.0.1", m_port, "$PKLVCF,A*69\r\n"));
    QVERIFY(fromDevice("174,E,125926.000,A*18\r\n$IIMWV,"));
    QVERIFY(sendFrom("127.0.0.3", m_port, "R,12.5"));
    QVERIFY(fromDevice("R,12.5,N,A*26\r\n"));
    Lines lines = waitForLines(link, 3);
    QTest::qWait(20);
    lines += link.takeLines();
    QCOMPARE(lines,
             (Lines{"$PKLVCF,A*69\r\n", "$GPGLL,5300.97914,N,00259.98174,E,125926.000,A*18\r\n",
                    "$IIMWV,R,12.5,N,A*26\r\n"}));
}

void TestUdpLink::writeSendsOneFramedDatagram()
{
    // The multiplexer is this very host, so the listener hears its own
    // datagram: one sentence with a single CR LF.
    TComm link(QList<TSerialPortEntry>{});
    // Filter 1 with the link's own address lets through the datagrams it sends to itself.
    QVERIFY(link.Open(lkUdp, address(), 1));
    QVERIFY(link.Write("$PKLVVER"));
    QVERIFY(link.Write("$PKLVCF,A*69"));
    // The first write gets a checksum added, and the second keeps its own.
    QCOMPARE(waitForLines(link, 2), (Lines{"$PKLVVER*40\r\n", "$PKLVCF,A*69\r\n"}));
}

void TestUdpLink::broadcastAddressFailsToSend()
{
    TComm link(QList<TSerialPortEntry>{});
    // Open succeeds with this address; only the Write that follows throws ESocketError.
    QVERIFY(link.Open(lkUdp, address("127.255.255.255"), 0));
    QVERIFY_THROWS_EXCEPTION(ESocketError, link.Write("$PKLVVER"));
}

void TestUdpLink::portInUseRaisesSocketError()
{
    QUdpSocket other;
    // DontShareAddress keeps the port exclusive, so the link's own bind fails.
    QVERIFY(other.bind(QHostAddress::Any, m_port, QAbstractSocket::DontShareAddress));
    TComm link(QList<TSerialPortEntry>{});
    try {
        link.Open(lkUdp, address(), 1);
        QFAIL("no socket error");
    } catch (const ESocketError &e) {
        QCOMPARE(e.message(), QStringLiteral("The bound address is already in use"));
    }
    // A failed Open leaves the link closed.
    QCOMPARE(link.LinkKind, lkClosed);
}

void TestUdpLink::reopensAtOnce()
{
    TComm link(QList<TSerialPortEntry>{});
    // Three rounds on one port show that Close releases the port so the next Open can bind it at
    // once.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(link.Open(lkUdp, address(), 1));
        QVERIFY(sendFrom("127.0.0.1", m_port, "$PKLVRDY*4E\r\n"));
        QCOMPARE(waitForLines(link, 1), Lines{"$PKLVRDY*4E\r\n"});
        link.Close();
    }
    // Write on a closed link returns false instead of throwing.
    QVERIFY(!link.Write("$PKLVVER"));
}

void TestUdpLink::bootFramesNeedSerialOrTcp()
{
    TComm link(QList<TSerialPortEntry>{});
    TBootFrame frame;
    // Boot frames are refused with ECommError on a closed link as well as on UDP.
    QVERIFY_THROWS_EXCEPTION(ECommError, ReceiveBootFrame(link, frame, 10));
    QVERIFY(link.Open(lkUdp, address(), 1));
    QVERIFY_THROWS_EXCEPTION(ECommError, SendBootFrame(link, BootCrcData()));
    QVERIFY_THROWS_EXCEPTION(ECommError, ReceiveBootFrame(link, frame, 10));
    QVERIFY_THROWS_EXCEPTION(ECommError, link.setFrameMode(true));
    // The refused setFrameMode leaves frame mode off.
    QVERIFY(!link.frameMode());
}

QTEST_GUILESS_MAIN(TestUdpLink)
#include "tst_udplink.moc"

void TestUdpLink::fullQueueDropsAndCounts()
{
    // Nobody takes lines: datagrams beyond the bound are dropped and counted,
    // and reception goes on once the queue has room again.
    constexpr qsizetype Bound = 1000;
    TComm link(QList<TSerialPortEntry>{});
    // RxQueue is capped at Bound lines; filter 0 accepts the loopback sender.
    link.setQueueLimits(Bound, 1024 * 1024);
    QCOMPARE(link.Open(lkUdp, address(), 0), lkUdp);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    QDeadlineTimer deadline(10000);
    // Datagrams are sent until the link counts a drop, or for at most 10 seconds.
    for (int i = 0; link.droppedDatagrams() == 0 && !deadline.hasExpired(); ++i) {
        sender.writeDatagram(QByteArrayLiteral("$GPTXT,") + QByteArray::number(i) +
                                 QByteArrayLiteral("*00\r\n"),
                             QHostAddress::LocalHost, m_port);
        if (i % 256 == 255) QThread::msleep(1); // the kernel's own buffer is not what is measured
    }
    // Reaching this point with a nonzero count shows that overflow is counted rather than hidden.
    QVERIFY(link.droppedDatagrams() > 0);
    {
        QMutexLocker locker(&link.RxLock);
        // The queue stops at exactly Bound lines.
        QCOMPARE(link.RxQueue.size(), Bound);
    }
    // The queue keeps the oldest line, number 0, so overflow drops new datagrams instead of
    // pushing old lines out.
    QCOMPARE(link.takeLines().first(), QByteArray("$GPTXT,0*00\r\n"));
    QVERIFY(sendFrom("127.0.0.1", m_port, "$PKLVRDY*4E\r\n"));
    bool seen = false;
    // Once takeLines has made room, a new datagram must get in; the loop polls for up to 5
    // seconds.
    for (QDeadlineTimer again(5000); !seen && !again.hasExpired(); QTest::qWait(5))
        seen = link.takeLines().contains("$PKLVRDY*4E\r\n");
    QVERIFY(seen);
}
