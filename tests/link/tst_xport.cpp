// TXPort on its sockets against a module played from the hand-written
// operations of tests/data/netmodule/conversations.txt, on a loopback port.

#include "../network/goldenmodule.h"
#include "common/errors.h"
#include "network/moduleformat.h"
#include "network/xport_link.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

// Answers each expected message with the module's messages that follow it,
// and keeps what the tool sent.
class ScriptedModule : public QObject
{
public:
    // The conversation in order; fromTool marks the tool's messages, and the rest are the module's
    // replies.
    QList<GoldenMessage> script;
    // Every message the tool sent, over UDP or TCP, in arrival order; its size numbers the next
    // expected message.
    QList<QByteArray> received;
    int connections = 0;

    // Binds UDP on the same port number the TCP server got, closing and retrying up to 20 times
    // when that UDP port is taken. It returns 0 when listen fails.
    quint16 start()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!m_tcp.listen(QHostAddress::LocalHost, 0)) return 0;
            if (m_udp.bind(QHostAddress::LocalHost, m_tcp.serverPort())) break;
            m_tcp.close();
        }
        connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
            while (m_udp.hasPendingDatagrams()) {
                // Each datagram is recorded, and the script's replies go back to the datagram's
                // sender address and port.
                const QNetworkDatagram d = m_udp.receiveDatagram();
                received << d.data();
                for (const QByteArray &answer : answersAfter(received.size() - 1))
                    m_udp.writeDatagram(answer, d.senderAddress(), quint16(d.senderPort()));
            }
        });
        connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
            // Every accepted connection is counted, so the test can check that no operation opened
            // more than one.
            while (QTcpSocket *s = m_tcp.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return m_tcp.serverPort();
    }

private:
    // The tool's message number n and the module's answers to it.
    QList<QByteArray> answersAfter(int n)
    {
        // Counts tool messages as it walks the script and collects the module messages that follow
        // tool message n. For the script tool, module A, module B, tool, module C, n = 0 gives A
        // and B and n = 1 gives C.
        QList<QByteArray> answers;
        int sent = -1;
        for (const GoldenMessage &m : std::as_const(script)) {
            if (m.fromTool)
                ++sent;
            else if (sent == n)
                answers << m.bytes;
        }
        return answers;
    }
    qsizetype expectedSize(int n) const
    {
        // Gives the size of the tool's message n, or 0 once the script has no more tool messages.
        int sent = -1;
        for (const GoldenMessage &m : script) {
            if (m.fromTool && ++sent == n) return m.bytes.size();
        }
        return 0;
    }
    void serve(QTcpSocket *s)
    {
        // TCP has no message boundaries, so bytes collect in m_pending and are cut into messages
        // by the sizes the script expects. The loop stops when no message is expected or its bytes
        // are not all in yet.
        m_pending += s->readAll();
        for (;;) {
            const qsizetype size = expectedSize(int(received.size()));
            if (size == 0 || m_pending.size() < size) return;
            received << m_pending.left(size);
            m_pending.remove(0, size);
            for (const QByteArray &answer : answersAfter(int(received.size()) - 1))
                s->write(answer);
        }
    }

    QUdpSocket m_udp;
    QTcpServer m_tcp;
    QByteArray m_pending;
};

namespace
{
// Short waits: a silent module costs milliseconds. The timing checks below
// are fractions of them, as they would be of the program's own.
constexpr TXPort::Timing Quick{100, 500, 50, 50};
constexpr qint64 Early(int ms)
{
    // Ninety-five percent of ms, for example Early(100) = 95, so a wait cut slightly short by
    // clock rounding still passes.
    return ms * 19 / 20;
} // the clocks' granularity
} // namespace

class TestXPort : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void programWaits();
    void operations_data();
    void operations();
    void assignmentIsOneDatagram();
    void silentNetworkFindsNothing();
    void silentModuleFailsAfterReadTimeOut();
    void refusedConnection();
};

void TestXPort::programWaits()
{
    // A default-constructed TXPort carries the program's own waits, and defaultTiming agrees with
    // them.
    const TXPort xport;
    QCOMPARE(xport.timing().receiveMs, 1000);
    QCOMPARE(xport.timing().connectMs, 5000);
    QCOMPARE(xport.timing().readMs, 500);
    QCOMPARE(xport.timing().resetPauseMs, 500);
    QCOMPARE(TXPort::defaultTiming().connectMs, 5000);
}

void TestXPort::operations_data()
{
    QTest::addColumn<GoldenBlock>("block");
    // One data row per block of the conversations file, named after the block.
    for (const GoldenBlock &b :
         readGoldenBlocks(goldenDataPath(QStringLiteral("netmodule/conversations.txt"))))
        QTest::newRow(b.name().constData()) << b;
}

