// read saves only what is the device's configuration, ends in time and writes
// any target without reading it: a reply that does not read, a value outside
// its range, a text the reader would drop and a table longer than the device
// holds fail the read (--keep-going saves with warnings); a dump without end
// meets the deadline; a FIFO, a device, /dev/stdout and a full disk are
// written as what they are.

#include "cli/clitest.h"
#include "cli/scripteddevice.h"
#include "sim/simhost.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Runs read against scripted devices and against the simulator, judging exit codes, stderr and the
// saved file.
class TestReadChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every row writes its file into this one directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void read_data();
    void read();
    void targets_data();
    void targets();
    void interruptedWhileSavingLeavesNothing();

private:
    // Lives as long as the test object; names taken from data tags keep the rows' files apart.
    QTemporaryDir m_dir;
};

namespace {

// The two version replies differ only in their last field. The "without NMEA 2000" row uses
// WithoutN2K, where priority has the range 0 to 4.
const QByteArray WithN2K = "$PKLVVER,3.10.1,Trevalo-3,10234,A011";
const QByteArray WithoutN2K = "$PKLVVER,3.10.1,Trevalo-3,10234,A001";

// A dump with every kind of reply, every value in its range.
QList<QByteArray> cleanDump()
{
    // Ends with the $PKLVRDY line; "dump without end" drops that line to test the deadline.
    return {"$PKLVCF,R,3,1", "$PKLVSP,R,0,0,0,3,0", "$PKLVID,R,,,,,II", "$PKLVUI,R,BOAT", "$PKLVDR,R,1F,1,01,0",
            "$PKLVIN,R,0,0,0,0", "$PKLVPR,R,1,0,0,0,2", "$PKLVOP,R,00000000", "$PKLVCNV,R,00000001",
            "$PKLVNO,R,0000000B", "$PKLVNF,R,1,0,0,0,0,0", "$PKLVNA,R,20,21,22,23,24,-", "$PKLVND,R,0,0,0,0,0,0",
            "$PKLVRTE,R,GPRMC,01,0,01,0000000000000000", "$PKLVMB,R,X,1,100,H,I,,1,C,C,ENGINE,00",
            "$PKLVMOB,R,244123456,V", "$PKLVRDY"};
}

// The clean dump with the reply of one address replaced.
QList<QByteArray> dumpWith(const QByteArray &reply)
{
    // The address is the text before the first comma: "$PKLVSP,R,x,0,0,3,0" gives "$PKLVSP". The
    // comma is appended before matching, so only lines of that exact address are replaced. An
    // address found nowhere leaves the dump unchanged.
    QList<QByteArray> dump = cleanDump();
    const QByteArray address = reply.left(reply.indexOf(','));
    for (QByteArray &line : dump) {
        if (line.startsWith(address + ','))
            line = reply;
    }
    return dump;
}

// Reads everything a FIFO gets, on a thread of its own, until its writer has
// been and gone; a writer that never comes is given up once the run is over.
class FifoReader
{
public:
    // The read end is opened non-blocking, so open does not wait for a writer. Before data
    // arrives, a read of 0 just means no writer yet, so the thread sleeps and retries. After data
    // has arrived, a read of 0 means the writer closed, and the loop ends.
    explicit FifoReader(const QString &path)
        : m_thread([this, path = QFile::encodeName(path)] {
              const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
              char buffer[4096];
              // Counts down only after finish sets m_over, so a writer that never came is waited
              // for about 200 more rounds.
              int grace = 200; // polls of 10 ms once the run is over
              while (fd >= 0 && (!m_over || grace-- > 0)) {
                  pollfd p{fd, POLLIN, 0};
                  ::poll(&p, 1, 10);
                  const ssize_t n = ::read(fd, buffer, sizeof buffer);
                  if (n > 0)
                      m_data.append(buffer, n);
                  else if (n == 0 && !m_data.isEmpty())
                      break;
                  else
                      ::usleep(10000);
              }
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    // m_data is returned only after join, so the thread has stopped appending by then.
    QByteArray finish()
    {
        m_over = true;
        m_thread.join();
        return m_data;
    }
    // Joins if finish was never called, since destroying a joinable std::thread calls
    // std::terminate.
    ~FifoReader()
    {
        if (m_thread.joinable())
            finish();
    }

private:
    QByteArray m_data;
    // Atomic because the reading thread polls it while the test thread sets it.
    std::atomic<bool> m_over{false};
    // Declared last, so m_data and m_over are built before the thread starts using them.
    std::thread m_thread;
};

} // namespace

void TestReadChecks::read_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QList<QByteArray>>("dump");
    QTest::addColumn<int>("repeatMs");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages"); // standard error, each after "tvlctl: "

