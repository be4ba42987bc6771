// The stream links (serial, TCP) read their port in a poll loop of their own
// on the receive thread; the owner's writes and the shutdown reach it through
// a control descriptor while it reads or waits for room. While lines flow
// over TCP the port wakes the loop only for a batch of bytes; what is left
// when the flow stops still arrives.
#include "link/comm.h"
#include "ptypair.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <sys/socket.h>

using Lines = QList<QByteArray>;

namespace
{

QByteArray numbered(int i)
{
    return QByteArrayLiteral("$GPTXT,") + QByteArray::number(i) + QByteArrayLiteral("*00\r\n");
}

// The far end of one link: a pty's master side or the accepted TCP socket,
// both used through their descriptor from the test's own threads.
struct Peer {
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<QTcpSocket> socket;
    int fd() const { return pty ? pty->master() : int(socket->socketDescriptor()); }
};

QByteArray readFd(int fd, qsizetype size, int timeoutMs = 5000)
{
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    char buf[256];
    while (out.size() < size && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n =
            ::read(fd, buf, size_t(std::min<qsizetype>(sizeof buf, size - out.size())));
        if (n > 0) out.append(buf, n);
    }
    return out;
}

// Takes lines as they come until there are count of them or time is up.
Lines takeLines(TComm &link, qsizetype count, int timeoutMs)
{
    Lines lines;
    QDeadlineTimer deadline(timeoutMs);
    while (lines.size() < count && !deadline.hasExpired()) {
        lines += link.takeLines();
        QTest::qWait(1);
    }
    return lines;
}

bool waitForFullQueue(TComm &link, qsizetype bound)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        {
            QMutexLocker locker(&link.RxLock);
            if (link.RxQueue.size() == bound) return true;
        }
        QTest::qWait(5);
    }
    return false;
}

// CPU time of the link's receive thread so far, in clock ticks; -1 if absent.
qint64 receiveThreadTicks()
{
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("tvl.link")) continue;
        QFile stat(tasks + task + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime, stime
    }
    return -1;
}

} // namespace

class TestStreamLoop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void abortedQtSocketLeavesDuplicateConnected();
    void writeGoesOutWhileLinesWaitForRoom_data();
    void writeGoesOutWhileLinesWaitForRoom();
    void closeWhileWaitingForRoom_data();
    void closeWhileWaitingForRoom();
    void vanishingSerialPortIsReportedOnce();
    void lastLinesOfAFlowArrive();

private:
    void kinds();
    Peer open(TComm &link, const QString &kind);
    std::unique_ptr<QTcpServer> m_server;
};

void TestStreamLoop::init()
{
    m_server = std::make_unique<QTcpServer>();
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    // A receive thread that does not end when told to is a failure here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("did not end in time")));
}

void TestStreamLoop::cleanup()
{
    m_server.reset();
}

void TestStreamLoop::kinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("serial") << QStringLiteral("serial");
    QTest::newRow("TCP") << QStringLiteral("TCP");
}

Peer TestStreamLoop::open(TComm &link, const QString &kind)
{
    Peer peer;
    if (kind == QLatin1String("serial")) {
        peer.pty = std::make_unique<PtyPair>();
        if (!peer.pty->isValid() ||
            link.Open(lkSerial, peer.pty->slavePath(), TComm::SerialSpeedIndex460800) != lkSerial)
            peer.pty.reset();
        return peer;
    }
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
    if (link.Open(lkTcp, address) == lkTcp &&
        (m_server->hasPendingConnections() || m_server->waitForNewConnection(5000)))
        peer.socket.reset(m_server->nextPendingConnection());
    return peer;
}

