// The simulated bootloader: entry, frame protocol, CRC and restart.

#include "firmware/bootframe.h"
#include "firmware/fwbuild.h"
#include "firmware/goldenboot.h"
#include "firmware/image.h"
#include "sim/simbootloader.h"
#include "sim/simdevice.h"
#include "sim/simtraffic.h"
#include "simprobe.h"

#include <QTest>

// Drives the simulated bootloader directly through TSimProbe, so every answer can be compared byte
// for byte without a transport.
class TestSimBootloader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resetStartsTheBootloader();
    void noBootloaderFault();
    void programmingRestartsIntoNewFirmware();
    void pagesKeepEscapedBytes();
    void answersTheHandWrittenSequence();
    void acceptsTheHandWrittenRequests_data();
    void acceptsTheHandWrittenRequests();
    void badRequests_data();
    void badRequests();
    void errorResponseFault_data();
    void errorResponseFault();
    void crcMismatchKeepsTheBootloader();
    void timeoutAtPage();
};

namespace {

// Turns hex text into raw bytes, so wire frames can be written out as hex.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }
// The answer frame to a request that succeeded, as expected after erase, encryption and page
// frames.
const QByteArray Ack = hex("fec0fd");

// A device already in its bootloader.
struct Booted {
    TSimDevice device;
    // Declared after device, so it is built after it; the probe holds a reference to the device
    // and connects to its output signal.
    TSimProbe probe;
    explicit Booted(const TSimSettings &s = quickSettings()) : device(s), probe(device)
    {
        // The reset sentence moves the device through Restarting into its bootloader after
        // restartDelayMs, hence the wait below.
        probe.send("$PKLVRESET*54");
        QVERIFY(QTest::qWaitFor([this] { return device.inBootloader(); }));
        // Drops the bootloader's announcement, so exchange() returns only frame answers.
        probe.clear();
    }
    // Assumes the device answers within receive(); taking the bytes means each call sees only its
    // own answer.
    QByteArray exchange(const QByteArray &wire)
    {
        probe.sendRaw(wire);
        return probe.takeBytes();
    }
};

QByteArray pageRequest(int page, const QByteArray &bytes512)
{
    // bytes512 must hold at least FirmwarePageSize bytes, because the page is read through a raw
    // pointer.
    return EncodeBootFrame(BootProgramPageData(page, reinterpret_cast<const uint8_t *>(bytes512.constData())));
}

} // namespace

void TestSimBootloader::resetStartsTheBootloader()
{
    TSimDevice device(quickSettings());
    device.setRoomProbe([] { return qint64(4096); });
    TSimProbe probe(device);
    // Traffic runs before the reset so that the test can check that the reset stops it.
    device.startTraffic(50);
    probe.send("$PKLVRESET*54");
    // Straight after the reset the device is still Restarting; it reaches the bootloader only
    // after the delay.
    QCOMPARE(device.mode(), TSimDevice::Restarting);
    QTRY_COMPARE(device.mode(), TSimDevice::Bootloader);
    QVERIFY(!device.traffic().isRunning());
    // endsWith, because traffic lines may have arrived before the announcement.
    QVERIFY(probe.takeLines().endsWith("$PKLVLDR,03*74"));
    // Asked who it is, the bootloader says so again.
    probe.send("$PKLVVER*40");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{"$PKLVLDR,03*74"});
}

void TestSimBootloader::noBootloaderFault()
{
    TSimDevice device(quickSettings());
    TSimFaults f;
    f.noBootloader = true;
    device.setFaults(f);
    TSimProbe probe(device);
    probe.send("$PKLVRESET*54");
    QTest::qWait(20);
    QCOMPARE(device.mode(), TSimDevice::Firmware);
    QCOMPARE(probe.pending(), 0);
    QCOMPARE(device.checksumErrors(), 0);
}