    const QStringList none;
    // Rows that stop without --keep-going append this hint to the reason.
    const QString refused = QStringLiteral("%1; --keep-going saves what was read");
    QTest::newRow("clean") << WithN2K << cleanDump() << 0 << none << 0 << QStringList();

    const QString notNumber = QStringLiteral("$PKLVSP,R,x,0,0,3,0: Baud In1 \"x\" is not a number");
    // Row columns: version reply, dump, repeat in ms, extra options, exit code, expected stderr
    // lines.
    QTest::newRow("parameter error") << WithN2K << dumpWith("$PKLVSP,R,x,0,0,3,0") << 0 << none << 1
                                     << QStringList{refused.arg(notNumber)};
    // With --keep-going the same fault becomes a warning, and the file is saved with exit code 0.
    QTest::newRow("parameter error, keep going") << WithN2K << dumpWith("$PKLVSP,R,x,0,0,3,0") << 0
                                                 << QStringList{"--keep-going"} << 0
                                                 << QStringList{"warning: " + notNumber};
    QTest::newRow("speed 9") << WithN2K << dumpWith("$PKLVSP,R,9,0,0,3,0") << 0 << none << 1
                             << QStringList{refused.arg("$PKLVSP,R,9,0,0,3,0: Baud In1 \"9\" is outside the range 0 to 5")};
    QTest::newRow("priority 10 without NMEA 2000")
        << WithoutN2K << dumpWith("$PKLVPR,R,10,0,0,0,2") << 0 << none << 1
        << QStringList{refused.arg("$PKLVPR,R,10,0,0,0,2: Priority In1 \"10\" is outside the range 0 to 4")};
    // 300 does not fit in a byte, so it fails on the range 0 to 99 like any other value past 99.
    QTest::newRow("divider 300, beyond its byte")
        << WithN2K << dumpWith("$PKLVRTE,R,GPRMC,01,300,01,0000000000000000") << 0 << none << 1
        << QStringList{refused.arg("$PKLVRTE,R,GPRMC,01,300,01,0000000000000000: Div \"300\" is outside the range 0 to 99")};
    QTest::newRow("divider 150")
        << WithN2K << dumpWith("$PKLVRTE,R,GPRMC,01,150,01,0000000000000000") << 0 << QStringList{"--keep-going"} << 0
        << QStringList{"warning: $PKLVRTE,R,GPRMC,01,150,01,0000000000000000: Div \"150\" is outside the range 0 to 99"};
    QTest::newRow("register 999999")
        << WithN2K << dumpWith("$PKLVMB,R,X,1,999999,H,I,,1,C,C,ENGINE,00") << 0 << none << 1
        << QStringList{refused.arg("$PKLVMB,R,X,1,999999,H,I,,1,C,C,ENGINE,00: Register \"999999\" is outside the range 0 to 65535")};
    // The stderr quote shows the escape as \x1B, in the same escaping as the terminal output.
    QTest::newRow("talker ID with an escape")
        << WithN2K << dumpWith("$PKLVID,R,\x1b[,,,,II") << 0 << none << 1
        << QStringList{refused.arg("$PKLVID,R,\\x1B[,,,,II: Talker ID1 \"\\x1B[\" holds \\x1B, which cannot travel in a sentence field")};
    QTest::newRow("talker ID of three letters")
        << WithN2K << dumpWith("$PKLVID,R,GPS,,,,II") << 0 << none << 1
        << QStringList{refused.arg("$PKLVID,R,GPS,,,,II: Talker ID1 \"GPS\" is longer than 2 characters: it is not taken")};
    QTest::newRow("talker ID reply cut short") << WithN2K << dumpWith("$PKLVID,R,GP") << 0 << none << 1
                                               << QStringList{refused.arg("$PKLVID,R,GP: field 3 (Talker ID2) is missing")};
    QList<QByteArray> nineMobs = cleanDump();
    // Inserted before the last line, the end line, so with the clean dump's own entry there are
    // nine.
    for (int i = 1; i <= 8; ++i)
        nineMobs.insert(nineMobs.size() - 1, "$PKLVMOB,R,21100000" + QByteArray::number(i) + ",V");
    QTest::newRow("nine AIS MOB entries")
        << WithN2K << nineMobs << 0 << none << 1
        << QStringList{refused.arg("the multiplexer reported 9 AIS MOB entries; only the first 8 are kept")};

