// monitor against the simulated multiplexer over TCP, UDP and a pty: every
// replayed line in order at the serial link's full rate, the source filter
// and TAG blocks, the traffic log, and Ctrl-C.

#include "cli/clitest.h"
#include "sim/simhost.h"
#include "sim/simconfig.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsEveryReplayedLineInOrder_data();
    void showsEveryReplayedLineInOrder();
    void filterAndTagBlocks_data();
    void filterAndTagBlocks();
    void interruptEndsWithCompleteLog_data();
    void interruptEndsWithCompleteLog();
    void secondsEndTheRun();
    void reconnectAfterDrop();

private:
    QTemporaryDir m_dir;
};

namespace {

constexpr int FullRate = 460800;

bool hasSentence(TSimHost &sim, const QByteArray &start)
{
    for (const QByteArray &s : sim.receivedSentences()) {
        if (s.startsWith(start))
            return true;
    }
    return false;
}

// The port is taken once tvlctl listens on it.
bool udpPortTaken(quint16 port)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress::Any, port, QAbstractSocket::DontShareAddress);
}

// Reads standard output until it holds the text.
bool waitForOutput(QProcess &process, QByteArray &seen, const QByteArray &text, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text) && !deadline.hasExpired()) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardOutput();
    }
    return seen.contains(text);
}

// The replies of a connect: version, the configuration dump and its end.
int connectReplies(TSimHost &sim)
{
    return 2 + sim.run([](TSimDevice &d) { return int(d.configHandler().dump().size()); });
}

} // namespace

void TestMonitor::showsEveryReplayedLineInOrder_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("tcp") << QStringLiteral("--tcp");
    QTest::newRow("pty") << QStringLiteral("--serial");
    QTest::newRow("udp") << QStringLiteral("--udp");
    QTest::newRow("udp-all") << QStringLiteral("--udp-all");
}

void TestMonitor::showsEveryReplayedLineInOrder()
{
    QFETCH(QString, link);
    TSimHost sim;
    sim.setBaud(FullRate);
    const bool udp = link.startsWith(QLatin1String("--udp"));
    QString address;
    quint16 udpPort = 0;
    if (link == QLatin1String("--tcp")) {
        address = tcpAddress(sim.listenTcp());
    } else if (link == QLatin1String("--serial")) {
        address = sim.openPty();
    } else {
        // The device cannot share the tool's port on one machine, so it sends
        // from another; what the tool sends it never reaches the device.
        udpPort = freeUdpPort();
        QVERIFY(sim.startUdp(QHostAddress(QStringLiteral("127.0.0.2")), freeUdpPort(), QHostAddress::LocalHost, udpPort));
        address = QStringLiteral("127.0.0.2:%1").arg(udpPort);
    }
    QVERIFY(!address.isEmpty());
    const QString capture = m_dir.filePath(QStringLiteral("capture-%1.nmea").arg(QTest::currentDataTag()));
    const QList<QByteArray> replayed = writeCapture(capture, 400);
    // Over UDP what the tool sends to 127.0.0.2 lands on its own listener:
    // with "UDP All" its keep-alive and version request come back to it.
    const int replies = !udp ? connectReplies(sim) : link == QLatin1String("--udp-all") ? 2 : 0;

    auto process = startTvlctl({link, address, QStringLiteral("monitor"), QStringLiteral("--count"),
                                QString::number(replayed.size() + replies)});
    if (udp)
        QTRY_VERIFY_WITH_TIMEOUT(udpPortTaken(udpPort), 10000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(hasSentence(sim, "$PKLVCF,A"), 10000);
    QVERIFY(sim.run([&](TSimDevice &d) { return d.startReplay(capture, 0, false); }));

    const CliResult r = finishTvlctl(*process);
    QVERIFY2(r.finished, r.out.right(200).constData());
    QCOMPARE(r.exitCode, 0);
    QList<QByteArray> traffic;
    int own = 0;
    for (const QByteArray &line : r.outLines()) {
        if (line.startsWith("$PKLV"))
            ++own;
        else
            traffic << line;
    }
    QCOMPARE(traffic, replayed);
    QCOMPARE(own, replies);
    QCOMPARE(sim.checksumErrors(), 0);
}

void TestMonitor::filterAndTagBlocks_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("tag");
    QTest::addColumn<int>("kind");    // source kind that must be seen (with --tag)
    QTest::addColumn<int>("channel"); // and its channel (channel sources)

    QTest::newRow("input 2 with TAG") << QStringLiteral("2") << true << int(skChannel) << 2;
    QTest::newRow("NMEA 2000 with TAG") << QStringLiteral("n2k") << true << int(skNumber) << 0;
    QTest::newRow("all with TAG") << QStringLiteral("all") << true << int(skChannel) << 1;
    // The sources still send TAG blocks; the lines shown leave them out.
    QTest::newRow("all without TAG") << QStringLiteral("all") << false << int(skNone) << 0;
}