void TestSimBootloader::programmingRestartsIntoNewFirmware()
{
    FirmwareImageParams build;
    build.payloadSize = 3 * FirmwarePageSize + 100; // the last page is padded
    const QByteArray file = BuildFirmwareImage(build);
    const TFirmwareHeader header = TFirmwareHeader::fromBytes(file.constData());
    QByteArray pages = file.mid(FirmwareHeaderSize);
    // Pads the page bytes with 0xFF up to four whole pages, matching the four page frames sent
    // below.
    pages.append(4 * FirmwarePageSize - pages.size(), char(0xFF));

    TSimSettings s = quickSettings();
    s.updatedFirmwareVersion = QStringLiteral("3.11.0");
    Booted b(s);
    // The start frame is only taken in, with no reply.
    QCOMPARE(b.exchange(hex("fef0f1f2f3fd")), QByteArray()); // start frame: no answer
    QCOMPARE(b.exchange(hex("fe01fd")), Ack);                  // erase
    QCOMPARE(b.exchange(EncodeBootFrame(BootEncryptionData(header.cryptParams))), Ack);
    for (int p = 0; p < 4; ++p)
        QCOMPARE(b.exchange(pageRequest(p, pages.mid(p * FirmwarePageSize, FirmwarePageSize))), Ack);
    QCOMPARE(b.device.bootloader().programmedPages(), 4);
    QCOMPARE(b.device.bootloader().cryptParams(), QByteArray(reinterpret_cast<const char *>(header.cryptParams), 16));

    TBootFrameParser parser;
    // Parses the CRC answer frame, so its unescaped payload can be checked.
    QVERIFY(parser.feed(b.exchange(hex("fe05fd")).constData(), 100) > 0);
    QVERIFY(parser.complete());
    // Expected payload: command code 05, then fileCrc low byte first; a CRC of 0x11223344 would
    // give 05 44 33 22 11.
    QByteArray expected = hex("05");
    for (int i = 0; i < 4; ++i)
        expected += char((header.fileCrc >> (8 * i)) & 0xFF);
    QCOMPARE(parser.frame().bytes(), expected);

    // After the CRC answer the device restarts and announces the updatedFirmwareVersion set above;
    // QTRY waits out the restart delay.
    QTRY_COMPARE(b.probe.lines(), QList<QByteArray>{"$PKLVVER,3.11.0,Trevalo-3,10234,A011*4F"});
    QCOMPARE(b.device.mode(), TSimDevice::Firmware);
}

void TestSimBootloader::pagesKeepEscapedBytes()
{
    Booted b;
    QByteArray page(FirmwarePageSize, char(0x11));
    // Bytes FD, FE and FF inside the data must be escaped; the expected wire shows FD going out as
    // ff fd and FE as ff fe.
    page[0] = char(0xFD);
    page[1] = char(0xFE);
    page[511] = char(0xFF);
    // Page 300 goes out as 2C 01, low byte first.
    const QByteArray wire = pageRequest(300, page);
    // 300 is 0x012C, so the page number goes out as 2c 01.
    QVERIFY(wire.startsWith(hex("fe032c01fffdfffe1111")));
    QCOMPARE(b.exchange(wire), Ack);
    QCOMPARE(b.device.bootloader().highestPage(), 300);
    // Memory holds the unescaped bytes at offset 300 * FirmwarePageSize.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b.device.bootloader().memory()) + 300 * FirmwarePageSize,
                        FirmwarePageSize),
             page);
}

// The bootloader's side of the hand-written sequence: after each frame of
// the tool, exactly the answers written below it.
void TestSimBootloader::answersTheHandWrittenSequence()
{
    const QList<golden::SequenceStep> steps = golden::programSequence();
    Booted b;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (!steps[i].host)
            continue;
        QByteArray answers;
        // Gathers the device steps that follow host step i up to the next host step; if none
        // follow, the expected answer is empty.
        for (qsizetype j = i + 1; j < steps.size() && !steps[j].host; ++j)
            answers += steps[j].wire;
        QVERIFY2(b.exchange(steps[i].wire) == answers, qPrintable(steps[i].name));
    }
    // Once the whole sequence has gone through, the device restarts into firmware.
    QTRY_COMPARE(b.device.mode(), TSimDevice::Firmware);
}

void TestSimBootloader::acceptsTheHandWrittenRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answerStart"); // the answer's first bytes
    for (const golden::FrameCase &c : golden::frameCases()) {
        if (!c.host)
            continue;
        // The start frame gets no answer, the CRC answer begins fe05 and carries a CRC that
        // varies, and every other host frame gets Ack.
        const QByteArray answer = c.name == QLatin1String("start") ? QByteArray()
                                  : c.name == QLatin1String("crc") ? hex("fe05")
                                                                   : Ack;
        QTest::newRow(qPrintable(c.name)) << c.wire << answer;
    }
}

void TestSimBootloader::acceptsTheHandWrittenRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answerStart);
    Booted b;
    const QByteArray answer = b.exchange(request);
    if (answerStart.isEmpty()) // the start frame gets no answer
        QCOMPARE(answer, QByteArray());
    else
        QCOMPARE(answer.left(answerStart.size()).toHex(' '), answerStart.toHex(' '));
}