void TestXPort::operations()
{
    QFETCH(GoldenBlock, block);
    bool ok = false;
    ScriptedModule module;
    module.script = goldenConversation(block, &ok);
    // goldenConversation sets ok to false when the block cannot be turned into a script.
    QVERIFY(ok);
    const quint16 port = module.start();
    QVERIFY(port != 0);
    TXPort xport;
    xport.setTiming(Quick);
    // Broadcasts go to loopback, where the scripted module listens.
    xport.setBroadcastAddress(QStringLiteral("127.0.0.1"));
    xport.setPort(port);

    // The block's first line names the operation to run.
    const QByteArray name = block.lines.first().rest;
    QString result;
    QByteArray record;
    if (name.startsWith("search")) {
        const int found = xport.Search();
        QCOMPARE(found, xport.found().size());
        result = found == 0 ? QStringLiteral("none") : xport.found().join(QStringLiteral(" | "));
    } else if (name.startsWith("get-setup")) {
        result = xport.GetSetup(QStringLiteral("127.0.0.1"), record) ? QStringLiteral("ok")
                                                                     : QStringLiteral("failed");
        if (result == QLatin1String("ok"))
            QCOMPARE(record.toHex(' '), module.script.at(1).bytes.toHex(' '));
    } else if (name.startsWith("factory-reset")) {
        QElapsedTimer clock;
        clock.start();
        const bool reset = xport.FactoryReset(QStringLiteral("127.0.0.1"));
        result = reset ? QStringLiteral("ok") : QStringLiteral("failed");
        if (reset) // two pauses between the writes
            QVERIFY(clock.elapsed() >= Early(2 * Quick.resetPauseMs));
    } else {
        QFAIL("no operation of that name");
    }
    QCOMPARE(result, QString::fromLatin1(block.value("result")));

    QList<QByteArray> sent;
    for (const GoldenMessage &m : std::as_const(module.script)) {
        if (m.fromTool) sent << m.bytes.toHex(' ');
    }
    QList<QByteArray> received;
    for (const QByteArray &r : std::as_const(module.received))
        received << r.toHex(' ');
    // The module must have received the script's tool messages, exactly and in order.
    QCOMPARE(received, sent);
    // An operation may use at most one TCP connection.
    QVERIFY(module.connections <= 1);
}

void TestXPort::assignmentIsOneDatagram()
{
    QUdpSocket module;
    QVERIFY(module.bind(QHostAddress::LocalHost, 0));
    TXPort xport;
    xport.setTiming(Quick);
    xport.setBroadcastAddress(QStringLiteral("127.0.0.1"));
    xport.setPort(module.localPort());
    const TAssignIPCheck check =
        CheckAssignIP(QStringLiteral("00-20-4A-C9-19-08"), QStringLiteral("192.168.1.40"));
    xport.SendBroadcast(check.message);
    QVERIFY(module.waitForReadyRead(3000));
    // The whole message must arrive as one datagram with exactly these bytes.
    QCOMPARE(module.receiveDatagram().data(),
             parseGoldenBytes("00 00 00 FC 49 50 2D 53 45 54 55 50 00 00 19 08 "
                              "C0 A8 01 28"));
}

void TestXPort::silentNetworkFindsNothing()
{
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    TXPort xport;
    xport.setTiming(Quick);
    xport.setBroadcastAddress(QStringLiteral("127.0.0.1"));
    xport.setPort(silent.localPort());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(xport.Search(), 0);
    QVERIFY(xport.found().isEmpty());
    // A search that finds nothing still waits out one receive time-out, at least 95 ms with Quick
    // timing.
    QVERIFY(clock.elapsed() >= Early(Quick.receiveMs)); // one receive time-out
}

void TestXPort::silentModuleFailsAfterReadTimeOut()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    TXPort xport;
    xport.setTiming(Quick);
    xport.setPort(silent.serverPort());
    QByteArray record("untouched");
    // A module that accepts but never answers makes GetSetup fail and leaves record unchanged.
    QVERIFY(!xport.GetSetup(QStringLiteral("127.0.0.1"), record));
    QCOMPARE(record, QByteArray("untouched"));
    QVERIFY(!xport.SetSetup(QStringLiteral("127.0.0.1"), QByteArray(124, '\0'), false));
    // With the same silent module, SetSetup returns false but FactoryReset throws ESocketError.
    QVERIFY_THROWS_EXCEPTION(ESocketError, xport.FactoryReset(QStringLiteral("127.0.0.1")));
}

void TestXPort::refusedConnection()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        // The probe closes at the end of this block, so nothing listens on its port afterwards.
        closedPort = probe.serverPort();
    }
    TXPort xport;
    xport.setTiming(Quick);
    xport.setPort(closedPort);
    // Probe reports a refused connection as false, while FactoryReset below throws with the
    // socket's message.
    QVERIFY(!xport.Probe(QStringLiteral("127.0.0.1"), 500));
    try {
        xport.FactoryReset(QStringLiteral("127.0.0.1"));
        QFAIL("no error");
    } catch (const ESocketError &e) {
        QCOMPARE(e.message(), QStringLiteral("Connection refused"));
    }
}

QTEST_GUILESS_MAIN(TestXPort)
#include "tst_xport.moc"
