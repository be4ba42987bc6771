// Where tvlctl's output goes: a failed write to standard output or to a log
// fails the run with the reason, a reader that goes away ends it quietly, and
// device text reaches a terminal with its control bytes escaped.

#include "cli/cliio.h"
#include "cli/clitest.h"
#include "cli/scripteddevice.h"
#include "cli/tvlctl.h"
#include "sim/simhost.h"

#include <QBuffer>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Checks how tvlctl's writes end: a full disk, a full log, a reader that leaves early, and
// escaping of device text on a terminal.
class TestOutputs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outputEnds_data();
    void outputEnds();
    void terminalSafe_data();
    void terminalSafe();
    void deviceTextOnTerminal_data();
    void deviceTextOnTerminal();
    void interruptWhileOutputIsStuck();
};

namespace {

// Expected text when standard output is /dev/full. The reason is the system's text for ENOSPC.
const QString FullDisk = QStringLiteral("Unable to write to standard output: No space left on device");

// status stays -1 unless RunTvlctl returns.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// In this process, so that the streams can pass for terminals.
Run runInProcess(const QStringList &arguments, bool terminal)
{
    // In-memory buffers take the two streams. The terminal flags let a test mark them as
    // terminals, which a pipe to a child process cannot do.
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    TCliIo io(out, err);
    // Both streams get the same flag, so one row checks the escaping on stdout and stderr
    // together.
    io.outTerminal = terminal;
    io.errTerminal = terminal;
    Run r;
    r.status = RunTvlctl(arguments, io);
    r.out = out.data();
    r.err = err.data();
    return r;
}

} // namespace

void TestOutputs::outputEnds_data()
{
    QTest::addColumn<QStringList>("command");
    // "full": standard output is /dev/full; "pipe": read by the test;
    // "head N": piped into head -n N, which leaves after N lines.
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Each command that writes to stdout must fail with exit 1 and FullDisk when stdout is
    // /dev/full.
    QTest::newRow("help to a full disk") << QStringList{"--help"} << "full" << 1 << FullDisk;
    QTest::newRow("identify to a full disk") << QStringList{"identify"} << "full" << 1 << FullDisk;
    QTest::newRow("read to a full disk") << QStringList{"read"} << "full" << 1 << FullDisk;
    QTest::newRow("monitor to a full disk") << QStringList{"monitor"} << "full" << 1 << FullDisk;
    // Stdout goes to a pipe the test reads, so only the log write can fail here.
    QTest::newRow("monitor log on a full disk")
        << QStringList{"monitor", "--log", "/dev/full"} << "pipe" << 1
        << "Unable to write to the log /dev/full: No space left on device";
    // head exits after three lines; tvlctl must then end with 0 and print nothing on stderr.
    QTest::newRow("monitor into head") << QStringList{"monitor"} << "head 3" << 0 << QString();
    // After its dump the device says nothing more: no write tells of the
    // reader that left.
    QTest::newRow("monitor of a quiet device into head") << QStringList{"monitor", "--filter", "mux"} << "head 3"
                                                          << 0 << QString();
    // "head 0" leaves without reading anything, so the first write already finds the reader gone.
    QTest::newRow("identify into a reader that left") << QStringList{"identify"} << "head 0" << 0 << QString();
    QTest::newRow("read into a reader that left") << QStringList{"read"} << "head 0" << 0 << QString();
}

