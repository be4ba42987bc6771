// write refuses what the multiplexer cannot take before anything reaches it:
// a file read once however it is given (a file, a pipe, standard input, a
// FIFO), a file that is not a complete configuration, a value outside its
// range, a table beyond the device's size, a character that cannot travel in
// a sentence field. What it takes reaches the device exactly.

#include "cli/clitest.h"
#include "config/muxconfig.h"
#include "sim/simhost.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Runs tvlctl write as a separate process against a simulator of each row's model, in one
// data-driven test. The content is given as a file, as /dev/stdin or "-" fed through the process's
// standard input, or through a FIFO that FifoWriter fills. Rows start from complete() and change
// it one line at a time with with(), or extend it with manyEntries(). After the process ends, the
// test checks the exit code and the single expected line on standard error. It also checks the
// device: either it now holds the content as TMuxConfig loads it, or its fields are unchanged and
// no setting sentence arrived. Q_DECLARE_METATYPE lets TSimModel serve as a data column.
Q_DECLARE_METATYPE(TSimModel)

class TestWriteChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The directory must exist before any row writes a file or creates a FIFO in it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void write_data();
    void write();

private:
    QTemporaryDir m_dir;
};

namespace {

// How the file reaches tvlctl.
enum class Given { File, DevStdin, Dash, Fifo };

// A complete configuration as the program writes one, with all three tables.
QByteArray complete()
{
    // The dump's [Routing] holds four entries, as the 300 routes row counts; the two sections
    // added give every table at least one entry.
    return readFile(QStringLiteral(TVL_TEST_DATA_DIR "/dump/usb-n2k.ini.chk")) +
           "[ModBus]\r\nR1=1,100,H,I,0,1,C,C,ENGINE\r\nR2=12,3001,I,U,1,0,,,BATT\r\n"
           "[AIS MOB]\r\nR1=244123456\r\nR2=211000001\r\n";
}

QByteArray with(QByteArray content, const QByteArray &line, const QByteArray &replacement)
{
    // Searching for the line between a \n and a CRLF matches whole lines only, so "Baud In2=2"
    // never matches a longer line; the content's first line cannot be matched this way.
    const qsizetype at = content.indexOf("\n" + line + "\r\n");
    // The row's line must exist in the content; the check applies only in builds where Q_ASSERT is
    // active.
    Q_ASSERT(at >= 0);
    // Replaces from the line's first byte through its CRLF; an empty replacement deletes the line,
    // so with(good, "Baud Out2=3", {}) drops "Baud Out2=3\r\n".
    content.replace(at + 1, line.size() + 2, replacement.isEmpty() ? QByteArray() : replacement + "\r\n");
    return content;
}

QByteArray manyEntries(const QByteArray &section, const QByteArray &entry, int n)
{
    // Entries are numbered R1 to Rn without zero padding, each line ended with CRLF.
    QByteArray text = "[" + section + "]\r\n";
    for (int i = 1; i <= n; ++i)
        text += "R" + QByteArray::number(i) + "=" + entry + "\r\n";
    return text;
}

// Feeds a FIFO once, when tvlctl opens it for reading; gives up after a while
// so that a tool that never opens it fails the test instead of hanging it.
class FifoWriter
{
public:
    // Opening a FIFO for writing with O_NONBLOCK fails while no reader has it open, so the loop
    // retries every 10 ms, at most 1000 times, until tvlctl opens it.
    FifoWriter(const QString &path, const QByteArray &data)
        : m_thread([path = QFile::encodeName(path), data, this] {
              for (int tries = 0; tries < 1000 && !m_quit; ++tries) {
                  const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd < 0) {
                      ::usleep(10000);
                      continue;
                  }
                  ::fcntl(fd, F_SETFL, 0);
                  [[maybe_unused]] const ssize_t n = ::write(fd, data.constData(), size_t(data.size()));
                  ::close(fd);
                  return;
              }
          })
    {
    }
    // Setting m_quit stops the polling loop at its next try, so join does not wait for every
    // remaining retry when tvlctl never opened the FIFO.
    ~FifoWriter()
    {
        m_quit = true;
        m_thread.join();
    }

private:
    // Declared before m_thread, so it is initialised before the thread that reads it starts.
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

QStringList deviceFields(TSimHost &sim)
{
    return sim.run([](TSimDevice &d) { return fileFields(d.config()); });
}

bool sentAnySetting(TSimHost &sim)
{
    for (const QByteArray &s : sim.receivedSentences()) {
        // Any received sentence containing ",C," counts as one carrying a setting.
        if (s.contains(",C,"))
            return true;
    }
    return false;
}

} // namespace

