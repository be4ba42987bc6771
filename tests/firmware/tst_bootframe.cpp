/*
 * Checks the boot frame layer from both ends. EncodeBootFrame wraps a payload between FE and FD
 * and puts FF before each FD, FE or FF byte, and the Boot*Data helpers build the request payloads.
 * TBootFrameParser takes wire bytes through feed until complete; frame then holds the payload, and
 * reset readies the parser for the next frame. Both the parser and TBootFrame::of hold a payload
 * to 1024 bytes, and CheckBootResponse is tried on the answers it accepts and the ECommError text
 * it raises for the rest.
 */
#include "common/errors.h"
#include "firmware/bootframe.h"

#include <QRandomGenerator>
#include <QTest>

class TestBootFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encode_data();
    void encode();
    void requests_data();
    void requests();
    void pageFrame();
    void roundTrip();
    void parse_data();
    void parse();
    void longFrameTruncated();
    void nextFrameAfterReset();
    void checkResponse_data();
    void checkResponse();
};

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

void TestBootFrame::encode_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("wire");
    // Bytes 00 to FC pass through; only FD, FE and FF get an FF before them, so "fdfeff" becomes
    // ff fd ff fe ff ff between the delimiters.
    QTest::newRow("plain") << hex("0101") << hex("fe0101fd");
    QTest::newRow("below FD unchanged") << hex("00fc7f80") << hex("fe00fc7f80fd");
    QTest::newRow("FD FE FF escaped") << hex("fdfeff") << hex("fefffdfffefffffd");
    QTest::newRow("escapes between") << hex("01ff02fd03") << hex("fe01ffff02fffd03fd");
    // An empty payload still makes a frame: just the two delimiters.
    QTest::newRow("empty") << QByteArray() << hex("fefd");
}

void TestBootFrame::encode()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, wire);
    QCOMPARE(EncodeBootFrame(data), wire);
    // The TBootFrame overload must give the same wire as the QByteArray one.
    QCOMPARE(EncodeBootFrame(TBootFrame::of(data)), wire);
}

void TestBootFrame::requests_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");
    // Sixteen distinct bytes F0..FF, so the row shows each one copied in order after the 06 02
    // prefix, unescaped in the payload.
    uint8_t params[16];
    for (int i = 0; i < 16; ++i)
        params[i] = uint8_t(0xF0 + i);
    // The start request is F0 F1 F2 F3; erase and CRC requests are their command code alone.
    QTest::newRow("start") << BootStartFrameData() << hex("f0f1f2f3");
    QTest::newRow("erase") << BootEraseData() << hex("01");
    QTest::newRow("crc") << BootCrcData() << hex("05");
    QTest::newRow("encryption") << BootEncryptionData(params)
                                << hex("0602f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
}

void TestBootFrame::requests()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    QCOMPARE(data, expected);
}

void TestBootFrame::pageFrame()
{
    // Page bytes equal their index mod 256, so each byte value appears twice in the 512.
    uint8_t page[512];
    for (int i = 0; i < 512; ++i)
        page[i] = uint8_t(i); // 0xFD, 0xFE and 0xFF twice each
    // Command 03, the page number low byte first (300 = 0x012C gives 2C 01), then the 512 page
    // bytes unchanged.
    const QByteArray data = BootProgramPageData(300, page);
    QCOMPARE(data.size(), 515);
    QCOMPARE(data.left(3), hex("032c01"));
    QCOMPARE(data.mid(3), QByteArray(reinterpret_cast<const char *>(page), 512));

    const QByteArray wire = EncodeBootFrame(data);
    // Two delimiters, 515 payload bytes and one FF for each of the six special bytes (page bytes
    // 253..255 and 509..511).
    QCOMPARE(wire.size(), 2 + 515 + 6);
    // Page byte i is payload index i+3 and, before any escape, wire index i+4, so wire 256 is page
    // byte 252 (FC), then three escaped bytes, then 00.
    QCOMPARE(wire.mid(256, 8), hex("fcfffdfffeffff00")); // page bytes 252..256

    TBootFrameParser parser;
    QCOMPARE(parser.feed(wire.constData(), wire.size()), wire.size());
    QVERIFY(parser.complete());
    QCOMPARE(parser.frame().bytes(), data);
}

