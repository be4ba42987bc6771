// read and write against the simulated multiplexer over loopback TCP: the
// file that read gives, the desktop loader's view of it, and a configuration
// carried from one device into another.

#include "cli/cliio.h"
#include "cli/clitest.h"
#include "cli/tvlctl.h"
#include "config/inifile.h"
#include "config/muxconfig.h"
#include "sim/simhost.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Checks tvlctl read and write against simulated multiplexers on loopback TCP ports, with each
// test building its own TSimHost. Files are produced by runTvlctl, which the comment in
// writeDrawsProgressOnTerminal sets apart from the in-process RunTvlctl. The device side is
// compared through deviceFields, which flattens the simulator's configuration with fileFields into
// the same string list a loaded TMuxConfig gives. customise moves every field and table away from
// the factory values, so a carried configuration cannot match by chance. All files go into m_dir,
// under a name of their own for each test.
class TestReadWrite : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readGivesFileTheLoaderReadsBack();
    void readToStandardOutputEqualsFile();
    void writeOfReadFileCarriesConfigurationExactly();
    void writeDrawsProgressOnTerminal();

private:
    // Shared by every test function; the distinct file names keep tests from overwriting each
    // other, and QTemporaryDir removes the directory when the test object is destroyed.
    QTemporaryDir m_dir;
};

namespace {

// Values away from the factory ones in every field, and all three tables.
void customise(TMuxConfig &c)
{
    c.BaudIn1 = 2, c.BaudIn2 = 1, c.BaudIn3 = 4, c.BaudIn4Out1 = 5, c.BaudOut2 = 2;
    c.PrioTimeout = 2;
    c.TalkID1 = "GP", c.TalkID2 = "", c.TalkID3 = "SD", c.TalkID4 = "AI", c.TalkIDConv = "YD";
    c.UniqueID = "BOAT42";
    c.RouteOut1 = 0x93, c.ModeOut1 = 2, c.RouteOut2 = 0x06, c.ModeOut2 = 1;
    c.ModeIn1 = 2, c.ModeIn2 = 5, c.ModeIn3 = 1, c.ModeIn4 = 3;
    c.PrioIn1 = 3, c.PrioIn2 = 2, c.PrioIn3 = 1, c.PrioIn4 = 4, c.PrioN2K = 1;
    // Options, Conversions and N2KOptions are set as whole bit words, so every bit has to survive
    // the round trip.
    c.Options = 0x00000684, c.Conversions = 0x00000A5A, c.N2KOptions = 0xC000040F;
    c.DevFuncHost = 2, c.DevFuncIn1 = 1, c.DevFuncIn2 = 0, c.DevFuncIn3 = 2, c.DevFuncIn4 = 1, c.DevFuncConv = 2;
    c.DIHost = 7, c.DIIn1 = 1, c.DIIn2 = 2, c.DIIn3 = 3, c.DIIn4 = 4, c.DIConv = 200;
    // Each table is cleared first, so the entries added below are the only ones whatever the
    // factory configuration holds.
    c.ClearRoutes();
    c.AddRoute(QStringLiteral("GPRMC"), 0x01, 0, 0x01, 0, 255);
    // The second route has a non-zero divider and a full 64-bit device value, so both columns are
    // exercised with non-zero values.
    c.AddRoute(QStringLiteral("IIMWV"), 0x06, 5, 0x02, 0x12345678ABCDEF01ull, 255);
    c.ClearModbus();
    c.AddModbus(1, 100, 240, QStringLiteral("T1"), 'C', 'C', 1, 0, 'F', 'H');
    c.AddModbus(12, 3001, 240, QStringLiteral("BATT"), 0, 0, 0, 1, 'U', 'I');
    c.ClearMobs();
    c.AddMob(QStringLiteral("244123456"), 'V');
    c.AddMob(QStringLiteral("211000001"), 'V');
}

// sim.run gives access to the simulated device, and fileFields turns its configuration into the
// same form as a loaded file, so device and file compare as lists.
QStringList deviceFields(TSimHost &sim)
{
    return sim.run([](TSimDevice &d) { return fileFields(d.config()); });
}

} // namespace

// Uses the factory configuration; the file must load back to exactly what the device holds.
void TestReadWrite::readGivesFileTheLoaderReadsBack()
{
    TSimHost sim;
    const quint16 port = sim.listenTcp();
    const QString file = m_dir.filePath(QStringLiteral("default.ini"));

    const CliResult r = runTvlctl({QStringLiteral("--tcp"), tcpAddress(port), QStringLiteral("read"),
                                   QStringLiteral("-o"), file});
    // Standard error must stay empty on success, so read prints no progress or notice here.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);

    TMuxConfig loaded;
    loaded.LoadFromFile(file);
    QCOMPARE(fileFields(loaded), deviceFields(sim));

    const std::optional<IniFile> ini = IniFile::read(file);
    QVERIFY(ini);
    // The title is built from the build's version macros, so the header follows the tool's version
    // without the test being edited.
    const QByteArray title = QStringLiteral("Trevalo-3 Configuration Tool V%1.%2.%3")
                                 .arg(TVL_VERSION_MAJOR).arg(TVL_VERSION_MINOR).arg(TVL_VERSION_PATCH).toLatin1();
    QCOMPARE(ini->readString("Information", "TVL-Config"), title);
    // These expectations rely on the simulator's defaults for model, firmware and serial number,
    // since TSimHost is built with no settings.
    QCOMPARE(ini->readString("Information", "Device"), SimDefaultDeviceName(TSimModel::UsbN2K).toLatin1());
    QCOMPARE(ini->readString("Information", "Firmware Version"), QByteArray("3.10.1"));
    QCOMPARE(ini->readString("Information", "Serial Number"), QByteArray("10234"));
}

