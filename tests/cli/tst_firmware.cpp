// tvlctl firmware info and firmware update, in-process against the simulated
// multiplexer (shortened waits) and once as the real program: the same
// checks and messages as the window, questions as --yes, a progress line on
// a terminal.

#include "cli/cliargs.h"
#include "cli/cliio.h"
#include "cli/clitest.h"
#include "cli/tvlctl.h"
#include "firmware/fwbuild.h"
#include "firmware/image.h"
#include "sim/simhost.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Registering the two types lets them serve as QTest data columns in failures_data.
Q_DECLARE_METATYPE(TSimFaults)
Q_DECLARE_METATYPE(TSimModel)

namespace {

// A status of -1 is never returned by a finished run, so it shows the run never reached RunTvlctl.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the arguments in this process; adjust may change what parsing gave.
Run run(const QStringList &arguments, const std::function<void(TCliRequest &)> &adjust = {}, bool terminal = false)
{
    // Both streams go to in-memory buffers through TCliIo. Without adjust, RunTvlctl parses the
    // arguments itself. With adjust, the request is parsed here, changed (for example
    // updateTimeOutMs), and then run.
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    TCliIo io(out, err);
    io.progressTerminal = terminal;
    Run r;
    if (!adjust) {
        r.status = RunTvlctl(arguments, io);
    } else {
        TCliRequest request = ParseArguments(arguments);
        adjust(request);
        r.status = RunTvlctl(request, io);
    }
    r.out = out.data();
    r.err = err.data();
    return r;
}

// Builds the expected standard error: one "tvlctl: " line per message, each flattened by OneLine.
QByteArray errorLines(const QStringList &messages)
{
    QByteArray text;
    for (const QString &m : messages)
        text += "tvlctl: " + OneLine(m).toUtf8() + '\n';
    return text;
}

// A test image's payload is four full pages plus 100 bytes, so it spills into a fifth page; the
// info rows expect "pages: 5" and update programs 5 pages.
FirmwareImageParams image(int major, int minor, int build, uint32_t muxType = 0)
{
    FirmwareImageParams params;
    // Each version part is cut to 8 bits, so values stay within 0 to 255.
    params.major = uint8_t(major);
    params.minor = uint8_t(minor);
    params.build = uint8_t(build);
    params.muxType = muxType;
    params.payloadSize = 4 * FirmwarePageSize + 100;
    return params;
}

// Zero-padded, upper-case hex: hex(0xABC, 6) gives "000ABC".
QString hex(uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// restartDelayMs of 20 shortens the device's restart wait. The running and the updated version are
// equal, so a normal update ends with the device reporting the version the image holds.
TSimSettings device(TSimModel model = TSimModel::UsbN2K)
{
    TSimSettings s;
    s.model = model;
    s.restartDelayMs = 20;
    s.firmwareVersion = QStringLiteral("3.10.1");
    // The embedded image's version, and that of the test files below.
    s.updatedFirmwareVersion = QStringLiteral("3.10.1");
    return s;
}

// The reset sentence as the simulator records it. Counting it shows whether and how often the
// program sent it: rows that stop before touching the device expect zero.
const QByteArray Reset = FrameSentence("$PKLVRESET").chopped(2);
// Holds "\r" as the window's question does; errorLines flattens it, and the "without --yes" row
// appends its hint to it.
const QString LowerQuestion = QStringLiteral("The version of this firmware file is lower than the version\rof the "
                                             "multiplexer. Do you really want to proceed?");

} // namespace

class TestFirmwareCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void usage_data();
    void usage();
    void info_data();
    void info();
    void update_data();
    void update();
    void failures_data();
    void failures();
    void deviceInItsBootloader_data();
    void deviceInItsBootloader();
    void retryAfterAFailedProgramming();
    void progressOnATerminal();
    void realProgram();
    void fileFromAPipe_data();
    void fileFromAPipe();

private:
    QString file(const QByteArray &contents);
    QTemporaryDir m_dir;
};

// Each call writes a new numbered file (fw1.tvl, fw2.tvl, ...) in the shared folder. The static
// counter spans all tests, so no path is reused.
QString TestFirmwareCommand::file(const QByteArray &contents)
{
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("fw%1.tvl").arg(++n));
    writeFile(path, contents);
    return path;
}