void TestBootFrame::roundTrip()
{
    // A fixed seed keeps the 200 payloads the same on every run.
    QRandomGenerator rng(0x7E57);
    TBootFrameParser parser;
    for (int n = 0; n < 200; ++n) {
        // The first four payloads are 1024 down to 1021 bytes, at and just below the limit; the
        // rest are 1 to 1024 bytes.
        const int length = n < 4 ? 1024 - n : int(rng.bounded(1, 1025));
        QByteArray data(length, Qt::Uninitialized);
        // About one byte in four is FD, FE or FF (0xFD plus 0..2).
        for (char &c : data) // weighted towards the bytes that need escapes
            c = char(rng.bounded(4) == 0 ? 0xFD + rng.bounded(3) : rng.bounded(256));
        const QByteArray wire = EncodeBootFrame(data);
        // Even a payload of nothing but escaped bytes takes two wire bytes per byte plus the
        // delimiters.
        QVERIFY(wire.size() <= 2 + 2 * 1024);
        // One parser serves every round, so reset must clear the completed frame before the next
        // feed.
        parser.reset();
        QCOMPARE(parser.feed(wire.constData(), wire.size()), wire.size());
        QVERIFY(parser.complete());
        QCOMPARE(parser.frame().bytes(), data);
    }
}

void TestBootFrame::parse_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("used"); // bytes taken until the frame completed

    QTest::newRow("single byte") << hex("fec0fd") << true << hex("c0") << 3;
    // The 15 bytes of NMEA text before FE are skipped, so 15 + 3 = 18 bytes are taken.
    QTest::newRow("NMEA text before")
        << QByteArray("$PKLVLDR,1*00\r\n").append(hex("fec0fd")) << true << hex("c0") << 18;
    // An unescaped FE inside a frame drops what was gathered (01 02) and starts again.
    QTest::newRow("FE restarts") << hex("fe0102fe03fd") << true << hex("03") << 6;
    QTest::newRow("escaped FE does not restart") << hex("fe01fffe02fd") << true << hex("01fe02") << 6;
    QTest::newRow("escaped FD does not end") << hex("fefffd05fd") << true << hex("fd05") << 5;
    QTest::newRow("escaped ordinary byte") << hex("feff41fd") << true << hex("41") << 4;
    // FE FD completes no frame; the parser waits on and completes the next one (07) at byte 5.
    QTest::newRow("empty frame dropped, wait goes on")
        << hex("fefdfe07fd") << true << hex("07") << 5;
    QTest::newRow("empty frame only") << hex("fefd") << false << QByteArray() << 2;
    // An FD with no FE before it is skipped like any byte outside a frame.
    QTest::newRow("FD outside a frame") << hex("fd01fd") << false << QByteArray() << 3;
    // feed stops at the FD that completed the first frame, after 7 bytes, leaving the second one
    // unread.
    QTest::newRow("later frames ignored")
        << hex("fe0501020304fdfe06fd") << true << hex("0501020304") << 7;
    QTest::newRow("unfinished") << hex("fe0102") << false << QByteArray() << 3;
}

void TestBootFrame::parse()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, complete);
    QFETCH(QByteArray, frame);
    QFETCH(int, used);
    TBootFrameParser parser;
    // The count must be the bytes up to and including the completing FD, or all of them when no
    // frame completes.
    QCOMPARE(parser.feed(wire.constData(), wire.size()), qsizetype(used));
    QCOMPARE(parser.complete(), complete);
    if (complete) {
        QCOMPARE(parser.frame().bytes(), frame);
        // Once complete, further bytes change nothing until reset.
        const QByteArray more = hex("fe99fd");
        // A complete parser still takes every byte it is given but keeps its first frame.
        QCOMPARE(parser.feed(more.constData(), more.size()), more.size());
        QCOMPARE(parser.frame().bytes(), frame);
    }
}