// Customised so the output has non-empty tables to compare, not only factory values.
void TestReadWrite::readToStandardOutputEqualsFile()
{
    TSimHost sim;
    sim.run([](TSimDevice &d) { customise(d.config()); });
    const QString address = tcpAddress(sim.listenTcp());
    const QString file = m_dir.filePath(QStringLiteral("stdout.ini"));

    const CliResult toFile = runTvlctl({QStringLiteral("--tcp"), address, QStringLiteral("read"),
                                        QStringLiteral("--output"), file});
    // Without -o or --output, read sends the file to standard output.
    const CliResult toOut = runTvlctl({QStringLiteral("--tcp"), address, QStringLiteral("read")});
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(toOut.exitCode, 0);
    QCOMPARE(toOut.err, QByteArray());
    // Byte for byte, CRLF line ends included: standard output carries exactly the file's bytes.
    QCOMPARE(toOut.out, readFile(file));
    // The first route from customise ("GPRMC", inputs 0x01, divider 0, outputs 0x01, device 0) is
    // written as two hex digits per mask, a two-digit divider and sixteen hex digits of device:
    // R01=GPRMC,01,00,01,0000000000000000.
    QVERIFY(toOut.out.contains("\r\n[Routing]\r\nR01=GPRMC,01,00,01,0000000000000000\r\n"));
}

void TestReadWrite::writeOfReadFileCarriesConfigurationExactly()
{
    TSimHost source;
    source.run([](TSimDevice &d) { customise(d.config()); });
    TSimHost target;
    const QString file = m_dir.filePath(QStringLiteral("carried.ini"));
    const QString again = m_dir.filePath(QStringLiteral("again.ini"));

    const CliResult read = runTvlctl({QStringLiteral("--tcp"), tcpAddress(source.listenTcp()),
                                      QStringLiteral("read"), QStringLiteral("-o"), file});
    QCOMPARE(read.exitCode, 0);
    // Precondition: the target starts out different, otherwise the equality after the write would
    // prove nothing.
    QVERIFY(deviceFields(target) != deviceFields(source));

    const QString targetAddress = tcpAddress(target.listenTcp());
    const CliResult write = runTvlctl({QStringLiteral("--tcp"), targetAddress, QStringLiteral("write"), file});
    QCOMPARE(write.err, QByteArray());
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(deviceFields(target), deviceFields(source));
    // The simulator counted no sentence with a wrong checksum during the write.
    QCOMPARE(target.checksumErrors(), 0);

    // And the file read back from the written device is the same file.
    const CliResult readBack = runTvlctl({QStringLiteral("--tcp"), targetAddress, QStringLiteral("read"),
                                          QStringLiteral("-o"), again});
    QCOMPARE(readBack.exitCode, 0);
    // Byte equality here also needs both simulators to report the same Information values, which
    // holds because both use default settings.
    QCOMPARE(readFile(again), readFile(file));
}

void TestReadWrite::writeDrawsProgressOnTerminal()
{
    // In-process, so that standard error can pass for a terminal.
    TSimHost sim;
    const QString file = m_dir.filePath(QStringLiteral("progress.ini"));
    const QString address = tcpAddress(sim.listenTcp());
    // A plain read supplies a file holding the factory configuration for the write below.
    QCOMPARE(runTvlctl({QStringLiteral("--tcp"), address, QStringLiteral("read"), QStringLiteral("-o"), file}).exitCode, 0);

    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    // TCliIo routes the tool's output into the two buffers; progressTerminal makes it draw
    // progress as it would on a terminal.
    TCliIo io(out, err);
    io.progressTerminal = true;
    QCOMPARE(RunTvlctl({QStringLiteral("--tcp"), address, QStringLiteral("write"), file}, io), 0);

    // One line, each step drawn over the one before, ended once.
    const QString drawn = QString::fromLatin1(err.data());
    // Each step starts with a carriage return so it overwrites the previous one, and only the
    // final step is followed by a single newline.
    const QRegularExpression line(QStringLiteral("^(\\rWriting the configuration: step \\d+ of \\d+)+\n$"));
    QVERIFY2(line.match(drawn).hasMatch(), qPrintable(drawn));
    // trimmed drops the leading \r and the final \n, so splitting on \r leaves one entry per drawn
    // step.
    const QStringList steps = drawn.trimmed().split(QLatin1Char('\r'));
    // With N drawn steps the first must read "step 1 of N" and the last "step N of N"; for example
    // three draws give "step 1 of 3" through "step 3 of 3".
    QCOMPARE(steps.first(), QStringLiteral("Writing the configuration: step 1 of %1").arg(steps.size()));
    QCOMPARE(steps.last(), QStringLiteral("Writing the configuration: step %1 of %1").arg(steps.size()));
    // Progress goes only to standard error; standard output stays empty.
    QCOMPARE(out.data(), QByteArray());
}

QTEST_GUILESS_MAIN(TestReadWrite)
#include "tst_readwrite.moc"