void TestFirmwareCommand::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row must end with status ceUsage and a two-line standard error: the message, then the
    // --help hint.
    QTest::newRow("no action") << QStringList{"--tcp", "h", "firmware"} << "firmware needs update or info";
    QTest::newRow("unknown action") << QStringList{"firmware", "flash"}
                                    << "firmware: unknown action 'flash' (update or info)";
    QTest::newRow("info without file") << QStringList{"firmware", "info"} << "firmware info needs the firmware FILE";
    QTest::newRow("update without connection")
        << QStringList{"firmware", "update"} << "firmware update needs a connection: --tcp, --udp, --udp-all or --serial";
    QTest::newRow("update over udp-all") << QStringList{"--udp-all", "h", "firmware", "update"}
                                         << "--udp-all only monitors; firmware update needs --udp, --tcp or --serial";
    QTest::newRow("two files") << QStringList{"--tcp", "h", "firmware", "update", "a.tvl", "b.tvl"}
                               << "unexpected argument 'b.tvl'";
    QTest::newRow("--yes with info") << QStringList{"firmware", "info", "a.tvl", "--yes"}
                                     << "--yes goes with firmware update";
}

void TestFirmwareCommand::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run r = run(arguments);
    QCOMPARE(r.status, int(ceUsage));
    QCOMPARE(r.err, QStringLiteral("tvlctl: %1\nTry 'tvlctl --help' for more information.\n").arg(message).toUtf8());
    // Besides the row's failure, "firmware --help" must parse as a help request for the firmware
    // command and print the firmware usage line on standard output.
    const TCliRequest help = ParseArguments({QStringLiteral("firmware"), QStringLiteral("--help")});
    QVERIFY(help.help && help.command == TCliRequest::Firmware);
    QVERIFY(run({QStringLiteral("firmware"), QStringLiteral("--help")})
                .out.startsWith("Usage: tvlctl CONNECTION firmware update [FILE] [--yes]\n"));
}

void TestFirmwareCommand::info_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // The header of the good image gives the checksum and CRC that info must print in hexadecimal
    // (6 and 8 digits).
    const QByteArray good = BuildFirmwareImage(image(3, 11, 2, 3));
    const TFirmwareHeader h = TFirmwareHeader::fromBytes(good.constData());
    const QByteArray fields = "version: 3.11.2\ntype: 3\nsize: 2148\npages: 5\n";
    QTest::newRow("good") << good << 0
                          << fields + "checksum: ok (" + hex(h.imageChecksum, 6).toLatin1() + ")\ncrc: " +
                                 hex(h.fileCrc, 8).toLatin1() + "\n"
                          << QByteArray();

    FirmwareImageParams corruptSpec = image(3, 11, 2, 3);
    corruptSpec.corruptChecksum = true;
    const QByteArray corrupt = BuildFirmwareImage(corruptSpec);
    const TFirmwareHeader c = TFirmwareHeader::fromBytes(corrupt.constData());
    // A corrupt file still prints every field and the mismatch, with status 1. The stored checksum
    // comes from the corrupt header, and the computed one must equal the good image's, since only
    // the stored value differs.
    QTest::newRow("corrupt") << corrupt << 1
                             << fields + "checksum: mismatch (stored " + hex(c.imageChecksum, 6).toLatin1() +
                                    ", computed " + hex(h.imageChecksum, 6).toLatin1() + ")\ncrc: " +
                                    hex(c.fileCrc, 8).toLatin1() + "\n"
                             << errorLines({"Firmware file is corrupt"});

    // Overwriting byte 1 makes the file unrecognised. Setting byte 4 to 7 gives the unsupported
    // format version error; neither prints any field.
    QByteArray foreign = good;
    foreign[1] = 'X';
    QTest::newRow("foreign") << foreign << 1 << QByteArray() << errorLines({"Not a valid firmware file"});
    QByteArray format = good;
    format[4] = 7;
    QTest::newRow("unsupported format") << format << 1 << QByteArray()
                                        << errorLines({"Unsupported firmware file version"});
    // Multiplexer type 0 prints as "0 (every multiplexer type)".
    const QByteArray every = BuildFirmwareImage(image(3, 10, 1));
    QTest::newRow("every multiplexer type") << every << 0 << QByteArray("version: 3.10.1\ntype: 0 (every "
                                                                        "multiplexer type)\nsize: 2148\npages: 5\n")
                                            << QByteArray();
}

void TestFirmwareCommand::info()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const Run r = run({QStringLiteral("firmware"), QStringLiteral("info"), file(contents)});
    QCOMPARE(r.status, status);
    // A prefix check, because the "every multiplexer type" row lists no checksum or crc lines.
    QVERIFY2(r.out.startsWith(out), r.out.constData());
    QCOMPARE(r.err, err);

    // For every row a missing file is also tried; it fails with status 1 and a "Cannot open
    // firmware file" line.
    const QString missing = m_dir.filePath(QStringLiteral("missing.tvl"));
    const Run none = run({QStringLiteral("firmware"), QStringLiteral("info"), missing});
    QCOMPARE(none.status, 1);
    QVERIFY(none.err.startsWith("tvlctl: Cannot open firmware file"));
}