void TestWriteChecks::write_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("given");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<TSimModel>("model");
    QTest::addColumn<int>("exitCode");
    // The one line on standard error after "tvlctl: ", %1 the file name;
    // empty: none.
    QTest::addColumn<QString>("message");
    // 0: the device holds the file's configuration; 1: the device was never
    // connected; 2: connected, but no setting was sent.
    QTest::addColumn<int>("device");

    const QByteArray good = complete();
    // Given goes into the table as an int, and write converts it back.
    const auto row = [](const char *name, const QByteArray &content, Given given, const QStringList &options,
                        TSimModel model, int exitCode, const QString &message, int device) {
        QTest::newRow(name) << content << int(given) << options << model << exitCode << message << device;
    };
    const TSimModel n2k = TSimModel::UsbN2K;
    // Two placeholders: %2 takes the reason now and %1 is left for the file name, filled in by
    // write.
    const QString incomplete =
        QStringLiteral("\"%1\" is not a complete configuration: %2 (--partial writes it anyway, with defaults for "
                       "what is missing)");

    // The same good file given in each of the four ways must reach the device unchanged.
    row("complete file", good, Given::File, {}, n2k, 0, {}, 0);
    row("stdin device from a pipe", good, Given::DevStdin, {}, n2k, 0, {}, 0);
    row("- from a pipe", good, Given::Dash, {}, n2k, 0, {}, 0);
    row("FIFO", good, Given::Fifo, {}, n2k, 0, {}, 0);

    // indexOf points at "R2=211000001" and six more bytes end the content at "R2=211", a last line
    // with no CRLF.
    row("cut short", good.left(good.indexOf("R2=211000001") + 6), Given::File, {}, n2k, 1,
        incomplete.arg(QStringLiteral("%1"), QStringLiteral("its last line has no line end: the file is cut short")), 1);
    row("missing key", with(good, "Baud Out2=3", {}), Given::File, {}, n2k, 1,
        incomplete.arg(QStringLiteral("%1"), QStringLiteral("the key \"Baud Out2\" of [Configuration] is missing")), 1);
    // The same file with one key missing is written when --partial is given, and the device
    // matches what the loader makes of it.
    row("missing key, partial", with(good, "Baud Out2=3", {}), Given::File, {"--partial"}, n2k, 0, {}, 0);
    // Arbitrary bytes around a [Configuration] header; the first missing key reported is Config
    // Version.
    row("random bytes around [Configuration]",
        QByteArray("\x7f\x45\x4c\x46\x02\x01\x01=\xff\xfe\r\n[Configuration]\r\n\x01\x02\x03=\x04\r\n"),
        Given::File, {}, n2k, 1,
        incomplete.arg(QStringLiteral("%1"), QStringLiteral("the key \"Config Version\" of [Configuration] is missing")),
        1);

    row("speed -1", with(good, "Baud In2=2", "Baud In2=-1"), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [Configuration] Baud In2: \"-1\" is outside the range 0 to 5"), 1);
    row("speed not a number", with(good, "Baud In2=2", "Baud In2=fast"), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [Configuration] Baud In2: \"fast\" is not a number"), 1);
    // Input 4's mode takes 0 to 5 or 8, so 7 lies between them.
    row("input 4 mode in the gap", with(good, "Mode In4=8", "Mode In4=7"), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [Configuration] Mode In4: \"7\" is outside the range 0, 1, 2, 3, 4, 5 or 8"), 1);
    // The divider is the route's third item and runs from 0 to 99.
    row("divider 500", with(good, "R01=GPRMC,81,00,03,0000000000000000", "R01=GPRMC,81,500,03,0000000000000000"),
        Given::File, {}, n2k, 1, QStringLiteral("\"%1\": [Routing] R01, Div: \"500\" is outside the range 0 to 99"), 1);
    row("route of four items", with(good, "R01=GPRMC,81,00,03,0000000000000000", "R01=GPRMC,81,00,03"),
        Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [Routing] R01: \"GPRMC,81,00,03\" has 4 items where an entry has 5"), 1);
    // The register must fit in 16 bits, 0 to 65535.
    row("register 999999", with(good, "R1=1,100,H,I,0,1,C,C,ENGINE", "R1=1,999999,H,I,0,1,C,C,ENGINE"), Given::File,
        {}, n2k, 1, QStringLiteral("\"%1\": [ModBus] R1, Register: \"999999\" is outside the range 0 to 65535"), 1);
    row("register kind X", with(good, "R1=1,100,H,I,0,1,C,C,ENGINE", "R1=1,100,X,I,0,1,C,C,ENGINE"), Given::File, {},
        n2k, 1, QStringLiteral("\"%1\": [ModBus] R1, RegisterKind: \"X\" is not empty, H or I"), 1);
    // A section given twice reads as one: 4 routes and 300 more.
    row("300 routes", good + manyEntries("Routing", "GPRMC,01,00,01,0000000000000000", 300),
        Given::File, {}, n2k, 1, QStringLiteral("\"%1\": [Routing] holds 304 entries; the multiplexer holds at most 50"),
        1);
    // The two entries of complete() plus 38 more make 40, against a limit of 8.
    row("40 MOB entries", good + manyEntries("AIS MOB", "244123456", 38), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [AIS MOB] holds 40 entries; the multiplexer holds at most 8"), 1);
    row("MMSI with a letter", with(good, "R1=244123456", "R1=24412345X"), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [AIS MOB] R1, Mmsi: \"24412345X\" is not nine digits"), 1);

    // Talker ID1 is empty in the complete file, so these rows give it a value for the first time.
    row("talker ID *A", with(good, "Talker ID1=", "Talker ID1=*A"), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [Configuration] Talker ID1: \"*A\" holds '*', which cannot travel in a sentence field"),
        1);
    row("talker ID of commas", with(good, "Talker ID1=", "Talker ID1=,,"), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [Configuration] Talker ID1: \",,\" holds ',', which cannot travel in a sentence field"),
        1);
    row("proprietary talker ID", with(good, "Talker ID1=", "Talker ID1=PX"), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [Configuration] Talker ID1: \"PX\" is not a talker ID: empty, or two characters not "
                       "starting with P or a blank"),
        1);
    // The message prints the escape byte as the text \x1B, so the byte itself never reaches the
    // terminal.
    row("unique ID with an escape", with(good, "Unique ID=TVL3-20117", "Unique ID=TVL\x1b[2J"), Given::File, {}, n2k,
        1,
        QStringLiteral("\"%1\": [Configuration] Unique ID: \"TVL\\x1B[2J\" holds \\x1B, which cannot travel in a "
                       "sentence field"),
        1);
    row("transducer ID with $", with(good, "R1=1,100,H,I,0,1,C,C,ENGINE", "R1=1,100,H,I,0,1,C,C,EN$GINE"),
        Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [ModBus] R1, TransducerId: \"EN$GINE\" holds '$', which cannot travel in a sentence "
                       "field"),
        1);
    // Thirteen characters, one over the limit of 12.
    row("unique ID too long", with(good, "Unique ID=TVL3-20117", "Unique ID=ABCDEFGHIJKLM"), Given::File, {}, n2k, 1,
        QStringLiteral("\"%1\": [Configuration] Unique ID: \"ABCDEFGHIJKLM\" is longer than 12 characters"), 1);

    // The model decides these ranges: known once the device has said what it
    // is, and still before anything is written.
    row("NMEA 2000 values for a model without", good, Given::File, {}, TSimModel::Usb, 1,
        QStringLiteral("\"%1\" for this multiplexer (without NMEA 2000): [Configuration] Mode In1: \"7\" is outside the "
                       "range 0 to 6 (and 1 more)"),
        2);
}