void TestOutputs::outputEnds()
{
    QFETCH(QStringList, command);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    TSimHost sim;
    // The mux-filter row runs without traffic, so the device falls silent after its dump.
    if (!command.contains(QStringLiteral("mux")))
        sim.run([](TSimDevice &d) { d.startTraffic(20); });
    const QStringList arguments = QStringList{QStringLiteral("--tcp"), tcpAddress(sim.listenTcp())} + command;
    std::unique_ptr<QProcess> process;
    if (output.startsWith(QLatin1String("head"))) {
        // The shell reports tvlctl's status unless that is 0 (pipefail).
        keepDescriptorsFromChildren();
        process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral("bash"));
        // bash -c takes "bash" as $0, then the program path and its arguments as "$@". The text
        // after "head " is the line count: "head 3".mid(5) is "3".
        process->setArguments(QStringList{QStringLiteral("-c"),
                                          QStringLiteral("set -o pipefail; \"$@\" | head -n %1").arg(output.mid(5)),
                                          QStringLiteral("bash"), QStringLiteral(TVLCTL_PATH)} +
                              arguments);
        process->start();
    } else {
        // Without head, "full" sends stdout to /dev/full; "pipe" keeps startTvlctl's own capture.
        process = startTvlctl(arguments, [&](QProcess &p) {
            if (output == QLatin1String("full"))
                p.setStandardOutputFile(QStringLiteral("/dev/full"));
        });
    }
    const CliResult r = finishTvlctl(*process);
    // A run that did not end fails here, with its stderr as the message.
    QVERIFY2(r.finished, r.err.constData());
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    // An empty message means stderr must be empty; otherwise it must be exactly one "tvlctl: "
    // line.
    QCOMPARE(r.err, message.isEmpty() ? QByteArray() : "tvlctl: " + message.toUtf8() + '\n');
    // Exactly three lines reach the test through head, so nothing past head's limit leaks out.
    if (output == QLatin1String("head 3"))
        QCOMPARE(r.out.count('\n'), 3);
}

void TestOutputs::terminalSafe_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("shown");

    // Control bytes become \x followed by two upper-case hex digits. Tab and a CR LF pair stay as
    // they are, but a lone CR is escaped. C1 byte 0x9B is escaped whether raw or UTF-8 encoded,
    // byte by byte, while UTF-8 and 8-bit letters pass through unchanged.
    QTest::newRow("plain text") << QByteArray("$GPRMC,1,A*00\n") << QByteArray("$GPRMC,1,A*00\n");
    QTest::newRow("escape sequence") << QByteArray("A\x1b[2JB\n") << QByteArray("A\\x1B[2JB\n");
    QTest::newRow("bell, backspace, delete") << QByteArray("\x07\x08\x7f") << QByteArray("\\x07\\x08\\x7F");
    QTest::newRow("CR LF and tab stay") << QByteArray("a\tb\r\n") << QByteArray("a\tb\r\n");
    QTest::newRow("lone CR") << QByteArray("abc\rX\n") << QByteArray("abc\\x0DX\n");
    QTest::newRow("8-bit CSI") << QByteArray("\x9b" "2J") << QByteArray("\\x9B2J");
    QTest::newRow("UTF-8 CSI") << QByteArray("\xc2\x9b" "2J") << QByteArray("\\xC2\\x9B2J");
    QTest::newRow("UTF-8 letters stay") << QByteArray("Gr\xc3\xbc\xc3\x9f") << QByteArray("Gr\xc3\xbc\xc3\x9f");
    QTest::newRow("8-bit letter stays") << QByteArray("Caf\xe9") << QByteArray("Caf\xe9");
}

void TestOutputs::terminalSafe()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, shown);
    QCOMPARE(TerminalSafe(bytes), shown);
}

void TestOutputs::deviceTextOnTerminal_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QList<QByteArray>>("dump");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QByteArray>("out"); // contained in standard output
    QTest::addColumn<QByteArray>("err"); // contained in standard error

    // ready is a dump that is only the end line. badSpeed puts control bytes into a speed reply
    // field before the end line.
    const QList<QByteArray> ready{"$PKLVRDY"};
    const QList<QByteArray> badSpeed{"$PKLVSP,R,\x1b[2J,0,0,3,0", "$PKLVRDY"};
    // Each case runs twice: on a terminal the control bytes are escaped, and into a file they pass
    // through byte for byte.
    for (const bool terminal : {true, false}) {
        const QByteArray title = terminal ? " on a terminal" : " into a file";
        QTest::newRow("identify" + title) << QStringList{"identify"} << ready << terminal
                                          << (terminal ? QByteArray("device: Trevalo\\x1B]0;owned\\x07\n")
                                                       : QByteArray("device: Trevalo\x1b]0;owned\x07\n"))
                                          << QByteArray();
        QTest::newRow("monitor" + title) << QStringList{"monitor", "--count", "3"} << ready << terminal
                                         << (terminal ? QByteArray("$GPTXT,01,01,02,\\x1B[2J\\x07*")
                                                      : QByteArray("$GPTXT,01,01,02,\x1b[2J\x07*"))
                                         << QByteArray();
        // The session's own message quotes the reply.
        QTest::newRow("parameter error" + title)
            << QStringList{"monitor", "--count", "3"} << badSpeed << terminal << QByteArray()
            << (terminal ? QByteArray("Parameter error in sentence: $PKLVSP,R,\\x1B[2J,0,0,3,0\n")
                         : QByteArray("Parameter error in sentence: $PKLVSP,R,\x1b[2J,0,0,3,0\n"));
    }
}