void TestFirmwareCommand::update_data()
{
    QTest::addColumn<bool>("pty");
    QTest::addColumn<bool>("embedded");
    QTest::newRow("TCP, embedded image") << false << true;
    QTest::newRow("pseudo-terminal, file") << true << false;
}

// On success the success message goes to standard error and the new version to standard output,
// with exactly one reset. The embedded image programs 347 pages and the test file 5.
void TestFirmwareCommand::update()
{
    QFETCH(bool, pty);
    QFETCH(bool, embedded);
    TSimHost sim(device());
    QStringList arguments;
    if (pty)
        arguments << QStringLiteral("--serial") << sim.openPty();
    else
        arguments << QStringLiteral("--tcp") << tcpAddress(sim.listenTcp());
    arguments << QStringLiteral("firmware") << QStringLiteral("update");
    if (!embedded)
        arguments << file(BuildFirmwareImage(image(3, 10, 1)));
    const Run r = run(arguments);
    QCOMPARE(r.err, errorLines({"The firmware update was successful"}));
    QCOMPARE(r.out, QByteArray("firmware: 3.10.1\n"));
    QCOMPARE(r.status, 0);
    QCOMPARE(sim.receivedSentences().count(Reset), 1);
    QCOMPARE(sim.run([](TSimDevice &d) { return d.bootloader().programmedPages(); }), embedded ? 347 : 5);
}

// Image is empty for the embedded image. Updated is the version the device reports once
// programmed, which the program compares with the image's version.
void TestFirmwareCommand::failures_data()
{
    QTest::addColumn<TSimModel>("model");
    QTest::addColumn<TSimFaults>("faults");
    QTest::addColumn<QByteArray>("image"); // empty: the embedded image
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("resets");
    QTest::addColumn<QString>("updated"); // what the device reports after programming

    const TSimModel usb = TSimModel::UsbN2K;
    const QString same = QStringLiteral("3.10.1");
    TSimFaults noBootloader;
    noBootloader.noBootloader = true;
    // The reset is sent, but the bootloader never answers.
    QTest::newRow("no bootloader") << usb << noBootloader << QByteArray() << false
                                   << QStringList{"Bootloader: Initialisation failed"} << 1 << same;
    TSimFaults crc;
    crc.crcMismatch = true;
    TFirmwareImage embedded;
    // The embedded image is loaded to build the CRC message: the file CRC from its header and, as
    // the device's CRC, the bitwise complement of programmedCrc, which the row expects the
    // crcMismatch fault to report.
    embedded.Load(QLatin1String(EmbeddedFirmwareSource));
    const QString crcError = QString::asprintf("Bootloader: CRC error\rFile CRC: %08X\rMult.CRC: %08X",
                                               embedded.header().fileCrc, ~embedded.programmedCrc());
    // One line each: the programming's own message says why.
    QTest::newRow("CRC mismatch") << usb << crc << QByteArray() << false << QStringList{crcError} << 1 << same;
    TSimFaults crcThenFirmware = crc;
    crcThenFirmware.startAfterCrcMismatch = true;
    // Even when the new firmware starts after the mismatch, the run fails with the same single CRC
    // message.
    QTest::newRow("CRC mismatch, then the new firmware")
        << usb << crcThenFirmware << QByteArray() << false << QStringList{crcError} << 1 << same;
    // The device reports 3.11.2 after programming while the embedded image holds 3.10.1, so the
    // update is reported as failed and names both versions.
    QTest::newRow("another version after the update")
        << usb << TSimFaults() << QByteArray() << false
        << QStringList{"The firmware update failed: the multiplexer reports version 3.11.2, the image holds 3.10.1"}
        << 1 << QStringLiteral("3.11.2");
    // Type 9 does not match the simulated device. The row still expects one reset, so the mismatch
    // is found only after the reset.
    QTest::newRow("another multiplexer type")
        << usb << TSimFaults() << BuildFirmwareImage(image(3, 10, 1, 9)) << false
        << QStringList{"Firmware file does not match with the multiplexer type"} << 1 << same;
    FirmwareImageParams corrupt = image(3, 10, 1);
    corrupt.corruptChecksum = true;
    // A corrupt file is rejected before connecting; failures() then also checks that the device
    // received no sentence at all.
    QTest::newRow("corrupt file: no connection made") << usb << TSimFaults() << BuildFirmwareImage(corrupt) << false
                                                      << QStringList{"Firmware file is corrupt"} << 0 << same;
    // Without --yes the lower-version question becomes the error with its hint, and no reset is
    // sent.
    QTest::newRow("older image without --yes")
        << usb << TSimFaults() << BuildFirmwareImage(image(3, 9, 0)) << false
        << QStringList{LowerQuestion + QStringLiteral(" Not confirmed: --yes proceeds.")} << 0 << same;
    // With --yes the older image is programmed, and the device then reports 3.9.0, matching the
    // image.
    QTest::newRow("older image with --yes") << usb << TSimFaults() << BuildFirmwareImage(image(3, 9, 0)) << true
                                            << QStringList{"The firmware update was successful"} << 1
                                            << QStringLiteral("3.9.0");
    // The WiFi model is refused before any reset.
    QTest::newRow("WiFi model over TCP")
        << TSimModel::WiFi << TSimFaults() << QByteArray() << false
        << QStringList{"The Trevalo firmware cannot be updated via\rWiFi. Connect via USB first before updating"} << 0
        << same;
}