void TestSimBootloader::badRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("response");
    QTest::newRow("two-byte erase") << hex("fe0101fd") << hex("fee0fd");
    QTest::newRow("erase with a parameter block") << hex("fe01000102fd") << hex("fee0fd");
    QTest::newRow("short page") << hex("fe03000011fd") << hex("fee0fd");
    QTest::newRow("CRC with data") << hex("fe0500fd") << hex("fee0fd");
    QTest::newRow("encryption method 3")
        << hex("fe0603000102030405060708090a0b0c0d0e0ffd") << hex("fee2fd");
    QTest::newRow("encryption too short") << hex("fe0602fd") << hex("fee0fd");
    QTest::newRow("read multiplexer ID") << hex("fe09fd") << hex("fee1fd");
    QTest::newRow("unknown code") << hex("fe42fd") << hex("fee1fd");
    // A frame with no bytes between its markers is dropped without an answer.
    QTest::newRow("empty frame dropped") << hex("fefd") << QByteArray();
    // A second fe starts the frame over, discarding 42 42, so only the erase is seen and
    // acknowledged.
    QTest::newRow("restart inside a frame") << hex("fe4242fe01fd") << Ack;
}

void TestSimBootloader::badRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, response);
    Booted b;
    QCOMPARE(b.exchange(request), response);
}

void TestSimBootloader::errorResponseFault_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("faultResponse");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("erase: frame size error") << 1 << hex("e0") << hex("fe01fd");
    QTest::newRow("erase: unknown command") << 1 << hex("e1") << hex("fe01fd");
    QTest::newRow("encryption: unknown method") << 6 << hex("e2")
                                                << hex("fe0602000102030405060708090a0b0c0d0e0ffd");
    QTest::newRow("CRC: unknown response") << 5 << hex("7f") << hex("fe05fd");
    // A two-byte response checks how a CRC answer of the wrong size is handled.
    QTest::newRow("CRC: wrong size") << 5 << hex("c0c0") << hex("fe05fd");
}

void TestSimBootloader::errorResponseFault()
{
    QFETCH(int, command);
    QFETCH(QByteArray, faultResponse);
    QFETCH(QByteArray, request);
    Booted b;
    TSimFaults f;
    // Tells the device to answer this command code with faultResponse in place of its normal
    // reply; the reply still comes as a frame.
    f.bootErrorCommand = command;
    f.bootErrorResponse = faultResponse;
    b.device.setFaults(f);
    QCOMPARE(b.exchange(request), EncodeBootFrame(faultResponse));
}

void TestSimBootloader::crcMismatchKeepsTheBootloader()
{
    Booted b;
    TSimFaults f;
    f.crcMismatch = true;
    b.device.setFaults(f);
    const QByteArray page(FirmwarePageSize, char(0x5A));
    QCOMPARE(b.exchange(pageRequest(0, page)), Ack);
    // With crcMismatch the device reports the complement of the true CRC of the one page written.
    const uint32_t crc = ~Crc32(reinterpret_cast<const uint8_t *>(page.constData()), FirmwarePageSize);
    QByteArray data = hex("05");
    for (int i = 0; i < 4; ++i)
        data += char((crc >> (8 * i)) & 0xFF);
    QCOMPARE(b.exchange(hex("fe05fd")), EncodeBootFrame(data));
    // Waits well past restartDelayMs, so a restart would have shown by now.
    QTest::qWait(20);
    QVERIFY(b.device.inBootloader());
    // Nothing pending means no firmware announcement was sent, so the device did not restart.
    QCOMPARE(b.probe.pending(), 0);
}

void TestSimBootloader::timeoutAtPage()
{
    Booted b;
    TSimFaults f;
    // Page 1 gets no answer at all; pages before and after it are answered as usual.
    f.timeoutAtPage = 1;
    b.device.setFaults(f);
    const QByteArray page(FirmwarePageSize, char(0x01));
    QCOMPARE(b.exchange(pageRequest(0, page)), Ack);
    QCOMPARE(b.exchange(pageRequest(1, page)), QByteArray());
    QCOMPARE(b.exchange(pageRequest(2, page)), Ack);
    // An error response can be tied to one page as well.
    f.timeoutAtPage = -1;
    f.bootErrorCommand = 3;
    // Limits the error answer for command 3, the page frame, to page 5; page 4 is still
    // acknowledged.
    f.bootErrorPage = 5;
    b.device.setFaults(f);
    QCOMPARE(b.exchange(pageRequest(4, page)), Ack);
    QCOMPARE(b.exchange(pageRequest(5, page)), hex("fee0fd"));
}

QTEST_GUILESS_MAIN(TestSimBootloader)
#include "tst_simbootloader.moc"
