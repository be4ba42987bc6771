/*
 * Checks that a TCP link and a serial link over a pseudo-terminal each deliver every line, in
 * order, while the test's own thread is not taking lines. A TcpSender thread serves 20000 numbered
 * sentences and a second thread writes 5000 to the pty master. The main thread sleeps one second
 * holding both RxLock mutexes and one second without them. Only then does it drain both links
 * through takeLines and compare the results with what was sent.
 */
#include "link/comm.h"
#include "nmea/sentence.h"
#include "ptypair.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <future>
#include <thread>

using Lines = QList<QByteArray>;

// The whole receive path must keep up while the owner's thread is busy: first
// asleep with the queue lock held (a handler showing a message box), then
// asleep without it.
class TestUiAsleep : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingLostOrReordered();
};

// The six-digit number makes every line distinct, so a loss or a swap changes the comparison.
// FrameSentence builds each expected line, so it matches the framing the links return.
static Lines numberedLines(const char *talker, int count)
{
    Lines lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(FrameSentence(QByteArray(talker) + QByteArray::number(i).rightJustified(6, '0') +
                                   ",5300.97914,N,00259.98174,E,125926,A"));
    return lines;
}

// One byte stream per link, with the sentences back to back.
static QByteArray joined(const Lines &lines)
{
    QByteArray all;
    for (const QByteArray &line : lines)
        all += line;
    return all;
}

// Serves the bytes to the first client from a thread of its own.
class TcpSender
{
public:
    // The promise carries the port that the thread's server picks over to address() on the test
    // thread.
    explicit TcpSender(QByteArray bytes)
    {
        std::promise<quint16> port;
        m_port = port.get_future();
        m_thread = std::thread([this, bytes = std::move(bytes), port = std::move(port)]() mutable {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            // The port is published before waiting for a client, so the main thread can learn it
            // and connect.
            port.set_value(server.serverPort());
            if (!server.waitForNewConnection(10000))
                return;
            QTcpSocket *client = server.nextPendingConnection();
            client->write(bytes);
            // This thread has no event loop, so it waits for writes until the buffer is empty or a
            // 10-second wait fails.
            while (client->bytesToWrite() > 0 && client->waitForBytesWritten(10000)) {
            }
            // Keeps the connection open until the destructor sets m_done.
            m_done.get_future().wait(); // keep the connection until the test has its lines
            delete client;
        });
    }
    // Releases the serving thread and joins it. If no client came, the thread has already
    // returned.
    ~TcpSender()
    {
        m_done.set_value();
        m_thread.join();
    }
    // std::future::get may be called only once, so address() may be called only once per
    // TcpSender.
    QString address() { return QStringLiteral("127.0.0.1:%1").arg(m_port.get()); }

private:
    std::future<quint16> m_port;
    std::promise<void> m_done;
    std::thread m_thread;
};

void TestUiAsleep::nothingLostOrReordered()
{
    const Lines tcpLines = numberedLines("$GPTCP,", 20000);
    const Lines serialLines = numberedLines("$GPSER,", 5000);

    TcpSender tcp(joined(tcpLines));
    TComm tcpLink(QList<TSerialPortEntry>{});
    QVERIFY(tcpLink.Open(lkTcp, tcp.address()));

    PtyPair pty;
    TComm serialLink(QList<TSerialPortEntry>{});
    QVERIFY(serialLink.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800));
    const QByteArray serialBytes = joined(serialLines);
    // Writing on its own thread lets the write block while the pty is full without stopping the
    // test thread.
    std::thread ptySender([&] { writeAllFd(pty.master(), serialBytes.constData(), serialBytes.size(), 30000); });

    {
        // Both queues stay locked for a second while data keeps arriving on both links.
        QMutexLocker tcpHeld(&tcpLink.RxLock);
        QMutexLocker serialHeld(&serialLink.RxLock);
        QThread::msleep(1000);
    }
    QThread::msleep(1000);
    {
        // Reception went on without this thread.
        QMutexLocker locker(&tcpLink.RxLock);
        // A non-empty TCP queue after two seconds shows that lines were received while this thread
        // slept.
        QVERIFY(!tcpLink.RxQueue.isEmpty());
    }

    Lines tcpReceived, serialReceived;
    QDeadlineTimer deadline(30000);
    // Drains both links until each has its full count, or for at most 30 seconds.
    while ((tcpReceived.size() < tcpLines.size() || serialReceived.size() < serialLines.size()) &&
           !deadline.hasExpired()) {
        tcpReceived += tcpLink.takeLines();
        serialReceived += serialLink.takeLines();
        QTest::qWait(5);
    }
    // The writer thread is joined before the checks, so serialBytes outlives its use.
    ptySender.join();
    QCOMPARE(tcpReceived.size(), tcpLines.size());
    QCOMPARE(serialReceived.size(), serialLines.size());
    QVERIFY(tcpReceived == tcpLines);
    QVERIFY(serialReceived == serialLines);
}

QTEST_GUILESS_MAIN(TestUiAsleep)
#include "tst_uiasleep.moc"