void TestFirmwareCommand::failures()
{
    QFETCH(TSimModel, model);
    QFETCH(TSimFaults, faults);
    QFETCH(QByteArray, image);
    QFETCH(bool, yes);
    QFETCH(QStringList, messages);
    QFETCH(int, resets);
    QFETCH(QString, updated);
    TSimSettings settings = device(model);
    settings.updatedFirmwareVersion = updated;
    TSimHost sim(settings);
    sim.setFaults(faults);
    QStringList arguments{QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("firmware"),
                          QStringLiteral("update")};
    if (!image.isEmpty())
        arguments << file(image);
    if (yes)
        arguments << QStringLiteral("--yes");
    // updateTimeOutMs of 100 keeps the failing rows from waiting out the full update time-out.
    const Run r = run(arguments, [](TCliRequest &request) { request.updateTimeOutMs = 100; });
    QCOMPARE(r.err, errorLines(messages));
    // Success is decided by the last message. Standard output must be non-empty exactly on
    // success, where it holds the new version.
    const bool success = messages.last() == QLatin1String("The firmware update was successful");
    QCOMPARE(r.status, success ? 0 : 1);
    QCOMPARE(r.out.isEmpty(), !success);
    QCOMPARE(sim.receivedSentences().count(Reset), resets);
    // Among the rows this matches only the corrupt-file row, for which the device must have
    // received nothing.
    if (resets == 0 && !image.isEmpty() && messages.size() == 1 && messages.first().contains("corrupt"))
        QVERIFY(sim.receivedSentences().isEmpty());
}

// A failed programming leaves the multiplexer in its bootloader, where it
// answers with "$PKLVLDR" alone.
void TestFirmwareCommand::deviceInItsBootloader_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    // Identify, with or without --json, and read all stop with this one line and empty standard
    // output.
    const QByteArray inBootloader =
        errorLines({"The multiplexer is in its bootloader (type 03): only a firmware update starts it again"});
    QTest::newRow("identify") << QStringList{"identify"} << 1 << QByteArray() << inBootloader;
    QTest::newRow("identify --json") << QStringList{"identify", "--json"} << 1 << QByteArray() << inBootloader;
    QTest::newRow("read") << QStringList{"read"} << 1 << QByteArray() << inBootloader;
    QTest::newRow("firmware update") << QStringList{"firmware", "update"} << 0 << QByteArray("firmware: 3.10.1\n")
                                     << errorLines({"The firmware update was successful"});
}

// The simulator starts in its bootloader. Only firmware update succeeds, programming all 347 pages
// of the embedded image.
void TestFirmwareCommand::deviceInItsBootloader()
{
    QFETCH(QStringList, command);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    TSimSettings settings = device();
    settings.startInBootloader = true;
    TSimHost sim(settings);
    const Run r = run(QStringList{QStringLiteral("--tcp"), tcpAddress(sim.listenTcp())} + command);
    QCOMPARE(r.err, err);
    QCOMPARE(r.out, out);
    QCOMPARE(r.status, status);
    if (status == 0)
        QCOMPARE(sim.run([](TSimDevice &d) { return d.bootloader().programmedPages(); }), 347);
}

