// A client that asks for the configuration again and again and never reads:
// the simulator holds a bounded amount of output for it and leaves its
// further commands unread, as a device whose transmit buffer is full. Once
// the client reads, every command it sent has its whole answer.

#include "sim/simfrontend.h"
#include "sim/simhost.h"

#include <QElapsedTimer>
#include <QTest>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class TestSimOutputBound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void silentClientHoldsTheDeviceBack_data();
    void silentClientHoldsTheDeviceBack();
    void silentClientHoldsTheNetworkModuleBack();
};

namespace {

const QByteArray ConfigQuery = "$PKLVCFQ*55\r\n";
const QByteArray Ready = "$PKLVRDY*4E\r\n";
// Far below what the commands below would pile up unbounded (over 800 KB).
constexpr qint64 Bound = 4 * TSimFrontEnd::HighWater;

// A TCP client with a small receive window, so that what it does not read
// piles up in the simulator rather than in the loopback's buffers.
int connectTcp(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// Writes from data[from] on for at most ms, without reading; returns the new
// position.
qsizetype writeFor(int fd, const QByteArray &data, qsizetype from, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (from < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + from, size_t(data.size() - from));
        if (n > 0) {
            from += n;
            continue;
        }
        if (clock.elapsed() >= ms)
            break;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return from;
}

} // namespace

void TestSimOutputBound::silentClientHoldsTheDeviceBack_data()
{
    QTest::addColumn<bool>("pty");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("commands");
    QTest::newRow("tcp") << false << 0 << 2000;
    QTest::newRow("tcp, paced") << false << 8000000 << 2000;
    QTest::newRow("pty") << true << 0 << 2000;
}

void TestSimOutputBound::silentClientHoldsTheDeviceBack()
{
    QFETCH(bool, pty);
    QFETCH(int, baud);
    QFETCH(int, commands);
    TSimHost sim;
    sim.setBaud(baud);
    int fd = -1;
    if (pty) {
        const QString path = sim.openPty();
        QVERIFY(!path.isEmpty());
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } else {
        fd = connectTcp(sim.listenTcp());
    }
    QVERIFY(fd >= 0);
    const QByteArray queries = ConfigQuery.repeated(commands);

    qsizetype written = writeFor(fd, queries, 0, 500);
    // Let the device do whatever it will with what it got.
    qint64 seen = -1;
    for (int i = 0; i < 30; ++i) {
        QTest::qWait(50);
        const qint64 now = sim.run([](TSimDevice &d) { return d.receivedCount(); });
        if (now == seen)
            break;
        seen = now;
    }
    const qint64 peak = sim.peakBacklog();
    QVERIFY2(peak <= Bound, qPrintable(QStringLiteral("%1 bytes held").arg(peak)));
    // A terminal buffers little, so the device must have left commands
    // unread; on loopback TCP's buffers may have taken every answer.
    if (pty)
        QVERIFY2(seen < commands, qPrintable(QString::number(seen)));

    // Now the client reads: nothing was lost on the way.
    QByteArray tail;
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    while (answered < commands && clock.elapsed() < 10000) {
        written = writeFor(fd, queries, written, 0);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        tail.append(buffer, qsizetype(n));
        answered += int(tail.count(Ready));
        const qsizetype lastLf = tail.lastIndexOf('\n');
        tail.remove(0, lastLf + 1);
    }
    ::close(fd);
    QCOMPARE(answered, commands);
    QVERIFY(sim.peakBacklog() <= Bound);
}

void TestSimOutputBound::silentClientHoldsTheNetworkModuleBack()
{
    TSimSettings settings;
    settings.model = TSimModel::Ethernet;
    TSimHost sim(settings);
    const int fd = connectTcp(sim.startNetModule());
    QVERIFY(fd >= 0);
    // Setup record queries: 4 bytes in, 124 out, several times what loopback
    // TCP buffers.
    constexpr int Queries = 60000;
    const QByteArray queries = QByteArray::fromHex("000000f8").repeated(Queries);
    qsizetype written = writeFor(fd, queries, 0, 500);
    QTest::qWait(200);
    const qint64 peak = sim.runNetModule([](TSimNetModule &m) { return m.peakBacklog(); });
    QVERIFY2(peak <= Bound, qPrintable(QStringLiteral("%1 bytes held").arg(peak)));

    qint64 received = 0;
    const qint64 expected = qint64(Queries) * TSimNetModule::SetupRecordSize;
    QElapsedTimer clock;
    clock.start();
    while (received < expected && clock.elapsed() < 10000) {
        written = writeFor(fd, queries, written, 0);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            received += n;
    }
    ::close(fd);
    QCOMPARE(received, expected);
}

QTEST_GUILESS_MAIN(TestSimOutputBound)
#include "tst_simoutputbound.moc"
