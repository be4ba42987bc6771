// Every way a run can fail ends with exit status 1 (2 for a usage error) and
// one clear line on standard error, never a crash or a hang. The cases run
// side by side: several wait out the device's 4000 ms time-out.

#include "cli/clitest.h"
#include "cli/scripteddevice.h"
#include "sim/simhost.h"
#include "support/testsupport.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

class TestFailures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachFailureEndsWithOneLine();
};

namespace {

// A Case names itself for failure output. It holds the arguments given to tvlctl, the exit status
// it must end with, and the messages, any one of which may fill the single error line.
struct Case {
    QString name;
    QStringList arguments;
    int exitCode;
    QStringList messages; // the one line on standard error may be any of these
};

} // namespace

// All fixtures are set up first: files in a temporary folder, network endpoints that refuse, stay
// silent or are taken, and simulators with faults. Every process is then started before any is
// awaited, so the run lasts about as long as its slowest case and not the sum of the time-outs.
void TestFailures::eachFailureEndsWithOneLine()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.ini"));
    // good.ini has a [Configuration] section and foreign.ini another section, which gives "is not
    // a configuration file". missing.ini is never written, and noFolder's parent folders do not
    // exist.
    QVERIFY(writeFile(good, "[Configuration]\r\nBaud In1=1\r\n"));
    const QString foreign = dir.filePath(QStringLiteral("foreign.ini"));
    QVERIFY(writeFile(foreign, "[Other]\r\nkey=value\r\n"));
    const QString missing = dir.filePath(QStringLiteral("missing.ini"));
    const QString noFolder = dir.filePath(QStringLiteral("no/such/folder/file"));

    // The refused port also serves the cases that must fail before connecting, so reaching the
    // network at all would give "Connection refused" instead of the expected file or usage
    // message.
    const QString refused = tcpAddress(refusedPort());
    // Listens but never answers: connections wait in the backlog.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const QString silentAddress = tcpAddress(silent.serverPort());
    // Nothing listens at this address, so UDP identification gets no reply and ends with
    // no-response.
    const QString silentUdp = QStringLiteral("127.0.0.2:%1").arg(freeUdpPort());
    QUdpSocket udpHolder;
    QVERIFY(udpHolder.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress));
    const QString busyUdp = QStringLiteral("127.0.0.2:%1").arg(udpHolder.localPort());

    TSimHost serialSim;
    // holder opens the pty first, so the program's --serial open of the same path fails as busy.
    const QString pty = serialSim.openPty();
    QSerialPort holder(pty);
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));

    // Identifies itself, sends the first two replies of the configuration
    // dump and then says nothing more.
    TScriptedDevice stalling({"$PKLVVER,3.10.1,Trevalo-3,10234,A013", {"$PKLVCF,R,3,1", "$PKLVSP,R,0,0,0,3,0"}, 0, {}});
    // Three separate hosts get the same drop setting, one per case, so each case has its own
    // connection that closes after two sentences.
    TSimFaults drop;
    drop.dropAfterSentences = 2;
    TSimHost droppingRead;
    droppingRead.setFaults(drop);
    TSimHost droppingMonitor;
    droppingMonitor.setFaults(drop);
    // A pty whose device goes away, as a USB port that is pulled out.
    TSimHost unplugged;
    unplugged.setFaults(drop);
    TSimFaults old;
    old.oldFirmware = true;
    TSimHost oldSim;
    oldSim.setFaults(old);
    TSimFaults unsupported;
    unsupported.badCapability = true;
    TSimHost unsupportedSim;
    unsupportedSim.setFaults(unsupported);

    const QString noResponse = QStringLiteral("Multiplexer does not respond");
    const QStringList lost = {QStringLiteral("The remote host closed the connection"),
                              QStringLiteral("TCP Connection lost")};
    // tcp() puts "--tcp ADDRESS" in front of a command.
    auto tcp = [](const QString &address, QStringList command) { return QStringList{QStringLiteral("--tcp"), address} + command; };
    const QString busySerial = QStringLiteral("Unable to open %1. The port may be opened by another application.");
    const QList<Case> cases = {
        {"refused identify", tcp(refused, {"identify"}), 1, {"Connection refused"}},
        {"refused monitor", tcp(refused, {"monitor", "--count", "1"}), 1, {"Connection refused"}},
        {"UDP port taken", {"--udp", busyUdp, "monitor"}, 1, {"The bound address is already in use"}},
        {"serial port busy", {"--serial", pty, "identify"}, 1, {busySerial.arg(pty)}},
        {"serial port missing", {"--serial", "/dev/tvl-no-such-port", "read"}, 1,
         {"Unable to open /dev/tvl-no-such-port: no such serial port"}},
        {"silent identify", tcp(silentAddress, {"identify"}), 1, {noResponse}},
        {"silent read", tcp(silentAddress, {"read"}), 1, {noResponse}},
        {"silent write", tcp(silentAddress, {"write", good, "--partial"}), 1, {noResponse}},
        // A monitor that has shown nothing has monitored nothing.
        {"silent monitor", tcp(silentAddress, {"monitor", "--seconds", "0.5"}), 1, {noResponse}},
        {"silent send and wait", tcp(silentAddress, {"send", "PKLVCFQ", "--wait", "PKLVRDY"}), 1, {noResponse}},
        // Sending needs no answer; the silence is still reported.
        {"silent send", tcp(silentAddress, {"send", "PKLVCF,A"}), 0, {noResponse}},
        {"silent UDP identify", {"--udp", silentUdp, "identify"}, 1, {noResponse}},
        {"dump stops", tcp(tcpAddress(stalling.port()), {"read"}), 1, {noResponse}},
        {"dropped read", tcp(tcpAddress(droppingRead.listenTcp()), {"read"}), 1, lost},
        {"dropped monitor", tcp(tcpAddress(droppingMonitor.listenTcp()), {"monitor"}), 1, lost},
        {"unplugged monitor", {"--serial", unplugged.openPty(), "monitor"}, 1, {"The serial port is no longer available"}},
        {"old firmware", tcp(tcpAddress(oldSim.listenTcp()), {"read"}), 1,
         {"TVLConfig3 has detected incompatible firmware in your Trevalo (3.6.0)"}},
        {"unsupported device", tcp(tcpAddress(unsupportedSim.listenTcp()), {"write", good, "--partial"}), 1,
         {"This version of TVLConfig does not support the connected multiplexer."}},
        // File problems are found before anything is connected.
        {"missing file", tcp(refused, {"write", missing}), 1,
         {QStringLiteral("Unable to read \"%1\": No such file or directory").arg(missing)}},
        {"not a configuration", tcp(refused, {"write", foreign}), 1,
         {QStringLiteral("\"%1\" is not a configuration file").arg(foreign)}},
        {"folder", tcp(refused, {"write", dir.path()}), 1,
         {QStringLiteral("Unable to read \"%1\": it is a folder").arg(dir.path())}},
        {"output folder missing", tcp(refused, {"read", "-o", noFolder}), 1,
         {QStringLiteral("Unable to write to %1: the folder %2 does not exist").arg(noFolder, QFileInfo(noFolder).absolutePath())}},
        {"log not creatable", tcp(refused, {"monitor", "--log", noFolder}), 1,
         {QStringLiteral("Error Creating \"%1\"").arg(noFolder)}},
        {"usage", tcp(refused, {"frobnicate"}), 2, {"unknown command 'frobnicate'"}},
    };

    // Starting all processes before finishing any runs the cases side by side.
    QList<std::shared_ptr<QProcess>> processes;
    for (const Case &c : cases)
        processes << startTvlctl(c.arguments);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        // finishTvlctl collects the process's result; finished false means the run did not end,
        // for example a hang.
        const CliResult r = finishTvlctl(*processes.at(i));
        // The case name plus everything on standard error is the message shown when any check
        // below fails.
        const QByteArray context = c.name.toUtf8() + ": " + r.err;
        QVERIFY2(r.finished, context.constData());
        QVERIFY2(r.exitCode == c.exitCode, (context + " exit " + QByteArray::number(r.exitCode)).constData());
        const QList<QByteArray> lines = r.errLines();
        // A usage error writes two lines, the second pointing to --help; every other failure
        // writes exactly one.
        QVERIFY2(lines.size() == (c.exitCode == 2 ? 2 : 1), context.constData());
        QVERIFY2(lines.first().startsWith("tvlctl: "), context.constData());
        // mid(8) strips the 8 bytes of "tvlctl: " before the rest is looked up among the case's
        // accepted messages.
        QVERIFY2(c.messages.contains(QString::fromLocal8Bit(lines.first().mid(8))), context.constData());
        // A monitor shows what came before the failure; nothing else prints.
        QVERIFY2(r.out.isEmpty() || c.arguments.contains(QStringLiteral("monitor")), context.constData());
    }
}

QTEST_GUILESS_MAIN(TestFailures)
#include "tst_failures.moc"