void TestStreamLoop::abortedQtSocketLeavesDuplicateConnected()
{
    // The link takes a connected socket's descriptor over by duplicating it
    // and aborting the socket; the abort must only close the socket's own
    // descriptor, never shut the connection down.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(m_server->hasPendingConnections() || m_server->waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> peer(m_server->nextPendingConnection());
    const int fd = ::fcntl(int(client.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    client.abort();

    QVERIFY(::send(fd, "$PKLVVER*40\r\n", 13, MSG_NOSIGNAL) == 13);
    QCOMPARE(readFd(int(peer->socketDescriptor()), 13), QByteArray("$PKLVVER*40\r\n"));
    QVERIFY(::send(int(peer->socketDescriptor()), "$PKLVRDY*4E\r\n", 13, MSG_NOSIGNAL) == 13);
    QCOMPARE(readFd(fd, 13), QByteArray("$PKLVRDY*4E\r\n"));
    ::close(fd);
}

void TestStreamLoop::writeGoesOutWhileLinesWaitForRoom_data()
{
    kinds();
}

void TestStreamLoop::writeGoesOutWhileLinesWaitForRoom()
{
    // The consumer has stopped taking and the sender is held back; the
    // program's own sentence still goes out at once, and afterwards every
    // line arrives, in order.
    QFETCH(QString, kind);
    constexpr int Total = 20000;
    constexpr qsizetype Bound = 500;
    TComm link(QList<TSerialPortEntry>{});
    link.setQueueLimits(Bound, 1024 * 1024);
    const Peer peer = open(link, kind);
    QVERIFY(peer.pty || peer.socket);
    QByteArray wire;
    for (int i = 0; i < Total; ++i)
        wire += numbered(i);
    const int fd = peer.fd();
    std::thread sender([fd, &wire] { writeAllFd(fd, wire.constData(), wire.size(), 20000); });
    const bool full = waitForFullQueue(link, Bound);

    const bool written = link.Write("$PKLVVER");
    const QByteArray expected =
        kind == QLatin1String("TCP") ? "$PKLVVER*40\r\n\r\n" : "$PKLVVER*40\r\n";
    const QByteArray reply = readFd(fd, expected.size());

    const Lines lines = takeLines(link, Total, 20000);
    sender.join();
    QVERIFY(full);
    QVERIFY(written);
    QCOMPARE(reply, expected);
    QCOMPARE(lines.size(), Total);
    for (int i = 0; i < Total; ++i) {
        if (lines.at(i) != numbered(i))
            QFAIL(
                qPrintable(QStringLiteral("line %1 is %2").arg(i).arg(QLatin1String(lines.at(i)))));
    }
}

void TestStreamLoop::closeWhileWaitingForRoom_data()
{
    kinds();
}

void TestStreamLoop::closeWhileWaitingForRoom()
{
    QFETCH(QString, kind);
    constexpr qsizetype Bound = 100;
    TComm link(QList<TSerialPortEntry>{});
    link.setQueueLimits(Bound, 1024 * 1024);
    Peer peer = open(link, kind);
    QVERIFY(peer.pty || peer.socket);
    const int fd = peer.fd();
    std::atomic<bool> stop{false};
    std::thread sender([fd, &stop] {
        for (int i = 0; !stop; ++i) {
            const QByteArray line = numbered(i);
            if (!writeAllFd(fd, line.constData(), line.size(), 100) && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QVERIFY(waitForFullQueue(link, Bound));
    link.Close();
    stop = true;
    sender.join();
    QCOMPARE(link.LinkKind, lkClosed);

    // The link opens again and carries lines.
    link.takeLines();
    peer = open(link, kind);
    QVERIFY(peer.pty || peer.socket);
    QVERIFY(writeAllFd(peer.fd(), "$PKLVRDY*4E\r\n", 13));
    Lines lines;
    QDeadlineTimer deadline(5000);
    while (!lines.contains("$PKLVRDY*4E\r\n") && !deadline.hasExpired()) {
        lines += link.takeLines();
        QTest::qWait(5);
    }
    QVERIFY(lines.contains("$PKLVRDY*4E\r\n"));
}

void TestStreamLoop::vanishingSerialPortIsReportedOnce()
{
    // Unplugged while lines come in: one report, and the hung-up port is
    // not polled again (it would read as ready for ever).
    TComm link(QList<TSerialPortEntry>{});
    Peer peer = open(link, QStringLiteral("serial"));
    QVERIFY(peer.pty);
    QSignalSpy lost(&link, &TComm::connectionLost);
    for (int i = 0; i < 50; ++i)
        QVERIFY(peer.pty->write(numbered(i)));
    peer.pty->write("$GPTXT,partial");
    peer.pty->closeAll();
    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.first().first().toString(),
             QStringLiteral("The serial port is no longer available"));

    const qint64 ticks = receiveThreadTicks();
    QVERIFY(ticks >= 0);
    QTest::qWait(500);
    QCOMPARE(lost.size(), 1);
    // A thread that spins would have used most of that half second.
    QVERIFY2(receiveThreadTicks() - ticks < 10,
             qPrintable(QStringLiteral("%1 ticks").arg(receiveThreadTicks() - ticks)));
    QVERIFY(!link.Write("$PKLVVER"));
    QCOMPARE(link.LinkKind, lkSerial); // the user closes it
    link.Close();
}

void TestStreamLoop::lastLinesOfAFlowArrive()
{
    // A sender that writes a line every 2 ms makes the link wait for
    // batches; when it stops, the few bytes short of a batch and a single
    // line after a pause still arrive, and so does a reply to a write.
    TComm link(QList<TSerialPortEntry>{});
    const Peer peer = open(link, QStringLiteral("TCP"));
    QVERIFY(peer.socket);
    const int fd = peer.fd();
    constexpr int Flow = 300;
    std::thread sender([fd] {
        for (int i = 0; i < Flow; ++i) {
            const QByteArray line = numbered(i);
            writeAllFd(fd, line.constData(), line.size(), 5000);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const Lines lines = takeLines(link, Flow, 10000);
    sender.join();
    QCOMPARE(lines.size(), Flow);
    QCOMPARE(lines.last(), numbered(Flow - 1));

    QTest::qWait(100);
    const QByteArray late = numbered(Flow);
    writeAllFd(fd, late.constData(), late.size(), 5000);
    Lines after;
    QTRY_VERIFY_WITH_TIMEOUT(!(after += link.takeLines()).isEmpty(), 5000);
    QCOMPARE(after, Lines{late});

    QVERIFY(link.Write("$PKLVVER"));
    QCOMPARE(readFd(fd, 15), QByteArray("$PKLVVER*40\r\n\r\n"));
    const QByteArray reply = "$PKLVVER,3.10.1*00\r\n";
    writeAllFd(fd, reply.constData(), reply.size(), 5000);
    after.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!(after += link.takeLines()).isEmpty(), 5000);
    QCOMPARE(after, Lines{reply});
}

QTEST_GUILESS_MAIN(TestStreamLoop)
#include "tst_streamloop.moc"
