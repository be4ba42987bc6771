/*
 * Exercises TComm's TCP link against a QTcpServer that init opens on a fresh loopback port for
 * each test. connectLink opens the link and hands back the server's side of the connection as the
 * peer. Each test then writes or reads through that peer and checks what the link queues, signals,
 * sends or throws. Received lines are gathered by polling takeLines through waitForLines, and
 * bytes the link sends are gathered through readExactly. Some tests lock RxLock directly, which
 * holds the consumer side still while the receive side keeps running.
 */
#include "common/errors.h"
#include "link/comm.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include <sys/socket.h>

using Lines = QList<QByteArray>;

// QTest runs init before each private slot and cleanup after it, so every test gets its own server
// and port.
class TestTcpLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void connectsToAddressAndPort();
    void writeEndsWithEmptyLine_data();
    void writeEndsWithEmptyLine();
    void receivesLinesSplitAcrossSegments();
    void consumerDueSoonIsNotWoken();
    void refusedConnectionRaisesSocketError();
    void badPortTextRaisesConvertError();
    void writeWhileConsumerHoldsLock();
    void droppedPeerSurfacesAtNextWrite();
    void closeWhileBytesArrive();
    void stalledConsumerLosesNothing();

private:
    // Returns nullptr if Open does not report lkTcp or no connection reaches the server within 5
    // seconds.
    std::unique_ptr<QTcpSocket> connectLink(TComm &link);
    // The "host:port" text that Open parses; the port is whatever the system gave the server in
    // init.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort()); }
    std::unique_ptr<QTcpServer> m_server;
};

// Polls takeLines every 5 ms, letting events run in between, until count lines are in or the
// time-out passes. It returns whatever it has even when short, so callers catch a shortfall by
// comparing the result. A final batch larger than needed is kept whole, so asking for one line can
// return more.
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

// Appends reads until at least size bytes have come or a 2-second wait brings nothing. Both a
// stall (fewer bytes) and an overshoot (more bytes) make the callers' QCOMPARE fail.
static QByteArray readExactly(QTcpSocket &socket, qsizetype size)
{
    QByteArray data;
    while (data.size() < size && socket.waitForReadyRead(2000))
        data += socket.readAll();
    return data;
}

void TestTcpLink::init()
{
    m_server = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port; cleanup closes the server by destroying it.
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

void TestTcpLink::cleanup()
{
    m_server.reset();
}

std::unique_ptr<QTcpSocket> TestTcpLink::connectLink(TComm &link)
{
    // Open lets events run while it connects, so the server may have taken
    // the connection already.
    if (link.Open(lkTcp, address()) != lkTcp ||
        (!m_server->hasPendingConnections() && !m_server->waitForNewConnection(5000)))
        return nullptr;
    // The pending socket's ownership moves to the caller through the unique_ptr.
    return std::unique_ptr<QTcpSocket>(m_server->nextPendingConnection());
}

void TestTcpLink::connectsToAddressAndPort()
{
    TComm link(QList<TSerialPortEntry>{});
    const auto peer = connectLink(link);
    QVERIFY(peer);
    QCOMPARE(link.LinkKind, lkTcp);
    QCOMPARE(link.PortNumber, int(m_server->serverPort()));
}

void TestTcpLink::writeEndsWithEmptyLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("wire");
    // Text without its own checksum comes out with "*", a checksum, CR LF, and then an empty line.
    QTest::newRow("checksum added") << QByteArray("$PKLVVER") << QByteArray("$PKLVVER*40\r\n\r\n");
    // Text that already carries "*" and a checksum is sent unchanged, apart from the same two line
    // ends.
    QTest::newRow("own checksum kept") << QByteArray("$PKLVCF,A*69") << QByteArray("$PKLVCF,A*69\r\n\r\n");
}

void TestTcpLink::writeEndsWithEmptyLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, wire);
    TComm link(QList<TSerialPortEntry>{});
    const auto peer = connectLink(link);
    QVERIFY(peer);
    QVERIFY(link.Write(text));
    QVERIFY(link.Write("$PKLVRDY"));
    // The extra 15 bytes are "$PKLVRDY*4E\r\n\r\n" (8 + 3 + 4). The second write shows that
    // consecutive sentences each get their own framing and arrive in order.
    QCOMPARE(readExactly(*peer, wire.size() + 15), wire + "$PKLVRDY*4E\r\n\r\n");
}