    // No end line, repeated every 20 ms: the device never finishes, and --timeout 1 must stop the
    // read.
    QList<QByteArray> endless = cleanDump();
    endless.removeLast();
    QTest::newRow("dump without end") << WithN2K << endless << 20 << QStringList{"--timeout", "1"} << 1
                                      << QStringList{"The configuration read did not end within 1 s"};
}

void TestReadChecks::read()
{
    QFETCH(QByteArray, version);
    QFETCH(QList<QByteArray>, dump);
    QFETCH(int, repeatMs);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);

    TScriptedDevice device({version, dump, repeatMs, {}});
    // One file per row, named by the data tag, so no row sees another row's output.
    const QString file = m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag()));
    const CliResult r = runTvlctl(QStringList{QStringLiteral("--tcp"), tcpAddress(device.port()), QStringLiteral("read"),
                                              QStringLiteral("-o"), file} + options);
    QVERIFY2(r.finished, r.err.constData());
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QByteArray expected;
    for (const QString &m : messages)
        expected += "tvlctl: " + m.toUtf8() + '\n';
    QCOMPARE(r.err, expected);
    // A failed read leaves no file; one that saves writes all of it.
    QCOMPARE(QFile::exists(file), exitCode == 0);
    if (exitCode == 0)
        QVERIFY(readFile(file).contains("\r\n[AIS MOB]\r\nR1=244123456\r\n"));
}

void TestReadChecks::targets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("exitCode");
    // A message with %1 gets the output path the run was given.
    QTest::addColumn<QString>("message"); // %1: the file

    QTest::newRow("FIFO") << "fifo" << 0 << QString();
    QTest::newRow("null device") << "/dev/null" << 0 << QString();
    QTest::newRow("full device") << "/dev/full" << 1 << "Unable to write to %1: No space left on device";
    QTest::newRow("standard output on a full device")
        << "stdout full" << 1 << "Unable to write to standard output: No space left on device";
    QTest::newRow("stdout device into a pipe") << "stdout pipe" << 0 << QString();
    QTest::newRow("stdout device into a file") << "stdout file" << 0 << QString();
    QTest::newRow("old file with another program's section") << "old file" << 0 << QString();
    QTest::newRow("old file too large to keep")
        << "large file" << 1 << "Unable to write to %1: its other sections cannot be kept: it is larger than 1048576 bytes";
    QTest::newRow("no temporary folder") << "no temp" << 0 << QString();
    // A file system that takes no more, without filling a real disk: the
    // file size limit of the process.
    QTest::newRow("regular file that cannot grow") << "size limit" << 1 << "Unable to write to %1: File too large";
}

void TestReadChecks::targets()
{
    QFETCH(QString, target);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    TSimHost sim;
    const QString address = tcpAddress(sim.listenTcp());
    const QString file = m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag()));
    // Another program's section, used to check that a rewrite keeps it.
    const QByteArray foreign = "[Other Program]\r\nkey=value\r\n";
    QString output = file;
    std::function<void(QProcess &)> setup;
    std::unique_ptr<FifoReader> fifo;
    QByteArray before;
    if (target == QLatin1String("fifo")) {
        // The FIFO and its reader are ready before tvlctl starts, so tvlctl's open for writing
        // finds a reader.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        fifo = std::make_unique<FifoReader>(file);
    } else if (target.startsWith(QLatin1String("/dev/"))) {
        output = target;
    } else if (target == QLatin1String("stdout full")) {
        // "-" sends the file to standard output, as the expected message shows.
        output = QStringLiteral("-");
        setup = [](QProcess &p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); };
    } else if (target == QLatin1String("stdout pipe")) {
        // Opened by name; the test then reads what tvlctl printed.
        output = QStringLiteral("/dev/stdout");
    } else if (target == QLatin1String("stdout file")) {
        output = QStringLiteral("/dev/stdout");
        setup = [file](QProcess &p) { p.setStandardOutputFile(file); };
    } else if (target == QLatin1String("old file")) {
        QVERIFY(writeFile(file, foreign));
    } else if (target == QLatin1String("large file")) {
        // Just over 2 MiB, above the 1048576-byte limit named in the message, so the old file
        // cannot be kept.
        before = foreign + QByteArray(2 * 1024 * 1024, 'x') + "\r\n";
        QVERIFY(writeFile(file, before));
    } else if (target == QLatin1String("size limit")) {
        before = foreign;
        QVERIFY(writeFile(file, before));
        setup = [](QProcess &p) {
            p.setChildProcessModifier([] {
                // A 200-byte size limit on the child. With SIGXFSZ ignored, a write past the limit
                // fails with EFBIG ("File too large") instead of killing the process.
                const rlimit limit{200, 200};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);
            });
        };
    } else if (target == QLatin1String("no temp")) {
        output = QStringLiteral("-");
        setup = [this](QProcess &p) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // A temporary folder that does not exist. Writing to stdout must still succeed.
            env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("no/such/folder")));
            p.setProcessEnvironment(env);
        };
    }

    const auto process = startTvlctl({QStringLiteral("--tcp"), address, QStringLiteral("read"), QStringLiteral("-o"),
                                      output},
                                     setup);
    const CliResult r = finishTvlctl(*process);
    QVERIFY2(r.finished, r.err.constData());
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    // message.arg(output) fills in the path that tvlctl was given.
    const QString line = message.contains(QLatin1String("%1")) ? message.arg(output) : message;
    QCOMPARE(r.err, message.isEmpty() ? QByteArray() : "tvlctl: " + line.toUtf8() + '\n');

    // What the target got.
    QByteArray written;
    // Only targets whose output the test can read fill written. /dev/null, /dev/full, "stdout
    // full", "large file" and "size limit" leave it empty.
    if (fifo)
        written = fifo->finish();
    else if (target == QLatin1String("stdout pipe") || target == QLatin1String("no temp"))
        written = r.out;
    else if (target == QLatin1String("stdout file") || target == QLatin1String("old file"))
        written = readFile(file);
    // A file that could not be replaced is as it was.
    if (target == QLatin1String("large file") || target == QLatin1String("size limit"))
        QCOMPARE(readFile(file), before);
    // The FIFO and "stdout pipe" are checked even when empty, so nothing arriving fails them.
    if (!written.isEmpty() || target == QLatin1String("fifo") || target.startsWith(QLatin1String("stdout p"))) {
        // The old file keeps its foreign section, which comes before the one [Information]
        // section.
        QVERIFY2(written.startsWith(target == QLatin1String("old file") ? foreign + "[Information]\r\n"
                                                                        : QByteArray("[Information]\r\n")),
                 written.left(200).constData());
        QVERIFY(written.contains("\r\n[Configuration]\r\n"));
        QCOMPARE(written.count("[Information]"), 1);
    }
}

