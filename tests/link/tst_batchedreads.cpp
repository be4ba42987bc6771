#include "common/errors.h"
#include "link/comm.h"
#include "link/fdstream.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <thread>

#include <sys/socket.h>

using Lines = QList<QByteArray>;

// The TCP link reads its socket's descriptor itself and, in line mode, pauses
// between reads so that one wake-up takes many of the sender's chunks.
class TestBatchedReads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void abortedQtSocketLeavesDuplicateConnected();
    void smallChunksShareWakeUps();
    void peerLeavingDuringPauseIsReported();

private:
    std::unique_ptr<QTcpSocket> connectLink(TComm &link);
    std::unique_ptr<QTcpServer> m_server;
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

// Times the link's receive thread went to sleep; -1 when it is not found.
static qint64 receiveThreadSleeps()
{
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("tvl.link"))
            continue;
        QFile status(tasks + QLatin1Char('/') + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(24).trimmed().toLongLong();
        }
    }
    return -1;
}

void TestBatchedReads::init()
{
    m_server = std::make_unique<QTcpServer>();
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

void TestBatchedReads::cleanup()
{
    m_server.reset();
}

std::unique_ptr<QTcpSocket> TestBatchedReads::connectLink(TComm &link)
{
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
    if (link.Open(lkTcp, address) != lkTcp ||
        (!m_server->hasPendingConnections() && !m_server->waitForNewConnection(5000)))
        return nullptr;
    return std::unique_ptr<QTcpSocket>(m_server->nextPendingConnection());
}

void TestBatchedReads::abortedQtSocketLeavesDuplicateConnected()
{
    // The link takes its connection over from a connected QTcpSocket: it
    // duplicates the descriptor and aborts the socket. That must only close
    // the socket's own descriptor, never shut the connection down.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(m_server->hasPendingConnections() || m_server->waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> peer(m_server->nextPendingConnection());
    const int fd = TFdStream::duplicate(client.socketDescriptor());
    QVERIFY(fd >= 0);
    client.abort();
    TFdStream stream(fd);

    QVERIFY(stream.writeAll("$PKLVVER*40\r\n", 1000));
    QVERIFY(peer->waitForReadyRead(5000));
    QCOMPARE(peer->readAll(), QByteArray("$PKLVVER*40\r\n"));
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);

    peer->write("$PKLVRDY*4E\r\n");
    QVERIFY(peer->waitForBytesWritten(1000));
    QSignalSpy readable(&stream, &TFdStream::readable);
    QVERIFY(readable.wait(5000));
    char buffer[64];
    QCOMPARE(stream.read(buffer, sizeof buffer), qint64(13));
    QCOMPARE(QByteArray(buffer, 13), QByteArray("$PKLVRDY*4E\r\n"));
    QCOMPARE(stream.read(buffer, sizeof buffer), qint64(0)); // nothing more now

    peer->close();
    QVERIFY(readable.wait(5000));
    QCOMPARE(stream.read(buffer, sizeof buffer), qint64(-1));
    QCOMPARE(stream.errorString(), QStringLiteral("The remote host closed the connection"));
}

void TestBatchedReads::smallChunksShareWakeUps()
{
    // A sender that writes one line at a time (as a USB bridge hands over its
    // packets) must not wake the receive thread for each of them.
    constexpr int Chunks = 300;
    TComm link(QList<TSerialPortEntry>{});
    const auto peer = connectLink(link);
    QVERIFY(peer);
    QTest::qWait(300); // no reply is awaited any more: lines are batched
    const qint64 sleeps0 = receiveThreadSleeps();
    QVERIFY(sleeps0 >= 0);
    const int fd = int(peer->socketDescriptor());
    std::thread sender([fd] {
        for (int i = 0; i < Chunks; ++i) {
            const QByteArray line = "$GPTXT," + QByteArray::number(i) + "*00\r\n";
            ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const Lines lines = waitForLines(link, Chunks, 10000);
    sender.join();
    const qint64 sleeps = receiveThreadSleeps() - sleeps0;
    QCOMPARE(lines.size(), Chunks);
    for (int i = 0; i < Chunks; ++i)
        QCOMPARE(lines.at(i), "$GPTXT," + QByteArray::number(i) + "*00\r\n");
    QVERIFY2(sleeps < Chunks / 3, qPrintable(QStringLiteral("%1 wake-ups").arg(sleeps)));
}

void TestBatchedReads::peerLeavingDuringPauseIsReported()
{
    TComm link(QList<TSerialPortEntry>{});
    auto peer = connectLink(link);
    QVERIFY(peer);
    QSignalSpy lost(&link, &TComm::connectionLost);
    QTest::qWait(300); // batching from here
    peer->write("$PKLVRDY*4E\r\n");
    QVERIFY(peer->waitForBytesWritten(1000));
    peer->close();
    QVERIFY(lost.wait(5000));
    QCOMPARE(waitForLines(link, 1), Lines{"$PKLVRDY*4E\r\n"});
    QVERIFY_THROWS_EXCEPTION(ESocketError, link.Write("$PKLVVER"));
}

QTEST_GUILESS_MAIN(TestBatchedReads)
#include "tst_batchedreads.moc"