void TestTcpLink::receivesLinesSplitAcrossSegments()
{
    TComm link(QList<TSerialPortEntry>{});
    const auto peer = connectLink(link);
    QVERIFY(peer);
    QSignalSpy spy(&link, &TComm::linesAvailable);
    // The first part begins mid-sentence, so its fragment up to the first CR LF must be dropped.
    // "$PKLVVER,3.10.1*6F" is cut after "3.1" and "$GPTST" after "$GPT", and the empty line
    // between them yields no line. That leaves exactly the two whole sentences. The 5 ms waits
    // make separate segments likely.
    for (const char *part : {"0*28\r\n$PKLVVER,3.1", "0.1*6F\r\n\r\n$GPT", "ST,00001*59\r\n"}) {
        peer->write(part);
        peer->waitForBytesWritten(1000);
        QTest::qWait(5);
    }
    // The signal may already have fired during the writes' waits, so a count above zero is
    // accepted before waiting.
    QVERIFY(spy.count() > 0 || spy.wait(5000));
    QCOMPARE(waitForLines(link, 2), (Lines{"$PKLVVER,3.10.1*6F\r\n", "$GPTST,00001*59\r\n"}));
}

void TestTcpLink::consumerDueSoonIsNotWoken()
{
    TComm link(QList<TSerialPortEntry>{});
    const auto peer = connectLink(link);
    QVERIFY(peer);
    QSignalSpy spy(&link, &TComm::linesAvailable);
    // The consumer says when it will look: lines queue up meanwhile, quietly.
    link.takeLinesAt(TComm::steadyNs() + 60'000'000'000);
    peer->write("$GPTST,00001*59\r\n");
    peer->waitForBytesWritten(1000);
    QCOMPARE(waitForLines(link, 1), (Lines{"$GPTST,00001*59\r\n"}));
    // The extra 20 ms gives a late signal time to show up before the count is checked.
    QTest::qWait(20);
    QCOMPARE(spy.count(), 0);
    // Back to a wake-up per batch.
    link.takeLinesAt(0);
    peer->write("$GPTST,00002*5A\r\n");
    peer->waitForBytesWritten(1000);
    QVERIFY(spy.wait(5000));
    QCOMPARE(waitForLines(link, 1), (Lines{"$GPTST,00002*5A\r\n"}));
}

void TestTcpLink::refusedConnectionRaisesSocketError()
{
    const QString refused = address();
    // Closing before Open leaves the port with no listener, so the connection attempt is refused.
    m_server->close(); // nothing listens there now
    TComm link(QList<TSerialPortEntry>{});
    try {
        link.Open(lkTcp, refused);
        QFAIL("no socket error");
    } catch (const ESocketError &e) {
        QCOMPARE(e.message(), QStringLiteral("Connection refused"));
    }
    // A failed Open leaves the link closed, not half-open.
    QCOMPARE(link.LinkKind, lkClosed);
}

void TestTcpLink::badPortTextRaisesConvertError()
{
    TComm link(QList<TSerialPortEntry>{});
    // The trailing "x" makes the port text unconvertible, so Open throws EConvertError before any
    // connection and the link stays closed.
    QVERIFY_THROWS_EXCEPTION(EConvertError, link.Open(lkTcp, QStringLiteral("127.0.0.1:10110x")));
    QCOMPARE(link.LinkKind, lkClosed);
}

void TestTcpLink::writeWhileConsumerHoldsLock()
{
    // A reply handler may send while the queue is locked and lines keep coming.
    TComm link(QList<TSerialPortEntry>{});
    const auto peer = connectLink(link);
    QVERIFY(peer);
    {
        // Holding RxLock plays the consumer: the receive side cannot append to RxQueue until the
        // block ends.
        QMutexLocker locker(&link.RxLock);
        peer->write("$PKLVRDY*4E\r\n");
        peer->waitForBytesWritten(1000);
        QThread::msleep(50); // the receive side now has a line it cannot queue
        // Write must go out without waiting for RxLock. Otherwise this thread, which holds it,
        // would block itself.
        QVERIFY(link.Write("$PKLVVER"));
        // The line already received cannot have been queued while the lock is held.
        QVERIFY(link.RxQueue.isEmpty());
    }
    QCOMPARE(readExactly(*peer, 15), QByteArray("$PKLVVER*40\r\n\r\n"));
    // Once the lock is released, the held-back line is queued and nothing is lost.
    QCOMPARE(waitForLines(link, 1), Lines{"$PKLVRDY*4E\r\n"});
}

void TestTcpLink::droppedPeerSurfacesAtNextWrite()
{
    TComm link(QList<TSerialPortEntry>{});
    auto peer = connectLink(link);
    QVERIFY(peer);
    // connectionLost fires when the peer closes, but the link's state does not change until the
    // next Write.
    QSignalSpy lost(&link, &TComm::connectionLost);
    peer->write("$PKLVRDY*4E\r\n");
    peer->waitForBytesWritten(1000);
    peer->close();
    QVERIFY(lost.wait(5000));
    // Nothing is raised until the program writes; what came before still counts.
    QCOMPARE(waitForLines(link, 1), Lines{"$PKLVRDY*4E\r\n"});
    // The link still reports lkTcp after losing the peer; only the failing Write below shows the
    // loss to the program.
    QCOMPARE(link.LinkKind, lkTcp);
    try {
        link.Write("$PKLVCF,A");
        QFAIL("no socket error");
    } catch (const ESocketError &e) {
        QCOMPARE(e.message(), QStringLiteral("The remote host closed the connection"));
    }

    // After Close, the same TComm connects again and writes normally, so a lost peer does not
    // spoil the object.
    link.Close();
    peer = connectLink(link);
    QVERIFY(peer);
    QVERIFY(link.Write("$PKLVVER"));
    QCOMPARE(readExactly(*peer, 15), QByteArray("$PKLVVER*40\r\n\r\n"));
}

void TestTcpLink::closeWhileBytesArrive()
{
    TComm link(QList<TSerialPortEntry>{});
    // Five rounds repeat the race between Close and data that keeps arriving.
    for (int round = 0; round < 5; ++round) {
        auto peer = connectLink(link);
        QVERIFY(peer);
        // The peer's socket is handed to a sender thread that writes until
        // the link goes away under it.
        const qintptr fd = peer->socketDescriptor();
        std::atomic<bool> stop{false};
        std::thread sender([fd, &stop] {
            const QByteArray line("$GPGLL,5300.97914,N,00259.98174,E,125926,A*28\r\n");
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
            // SIGPIPE. The loop ends on stop or on the first failed send.
            while (!stop && ::send(int(fd), line.constData(), size_t(line.size()), MSG_NOSIGNAL) > 0) {
            }
        });
        QTest::qWait(20);
        // Close is called while bytes are still arriving; afterwards the link must report
        // lkClosed.
        link.Close();
        QCOMPARE(link.LinkKind, lkClosed);
        stop = true;
        sender.join();
    }
    // Draining leftover lines means the final check sees only the line from the new connection.
    link.takeLines(); // what the earlier connections queued stays until taken
    auto peer = connectLink(link);
    QVERIFY(peer);
    peer->write("$PKLVRDY*4E\r\n");
    QCOMPARE(waitForLines(link, 1), Lines{"$PKLVRDY*4E\r\n"});
}

QTEST_GUILESS_MAIN(TestTcpLink)
#include "tst_tcplink.moc"

void TestTcpLink::stalledConsumerLosesNothing()
{
    // A consumer that stops taking lines holds the sender back through the
    // bounded queue; when it takes again, every line arrives, in order.
    constexpr int Total = 200000;
    constexpr qsizetype Bound = 5000;
    TComm link(QList<TSerialPortEntry>{});
    // The first limit caps RxQueue at Bound lines.
    link.setQueueLimits(Bound, 1024 * 1024);
    const auto peer = connectLink(link);
    QVERIFY(peer);
    QByteArray wire;
    // 200000 numbered lines, so any loss or reordering shows up as a wrong number at some index.
    for (int i = 0; i < Total; ++i)
        wire += QByteArrayLiteral("$GPTXT,") + QByteArray::number(i) + QByteArrayLiteral("*00\r\n");
    // QTcpSocket buffers the whole block and sends it as events run during the waits below.
    peer->write(wire);
    QTest::qWait(300); // stalled: the peer keeps writing meanwhile
    {
        QMutexLocker locker(&link.RxLock);
        // The queue sits at exactly Bound while nobody takes lines. The receive side stops at the
        // bound instead of dropping lines or growing past it.
        QCOMPARE(link.RxQueue.size(), Bound);
    }
    // Taking lines frees room, so the rest flows in; 20 seconds allows for all 200000.
    const Lines lines = waitForLines(link, Total, 20000);
    QCOMPARE(lines.size(), Total);
    // Each line is checked against its own number, and the failure message names the first index
    // that is out of place.
    for (int i = 0; i < Total; ++i) {
        if (lines.at(i) !=
            QByteArrayLiteral("$GPTXT,") + QByteArray::number(i) + QByteArrayLiteral("*00\r\n"))
            QFAIL(
                qPrintable(QStringLiteral("line %1 is %2").arg(i).arg(QLatin1String(lines.at(i)))));
    }
}