void TestWriteChecks::write()
{
    QFETCH(QByteArray, content);
    QFETCH(int, given);
    QFETCH(QStringList, options);
    QFETCH(TSimModel, model);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, device);

    TSimSettings settings;
    settings.model = model;
    TSimHost sim(settings);
    // Snapshot used by rows whose device must be left as it was.
    const QStringList before = deviceFields(sim);
    // A path per data tag, since mkfifo fails when the path already exists and each row needs its
    // own file.
    const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag()));
    QString argument = path;
    std::unique_ptr<FifoWriter> fifo;
    switch (Given(given)) {
    case Given::File:
        QVERIFY(writeFile(path, content));
        break;
    case Given::DevStdin:
        // The content reaches /dev/stdin and "-" only through the process's standard input,
        // written once the process has started.
        argument = QStringLiteral("/dev/stdin");
        break;
    case Given::Dash:
        argument = QStringLiteral("-");
        break;
    case Given::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The writer starts before tvlctl, so it is already polling when the tool opens the FIFO.
        fifo = std::make_unique<FifoWriter>(path, content);
        break;
    }

    const auto process = startTvlctl(QStringList{QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()),
                                                 QStringLiteral("write"), argument} + options);
    if (Given(given) == Given::DevStdin || Given(given) == Given::Dash) {
        process->write(content);
        // Closing the channel gives tvlctl end of file after the content.
        process->closeWriteChannel();
    }
    const CliResult r = finishTvlctl(*process);
    // Joins the writer thread, or makes it stop polling if the FIFO was never opened.
    fifo.reset();
    // Fails if the process did not finish, and shows its standard error.
    QVERIFY2(r.finished, r.err.constData());
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    // The file name in the message is the argument as given, so a "-" row expects "-" and a
    // /dev/stdin row expects /dev/stdin.
    const QByteArray expected = message.isEmpty() ? QByteArray() : "tvlctl: " + message.arg(argument).toUtf8() + '\n';
    QCOMPARE(r.err, expected);

    if (device == 0) {
        TMuxConfig loaded;
        // The device must hold what the loader makes of the same bytes, defaults for missing keys
        // included.
        loaded.LoadFromContent(content);
        QCOMPARE(deviceFields(sim), fileFields(loaded));
    } else {
        QCOMPARE(deviceFields(sim), before);
        QVERIFY(!sentAnySetting(sim));
        // Device 1 means no sentence at all; device 2 means some sentences arrived while
        // connecting, but none that carried a setting.
        QCOMPARE(sim.receivedSentences().isEmpty(), device == 1);
    }
}

QTEST_GUILESS_MAIN(TestWriteChecks)
#include "tst_writechecks.moc"