void TestMonitor::filterAndTagBlocks()
{
    QFETCH(QString, filter);
    QFETCH(bool, tag);
    QFETCH(int, kind);
    QFETCH(int, channel);
    TSimSettings settings;
    settings.tagBlocks = true;
    TSimHost sim(settings);
    QStringList arguments = {QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("monitor"),
                             QStringLiteral("--filter"), filter, QStringLiteral("--count"), QStringLiteral("60")};
    if (tag)
        arguments << QStringLiteral("--tag");
    auto process = startTvlctl(arguments);

    // Sources are known by the unique ID, which the read has to learn first.
    QByteArray seen;
    QVERIFY(waitForOutput(*process, seen, "$PKLVRDY"));
    const int before = seen.count('\n');
    sim.run([](TSimDevice &d) { d.startTraffic(0); });
    const CliResult r = finishTvlctl(*process);
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = (seen + r.out).split('\n').mid(before, 60 - before);
    QCOMPARE(lines.size(), 60 - before);

    bool wanted = false;
    for (const QByteArray &line : lines) {
        QCOMPARE(line.startsWith('\\'), tag);
        const TSentence s(line + "\r\n", "TVL3SIM");
        const bool passes = filter == QLatin1String("all") || s.SourceKind == skNone ||
                            (s.SourceKind == skNumber && filter == QLatin1String("n2k")) ||
                            (s.SourceKind == skChannel && QString::number(s.SourceChannel) == filter);
        QVERIFY2(passes, line.constData());
        wanted = wanted || (s.SourceKind == kind && (kind == skNumber || s.SourceChannel == channel));
    }
    // Without --tag the source cannot be seen.
    QVERIFY(wanted || !tag);
}

void TestMonitor::interruptEndsWithCompleteLog_data()
{
    QTest::addColumn<bool>("diagnostic");
    QTest::newRow("plain") << false;
    QTest::newRow("diagnostic") << true;
}

void TestMonitor::interruptEndsWithCompleteLog()
{
    QFETCH(bool, diagnostic);
    TSimHost sim;
    const QString log = m_dir.filePath(QStringLiteral("%1.txt").arg(QTest::currentDataTag()));
    QStringList arguments = {QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("monitor"),
                             QStringLiteral("--log"), log};
    if (diagnostic)
        arguments << QStringLiteral("--diagnostic");
    auto process = startTvlctl(arguments);
    QByteArray seen;
    QVERIFY(waitForOutput(*process, seen, "$PKLVRDY"));
    ::kill(pid_t(process->processId()), SIGINT);
    const CliResult r = finishTvlctl(*process, 5000);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    seen += r.out;
    QVERIFY(seen.endsWith('\n'));

    // Sent lines without checksum, received ones as they came, each with CR LF.
    const QByteArray content = readFile(log);
    QVERIFY(content.endsWith("\r\n"));
    QList<QByteArray> sent;
    QList<QByteArray> received;
    const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d TCP(<-|->)\\] (.*)$"));
    for (const QByteArray &line : content.split('\n').mid(0, content.count('\n'))) {
        QVERIFY(line.endsWith('\r'));
        QByteArray text = line.chopped(1);
        bool isSent = !text.contains('*');
        if (diagnostic) {
            const QRegularExpressionMatch m = stamp.match(QString::fromLatin1(text));
            QVERIFY2(m.hasMatch(), text.constData());
            isSent = m.captured(1) == QLatin1String("->");
            text = m.captured(2).toLatin1();
        }
        (isSent ? sent : received) << text;
    }
    QCOMPARE(sent.mid(0, 3), QList<QByteArray>({"$PKLVCF,A", "$PKLVVER", "$PKLVCFQ"}));
    QCOMPARE(received, seen.split('\n').mid(0, seen.count('\n')));
}

void TestMonitor::secondsEndTheRun()
{
    TSimHost sim;
    sim.run([](TSimDevice &d) { d.startTraffic(50); });
    const CliResult r = runTvlctl({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("monitor"),
                                   QStringLiteral("--seconds"), QStringLiteral("0.5")});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    QVERIFY(r.outLines().contains(FrameSentence("$PKLVRDY").chopped(2)));
}

void TestMonitor::reconnectAfterDrop()
{
    // The device goes away and comes back on the same port: monitoring goes
    // on after a new identification, with one line on standard error for
    // the loss and one for the return, however many attempts fail between.
    auto sim = std::make_unique<TSimHost>();
    const quint16 port = sim->listenTcp();
    auto process = startTvlctl({QStringLiteral("--tcp"), tcpAddress(port), QStringLiteral("monitor"),
                                QStringLiteral("--reconnect"), QStringLiteral("--seconds"), QStringLiteral("60")});
    QByteArray seen;
    QVERIFY(waitForOutput(*process, seen, "$PKLVRDY"));
    sim.reset();
    QByteArray err;
    QDeadlineTimer lost(10000);
    while (!err.contains("trying again") && !lost.hasExpired()) {
        process->waitForReadyRead(50);
        err += process->readAllStandardError();
    }
    QVERIFY2(err.contains("trying again every 2 s"), err.constData());
    // At least one attempt finds nobody listening.
    QTest::qWait(2500);

    sim = std::make_unique<TSimHost>();
    QCOMPARE(sim->listenTcp(port), port);
    sim->run([](TSimDevice &d) { d.startTraffic(50); });
    // The configuration read again, then traffic after it.
    QByteArray again;
    QVERIFY(waitForOutput(*process, again, "$PKLVRDY", 15000));
    QVERIFY(QTest::qWaitFor([&] {
        process->waitForReadyRead(50);
        again += process->readAllStandardOutput();
        return again.mid(again.indexOf("$PKLVRDY")).count('\n') > 5;
    }, 10000));

    ::kill(pid_t(process->processId()), SIGINT);
    const CliResult r = finishTvlctl(*process, 5000);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    err += r.err;
    const QList<QByteArray> errLines = err.split('\n').mid(0, err.count('\n'));
    QCOMPARE(errLines.size(), 2);
    QVERIFY2(errLines.at(0).startsWith("tvlctl: ") && errLines.at(0).endsWith("; trying again every 2 s"),
             errLines.at(0).constData());
    QCOMPARE(errLines.at(1), QByteArray("tvlctl: connected again"));
}

QTEST_GUILESS_MAIN(TestMonitor)
#include "tst_monitor.moc"