void TestReadChecks::interruptedWhileSavingLeavesNothing()
{
    // Full tables make a file larger than the smallest pipe: tvlctl blocks
    // writing it to a reader that does not read, and is stopped there.
    TSimHost sim;
    // Fills every table to its maximum, so the saved file is larger than the 4096-byte pipe.
    sim.run([](TSimDevice &d) {
        TMuxConfig &c = d.config();
        for (int i = 0; i < TMuxConfig::MaxRoutes; ++i)
            c.AddRoute(QStringLiteral("GP%1").arg(i, 3, 10, QLatin1Char('0')), 0x01, 0, 0x21, 0, 255);
        for (int i = 0; i < TMuxConfig::MaxModbus; ++i)
            c.AddModbus(uint8_t(i + 1), uint16_t(40000 + i), 240,
                        QStringLiteral("TRANSDUCER%1").arg(i, 5, 10, QLatin1Char('0')), 'C', 'C', 1, 0, 'F', 'H');
        for (int i = 0; i < TMuxConfig::MaxMobs; ++i)
            c.AddMob(QStringLiteral("21100000%1").arg(i), 'V');
    });
    int pipe[2];
    QCOMPARE(::pipe(pipe), 0);
    // The smallest pipe size, so the write blocks early.
    QVERIFY(::fcntl(pipe[0], F_SETPIPE_SZ, 4096) > 0);
    // tvlctl's own TMPDIR, so any temporary file it makes can be seen.
    const QString temporary = m_dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporary));

    const auto process = startTvlctl({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("read")},
                                     [&](QProcess &p) {
                                         QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                                         env.insert(QStringLiteral("TMPDIR"), temporary);
                                         p.setProcessEnvironment(env);
                                         const int out = pipe[1];
                                         p.setChildProcessModifier([out] { ::dup2(out, STDOUT_FILENO); });
                                     });
    ::close(pipe[1]);
    int queued = 0;
    // The pipe fills up, and stays so: tvlctl waits to write the rest.
    QTRY_VERIFY_WITH_TIMEOUT(::ioctl(pipe[0], FIONREAD, &queued) == 0 && queued >= 2048, 10000);
    // After another 200 ms the process must still be running, blocked in its write.
    QTest::qWait(200);
    QCOMPARE(process->state(), QProcess::Running);
    // Listed while tvlctl is blocked, before SIGTERM.
    const QStringList whileSaving = QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ::kill(pid_t(process->processId()), SIGTERM);
    QVERIFY(process->waitForFinished(10000));
    ::close(pipe[0]);
    // Nothing may appear in the temporary folder while tvlctl is saving, and nothing may be left
    // after it is stopped.
    QCOMPARE(whileSaving, QStringList());
    QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestReadChecks)
#include "tst_readchecks.moc"