void TestBootFrame::longFrameTruncated()
{
    // 1100 payload bytes, all below FD so none is escaped, well past the 1024-byte limit.
    QByteArray wire = hex("fe");
    for (int i = 0; i < 1100; ++i)
        wire += char(i % 0xFD);
    wire += hex("fffefd"); // an escaped byte past the limit is dropped too
    TBootFrameParser parser;
    QCOMPARE(parser.feed(wire.constData(), wire.size()), wire.size());
    QVERIFY(parser.complete());
    // Only the first 1024 bytes are kept; the rest up to FD is read and dropped, and the frame
    // still completes.
    QCOMPARE(int(parser.frame().length), 1024);
    QCOMPARE(parser.frame().bytes(), wire.mid(1, 1024));

    // Building a frame from 1500 bytes truncates it to the same 1024.
    QCOMPARE(int(TBootFrame::of(QByteArray(1500, 'x')).length), 1024);
}

void TestBootFrame::nextFrameAfterReset()
{
    const QByteArray wire = hex("fe0102030405fd00fe06fd");
    TBootFrameParser parser;
    // first is 7, just past the first FD, since feed stops there.
    const qsizetype first = parser.feed(wire.constData(), wire.size());
    QCOMPARE(parser.frame().bytes(), hex("0102030405"));
    // Without reset the parser would stay complete and ignore the second frame.
    parser.reset();
    QCOMPARE(parser.state(), TBootFrameParser::Idle);
    // The leftover 00 lies outside a frame and is skipped before FE 06 FD.
    parser.feed(wire.constData() + first, wire.size() - first);
    QVERIFY(parser.complete());
    QCOMPARE(parser.frame().bytes(), hex("06"));
}

void TestBootFrame::checkResponse_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("message"); // empty: accepted

    // C0 is the acknowledgement and is accepted whatever the command code.
    QTest::newRow("ack") << 1 << hex("c0") << QString();
    QTest::newRow("ack, unknown command code") << 42 << hex("c0") << QString();
    // E0, E1 and E2 each have their own text, placed after the command's name and \r.
    QTest::newRow("frame size") << 1 << hex("e0") << "Erase application command:\rFrame size error";
    QTest::newRow("erase page") << 2 << hex("e1")
                                << "Erase application page command:\rUnknown command";
    QTest::newRow("program page") << 3 << hex("e1")
                                  << "Programm application page command:\rUnknown command";
    QTest::newRow("erase/program page")
        << 4 << hex("e0") << "Erase/program application page command:\rFrame size error";
    QTest::newRow("crc, unknown byte") << 5 << hex("42") << "Calculate CRC command:\rUnknown response";
    // A five-byte CRC result fails here; only a single-byte answer has the right size.
    QTest::newRow("crc result is not an ack")
        << 5 << hex("0511223344") << "Calculate CRC command:\rResponse has wrong size";
    QTest::newRow("encryption") << 6 << hex("e2")
                                << "Encryption command:\rUnknown decryption method";
    QTest::newRow("program USR") << 7 << hex("c1") << "Program USR command:\rUnknown response";
    QTest::newRow("read USR") << 8 << hex("e0") << "Read USR command:\rFrame size error";
    QTest::newRow("read ID") << 9 << hex("e2")
                             << "Read Multiplexer ID command:\rUnknown decryption method";
    // Anything but exactly one byte, two acks or none, is the wrong size.
    QTest::newRow("two acks") << 1 << hex("c0c0") << "Erase application command:\rResponse has wrong size";
    QTest::newRow("no bytes") << 3 << QByteArray()
                              << "Programm application page command:\rResponse has wrong size";
    // Codes 0 and 10 have no name, so the message stands alone.
    QTest::newRow("code 0 has no name") << 0 << hex("e0") << "Frame size error";
    QTest::newRow("code 10 has no name") << 10 << hex("e1") << "Unknown command";
}

void TestBootFrame::checkResponse()
{
    QFETCH(int, command);
    QFETCH(QByteArray, response);
    QFETCH(QString, message);
    QString got;
    try {
        CheckBootResponse(command, TBootFrame::of(response));
    } catch (const ECommError &e) {
        got = e.message();
        // A thrown error must carry text, so an empty got can only mean the answer was accepted.
        QVERIFY(!got.isEmpty());
    }
    QCOMPARE(got, message);
}

QTEST_GUILESS_MAIN(TestBootFrame)
#include "tst_bootframe.moc"