void TestOutputs::deviceTextOnTerminal()
{
    QFETCH(QStringList, command);
    QFETCH(QList<QByteArray>, dump);
    QFETCH(bool, terminal);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // One scripted device for every row. Control bytes sit in the version reply and in the single
    // GPTXT sentence, and the dump comes from the row with a repeat of 0.
    TScriptedDevice device({"$PKLVVER,3.10.1,Trevalo\x1b]0;owned\x07,10234,A011", dump, 0,
                            {"$GPTXT,01,01,02,\x1b[2J\x07"}});
    const Run r = runInProcess(QStringList{QStringLiteral("--tcp"), tcpAddress(device.port())} + command, terminal);
    // Checked with contains, because other output surrounds the line under test.
    QVERIFY2(r.out.contains(out), r.out.constData());
    QVERIFY2(r.err.contains(err), r.err.constData());
    // Nothing the terminal would act on gets through.
    if (terminal)
        QVERIFY(!r.out.contains('\x1b') && !r.err.contains('\x1b') && !r.out.contains('\x07'));
}

void TestOutputs::interruptWhileOutputIsStuck()
{
    // A reader that does not read: once the smallest pipe is full, tvlctl
    // waits in a write and cannot take Ctrl-C the usual way.
    QList<QByteArray> flood;
    for (int i = 0; i < 20; ++i)
        flood << "$GPTXT,01,01,02,LINE " + QByteArray::number(i);
    // The 20 flood lines are repeated every 5 ms, so the device keeps sending while tvlctl is
    // stuck.
    TScriptedDevice device({"$PKLVVER,3.10.1,Trevalo-3,10234,A011", flood, 5, {}});
    int pipe[2];
    QCOMPARE(::pipe(pipe), 0);
    // Shrinks the pipe to 4096 bytes, so it fills after a few lines. F_SETPIPE_SZ returns the new
    // size, which is positive on success.
    QVERIFY(::fcntl(pipe[0], F_SETPIPE_SZ, 4096) > 0);
    const auto process = startTvlctl({QStringLiteral("--tcp"), tcpAddress(device.port()), QStringLiteral("monitor")},
                                     [out = pipe[1]](QProcess &p) {
                                         // Runs in the child after fork, putting the pipe's write
                                         // end in place of stdout.
                                         p.setChildProcessModifier([out] { ::dup2(out, STDOUT_FILENO); });
                                     });
    ::close(pipe[1]);
    const auto pid = pid_t(process->processId());
    QVERIFY(pid > 0);
    // While the device floods, what waits in the pipe stops growing: tvlctl
    // is stuck in a write.
    const auto queued = [&] {
        int n = 0;
        return ::ioctl(pipe[0], FIONREAD, &n) == 0 ? n : -1;
    };
    int before = -1;
    // Samples every 250 ms for up to 40 rounds (10 s). It stops once a non-zero count stays the
    // same over one interval: for example, 4096, then 4096 after 250 ms.
    for (int i = 0; i < 40 && (before <= 0 || before != queued()); ++i) {
        before = queued();
        QTest::qWait(250);
    }
    // A steady non-zero count while tvlctl still runs means its write is blocked.
    QVERIFY(before > 0 && before == queued());
    QCOMPARE(process->state(), QProcess::Running);

    ::kill(pid, SIGINT);
    // If the first SIGINT did not end the process within 300 ms, a second one is sent. Either way
    // it must end within 5 seconds.
    QTest::qWait(300);
    if (process->state() == QProcess::Running)
        ::kill(pid, SIGINT);
    QVERIFY(process->waitForFinished(5000));
    ::close(pipe[0]);
}

QTEST_GUILESS_MAIN(TestOutputs)
#include "tst_outputs.moc"