// The first run fails on a CRC mismatch and leaves the device in its bootloader. With faults
// cleared on the same host, a second update starts from the bootloader and succeeds.
void TestFirmwareCommand::retryAfterAFailedProgramming()
{
    TSimHost sim(device());
    TSimFaults crc;
    crc.crcMismatch = true;
    sim.setFaults(crc);
    const QStringList arguments{QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("firmware"),
                                QStringLiteral("update")};
    const auto shortWait = [](TCliRequest &request) { request.updateTimeOutMs = 100; };
    const Run failed = run(arguments, shortWait);
    QCOMPARE(failed.status, 1);
    QVERIFY(sim.run([](TSimDevice &d) { return d.inBootloader(); }));

    sim.setFaults(TSimFaults());
    const Run retried = run(arguments, shortWait);
    QCOMPARE(retried.err, errorLines({"The firmware update was successful"}));
    QCOMPARE(retried.out, QByteArray("firmware: 3.10.1\n"));
    QCOMPARE(retried.status, 0);
}

// The empty adjust lambda is needed only to reach the terminal argument. The bar is 30 wide, and
// page 174 of 347 fills 174*30/347, about 15.04, so 15 '#'; page 1 fills 0.
void TestFirmwareCommand::progressOnATerminal()
{
    TSimHost sim(device());
    const Run r = run({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("firmware"),
                       QStringLiteral("update")},
                      [](TCliRequest &) {}, true);
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.startsWith("\rStarting bootloader..."));
    QVERIFY(r.err.contains("\rProgramming... [" + QByteArray(30, ' ') + "] 1/347"));
    QVERIFY(r.err.contains("\rProgramming... [" + QByteArray(15, '#') + QByteArray(15, ' ') + "] 174/347"));
    QVERIFY(r.err.endsWith("\rProgramming... [" + QByteArray(30, '#') + "] 347/347\n" +
                           errorLines({"The firmware update was successful"})));
    // The progress line is redrawn with "\r", so standard error holds only two newlines: one
    // ending the finished bar and one ending the success line.
    QCOMPARE(r.err.count('\n'), 2);
}

// Runs tvlctl as a separate program, whose standard error is a pipe.
void TestFirmwareCommand::realProgram()
{
    TSimHost sim(device());
    const CliResult r = runTvlctl({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("firmware"),
                                   QStringLiteral("update")});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("firmware: 3.10.1\n"));
    // Standard error is no terminal here: no progress line.
    QCOMPARE(r.err, QByteArray("tvlctl: The firmware update was successful\n"));
}

void TestFirmwareCommand::fileFromAPipe_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out"); // how standard output starts
    QTest::addColumn<QByteArray>("err");

    const QByteArray good = BuildFirmwareImage(image(3, 11, 2, 3));
    FirmwareImageParams corrupt = image(3, 11, 2, 3);
    corrupt.corruptChecksum = true;
    QTest::newRow("info") << false << good << 0 << QByteArray("version: 3.11.2\ntype: 3\nsize: 2148\n") << QByteArray();
    QTest::newRow("info of a corrupt file") << false << BuildFirmwareImage(corrupt) << 1
                                            << QByteArray("version: 3.11.2\n")
                                            << errorLines({"Firmware file is corrupt"});
    // Twenty bytes are less than a header, and the error names /dev/stdin as the file.
    QTest::newRow("info of less than a header") << false << good.left(20) << 1 << QByteArray()
                                                << errorLines({"Cannot read firmware file \"/dev/stdin\": Read beyond "
                                                               "end of file"});
    QTest::newRow("update") << true << good << 0 << QByteArray("firmware: 3.11.2\n")
                            << errorLines({"The firmware update was successful"});
}

void TestFirmwareCommand::fileFromAPipe()
{
    QFETCH(bool, update);
    QFETCH(QByteArray, contents);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // The device runs the piped image's version once it is programmed.
    TSimSettings settings = device();
    // The good image holds 3.11.2, so the update row succeeds only if the device then reports that
    // version.
    settings.updatedFirmwareVersion = QStringLiteral("3.11.2");
    TSimHost sim(settings);
    const QStringList arguments = update ? QStringList{QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()),
                                                       QStringLiteral("firmware"), QStringLiteral("update"),
                                                       QStringLiteral("/dev/stdin")}
                                         : QStringList{QStringLiteral("firmware"), QStringLiteral("info"),
                                                       QStringLiteral("/dev/stdin")};
    const auto process = startTvlctl(arguments);
    // The image goes to the program's standard input, and closing the write channel gives it end
    // of file, so reading /dev/stdin ends.
    process->write(contents);
    process->closeWriteChannel();
    const CliResult r = finishTvlctl(*process);
    QVERIFY2(r.finished, r.err.constData());
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QVERIFY2(r.out.startsWith(out), r.out.constData());
    QCOMPARE(r.err, err);
}

// The generated main runs every slot of TestFirmwareCommand.
QTEST_MAIN(TestFirmwareCommand)
#include "tst_firmware.moc"
