// Generated traffic, TAG block sources, talker IDs and capture replay.

#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "sim/simdevice.h"
#include "sim/simreplay.h"
#include "sim/simtraffic.h"
#include "simprobe.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

// Checks the simulator's traffic pieces by comparing their output text line by line. A TSimVessel
// yields one cycle of sourced sentences per nextCycle call, each tagged with an input channel or a
// bus address. TSimTraffic turns one entry into a wire line with checksum, optional TAG block and
// configured talker IDs. TSimDevice paces generated traffic against a room probe, and TSimReplay
// plays a capture file through a sink, skipping non-sentences and optionally looping. Expected
// lines are fixed literals, so any change to the vessel's values or their order shows up here.
class TestSimTraffic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstCycle();
    void aisPayloadDecodes();
    void wireLines_data();
    void wireLines();
    void tagSourcesReadBack();
    void conversionsFollowTheirBits();
    void unpacedTrafficStaysBounded();
    void replaySkipsNonSentences();
    void replayLoops();
};

namespace {

// Fixed start time for every vessel, so the first cycle's time field reads 120000.00 and its date
// 010624.
QDateTime noon() { return QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC); }

// The conversions value 0x31 is 1 + 16 + 32, bits 0, 4 and 5, the same bits
// conversionsFollowTheirBits maps to HDT, MWV and MWD; the two addresses come back in firstCycle
// as 17 and 10.
TSimVessel::Options busOptions()
{
    TSimVessel::Options o;
    o.conversions = 0x31; // HDT, true wind, MWD
    o.n2kOptions = 0x08;  // VTG
    o.windAddress = 17;
    o.gpsAddress = 10;
    return o;
}

// Reads a six-bit armoured AIS payload back into bits.
int64_t aisField(const QByteArray &payload, int start, int length, bool isSigned = false)
{
    QByteArray bits;
    for (char c : payload) {
        // Undoes the six-bit armouring: the character code drops by 48, and values above 40 drop
        // by a further 8, so '`' (96) gives 48 - 8 = 40 and 'w' (119) gives 71 - 8 = 63.
        int v = c - 48;
        if (v > 40)
            v -= 8;
        // Each character adds six bits, most significant first, stored as 0/1 bytes so a field can
        // be read from any bit offset.
        for (int k = 5; k >= 0; --k)
            bits.append(char((v >> k) & 1));
    }
    int64_t value = 0;
    // Builds the field most significant bit first; start + length must stay within six times
    // payload.size().
    for (int i = 0; i < length; ++i)
        value = value << 1 | bits[start + i];
    // Two's complement: when the top bit is set, subtracting 2^length gives the negative value,
    // e.g. length 8 and raw 128 give 128 - 256 = -128.
    if (isSigned && (value >> (length - 1)) & 1)
        value -= int64_t(1) << length;
    return value;
}

} // namespace

// Collects the first cycle of one vessel and checks text, channel and N2K address in the order
// they are emitted.
void TestSimTraffic::firstCycle()
{
    TSimVessel vessel(1, noon());
    QList<QByteArray> texts;
    QList<int> channels, addresses;
    for (const TSimSourcedText &s : vessel.nextCycle(busOptions())) {
        texts << s.text;
        channels << s.channel;
        addresses << s.n2kAddress;
    }
    const QList<QByteArray> expected = {
        "$GPRMC,120000.00,A,5422.2720,N,01011.3580,E,6.2,45.0,010624,3.1,E,A",
        "$GPGGA,120000.00,5422.2720,N,01011.3580,E,1,09,0.9,2.1,M,39.4,M,,",
        "$HCHDG,39.9,,,3.1,E",
        "$SDDPT,14.2,0.4",
        "$SDDBT,46.6,f,14.2,M,7.8,F",
        "!AIVDM,1,1,,A,13`l7@0P1iPfd`PO7MG8B6`00000,0",
        "$WIMWV,42.0,R,14.0,N,A",
        "$GPVTG,45.0,T,41.9,M,6.2,N,11.5,K,A",
        "$IIHDT,43.0,T",
        "$IIMWV,65.8,T,10.3,N,A",
        "$IIMWD,108.8,T,105.7,M,10.3,N,5.3,M",
    };
    QCOMPARE(texts, expected);
    // Runs parallel to expected: inputs 1 to 4 for the serial lines, 0 for the two bus lines, and
    // 5 for the three conversion lines.
    QCOMPARE(channels, (QList<int>{1, 1, 2, 3, 3, 4, 0, 0, 5, 5, 5}));
    // Only the bus lines carry an address: 17 for WIMWV from windAddress and 10 for GPVTG from
    // gpsAddress; all other entries carry -1.
    QCOMPARE(addresses, (QList<int>{-1, -1, -1, -1, -1, -1, 17, 10, -1, -1, -1}));

    // One second later, and without the bus the wind comes in on input 4.
    const QList<TSimSourcedText> next = vessel.nextCycle(TSimVessel::Options());
    QVERIFY(next.first().text.startsWith("$GPRMC,120001.00,A,"));
    // With default Options no conversions or VTG follow, so the wind sentence is the last entry of
    // the cycle.
    QCOMPARE(next.last().text.left(7), QByteArray("$WIMWV,"));
    QCOMPARE(next.last().channel, 4);
}

// Builds one position report and reads each field back at its bit offset: speed and course come
// out in tenths (11.3 gives 113, 212.0 gives 2120), and positions in units of 1/600000 degree,
// with longitude stored before latitude.
void TestSimTraffic::aisPayloadDecodes()
{
    const QByteArray payload = SimAisPositionPayload(244123456, 54.3801, 10.2012, 11.3, 212.0, 212, 17);
    QCOMPARE(payload.size(), 28); // 168 bits
    QCOMPARE(aisField(payload, 0, 6), 1);
    QCOMPARE(aisField(payload, 8, 30), 244123456);
    // Read as eight signed bits, so a raw 128 compares equal to -128.
    QCOMPARE(aisField(payload, 42, 8, true), -128);
    QCOMPARE(aisField(payload, 50, 10), 113);
    // 10.2012 × 600000 rounds to 6120720, which fits in 28 signed bits with room to spare.
    QCOMPARE(aisField(payload, 61, 28, true), std::lround(10.2012 * 600000));
    QCOMPARE(aisField(payload, 89, 27, true), std::lround(54.3801 * 600000));
    QCOMPARE(aisField(payload, 116, 12), 2120);
    QCOMPARE(aisField(payload, 128, 9), 212);
    QCOMPARE(aisField(payload, 137, 6), 17);
    // West and south are negative.
    const QByteArray west = SimAisPositionPayload(211000001, -33.5, -70.25, 0, 0, 511, 60);
    // -70.25 × 600000 = -42150000 compares equal only because aisField sign-extends the 28-bit
    // field.
    QCOMPARE(aisField(west, 61, 28, true), std::lround(-70.25 * 600000));
    QCOMPARE(aisField(west, 89, 27, true), std::lround(-33.5 * 600000));
}

// Each row picks one entry of the first busOptions cycle by index, together with the exact bytes
// TSimTraffic must put on the wire: checksum, CR LF and, when tags is set, a TAG block whose
// source is UniqueID followed by '-' and the input channel, or by '#' and the bus address in hex
// (17 gives 11, 10 gives A).
void TestSimTraffic::wireLines_data()
{
    QTest::addColumn<bool>("tags");
    QTest::addColumn<QByteArray>("talkers"); // input 2 and conversions
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("plain") << false << QByteArray() << 0
                           << QByteArray("$GPRMC,120000.00,A,5422.2720,N,01011.3580,E,6.2,45.0,010624,3.1,E,A*09\r\n");
    QTest::newRow("input 1 tagged")
        << true << QByteArray() << 0
        << QByteArray("\\s:TVL3SIM-1*7F\\$GPRMC,120000.00,A,5422.2720,N,01011.3580,E,6.2,45.0,010624,3.1,E,A*09\r\n");
    // The AIS entry comes from input 4, so its source ends in -4; lines starting with '!' get a
    // TAG block as well.
    QTest::newRow("AIS tagged") << true << QByteArray() << 5
                                << QByteArray("\\s:TVL3SIM-4*7A\\!AIVDM,1,1,,A,13`l7@0P1iPfd`PO7MG8B6`00000,0*6B\r\n");
    QTest::newRow("bus wind tagged") << true << QByteArray() << 6
                                     << QByteArray("\\s:TVL3SIM#11*40\\$WIMWV,42.0,R,14.0,N,A*20\r\n");
    QTest::newRow("bus GPS tagged") << true << QByteArray() << 7
                                    << QByteArray("\\s:TVL3SIM#A*01\\$GPVTG,45.0,T,41.9,M,6.2,N,11.5,K,A*1F\r\n");
    // Index 2 is the HCHDG line of input 2 and index 8 is the IIHDT conversion, so each of these
    // rows shows one replaced talker.
    QTest::newRow("input 2 talker") << false << QByteArray("HEVW") << 2 << QByteArray("$HEHDG,39.9,,,3.1,E*1E\r\n");
    QTest::newRow("conversion talker") << false << QByteArray("HEVW") << 8 << QByteArray("$VWHDT,43.0,T*14\r\n");
}

void TestSimTraffic::wireLines()
{
    QFETCH(bool, tags);
    QFETCH(QByteArray, talkers);
    QFETCH(int, index);
    QFETCH(QByteArray, wire);
    TMuxConfig config;
    config.UniqueID = "TVL3SIM";
    // Only this option bit turns TAG blocks on; without it the line starts with the sentence
    // itself.
    SetBit(config.Options, obTagBlocks, tags);
    // The first two letters become input 2's talker ID and the rest the conversions' talker ID; an
    // empty column leaves the config's own values.
    if (!talkers.isEmpty()) {
        config.TalkID2 = talkers.left(2);
        config.TalkIDConv = talkers.mid(2);
    }
    TSimTraffic traffic(config, 1);
    TSimVessel vessel(1, noon());
    // Each row uses a fresh vessel, so index always points into the first cycle listed in
    // firstCycle.
    QCOMPARE(traffic.wireLine(vessel.nextCycle(busOptions()).at(index)), wire);
}

// Runs paced traffic with TAG blocks on and parses every line back. Each line needs a TAG block, a
// good checksum and a source of channel or number kind. The two sets must match exactly, so a
// missing or an extra source fails.
void TestSimTraffic::tagSourcesReadBack()
{
    TSimDevice device(quickSettings());
    SetBit(device.config().Options, obTagBlocks, true);
    // The room probe always reports 4096 free bytes, so transport room never holds the traffic
    // back.
    device.setRoomProbe([] { return qint64(4096); });
    TSimProbe probe(device);
    device.startTraffic(0);
    // Waiting for more than 30 lines gathers several cycles' worth of output before the sources
    // are counted.
    QTRY_VERIFY(probe.lines().size() > 30);
    device.stopTraffic();
    QSet<int> channels, addresses;
    // CR LF is added back to each collected line before TSentence parses it.
    for (const QByteArray &line : probe.takeLines()) {
        const TSentence s(line + "\r\n", "TVL3SIM");
        QVERIFY2(!s.TagBlock.isEmpty(), line.constData());
        QVERIFY2(TSimLineInput::checksumOk(line), line.constData());
        if (s.SourceKind == skChannel)
            channels << s.SourceChannel;
        else if (s.SourceKind == skNumber)
            addresses << s.SourceNumber;
        else
            QFAIL(line.constData());
    }
    QCOMPARE(channels, (QSet<int>{1, 2, 3, 4, 5}));
    QCOMPARE(addresses, (QSet<int>{10, 17}));
}

// Each call to conversions runs one more cycle with the current o, which is captured by reference,
// and keeps the first six characters of channel-5 lines only. Default Options gives none; with
// bits 4 and 5 together MWV comes before MWD.
void TestSimTraffic::conversionsFollowTheirBits()
{
    TSimVessel vessel(3, noon());
    TSimVessel::Options o;
    auto conversions = [&] {
        QList<QByteArray> out;
        for (const TSimSourcedText &s : vessel.nextCycle(o)) {
            if (s.channel == 5)
                out << s.text.left(6);
        }
        return out;
    };
    QVERIFY(conversions().isEmpty());
    o.conversions = 1u << 0;
    QCOMPARE(conversions(), QList<QByteArray>{"$IIHDT"});
    o.conversions = 1u << 5;
    QCOMPARE(conversions(), QList<QByteArray>{"$IIMWD"});
    o.conversions = (1u << 4) | (1u << 5);
    QCOMPARE(conversions(), (QList<QByteArray>{"$IIMWV", "$IIMWD"}));
}

// The room probe reports limit minus the bytes received, never below zero, so the transport looks
// full once 64 KiB has gone out.
void TestSimTraffic::unpacedTrafficStaysBounded()
{
    // A transport that never drains: the traffic fills it to its mark and waits.
    TSimDevice device(quickSettings());
    qint64 held = 0;
    const qint64 limit = 64 * 1024;
    device.setRoomProbe([&] { return qMax<qint64>(0, limit - held); });
    // held grows with each output signal, and held is all the probe looks at.
    connect(&device, &TSimDevice::output, this, [&](const QByteArray &b) { held += b.size(); });
    device.startTraffic(0);
    QTRY_VERIFY(held >= limit);
    // The extra 50 ms of event processing gives any further sends time to happen before the bound
    // is checked.
    QTest::qWait(50);
    QVERIFY(held < limit + 256); // no more than one line beyond the room
    // Once the transport has room again it goes on.
    const qint64 before = held;
    // Resetting held makes the probe report the full 64 KiB again before outputDrained is called.
    held = 0;
    device.outputDrained();
    // This is checked straight after the call, with no event wait, so outputDrained must send at
    // least one line at once.
    QVERIFY(held > 0);
    // bytesSent counts all output since start, so it passes the first fill once more lines have
    // gone out.
    QVERIFY(device.traffic().bytesSent() > before);
    device.stopTraffic();
}

// The capture mixes a comment, a blank line and a garbage line with three sentence lines. One
// sentence line ends in LF only, and one has a TAG block and a damaged checksum.
void TestSimTraffic::replaySkipsNonSentences()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.log"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# recorded at sea\n"
            "$GPGGA,120000.00,5422.2720,N,01011.3580,E,1,09,0.9,2.1,M,39.4,M,,*6B\r\n"
            "\n"
            "garbage line\n"
            "!AIVDM,1,1,,A,13`l7@0P1iPfd`PO7MG8B6`00000,0*6B\n"
            "\\s:GPS*00\\$GPHDT,1.0,T*XX\r\n");
    f.close();

    TSimReplay replay;
    QByteArray out;
    replay.setSink([&](const QByteArray &b) { out += b; });
    QVERIFY(replay.open(path));
    QSignalSpy finished(&replay, &TSimSource::finished);
    replay.start(1000);
    // No loop is set, so finished fires once when the end of the file is reached.
    QTRY_COMPARE(finished.size(), 1);
    // Byte for byte, a damaged checksum included; each line ends in CR LF.
    QCOMPARE(out, QByteArray("$GPGGA,120000.00,5422.2720,N,01011.3580,E,1,09,0.9,2.1,M,39.4,M,,*6B\r\n"
                             "!AIVDM,1,1,,A,13`l7@0P1iPfd`PO7MG8B6`00000,0*6B\r\n"
                             "\\s:GPS*00\\$GPHDT,1.0,T*XX\r\n"));
    // Only forwarded lines are counted; the skipped lines are not.
    QCOMPARE(replay.linesSent(), 3);
    // open reports failure for a path that does not exist.
    QVERIFY(!replay.open(dir.filePath(QStringLiteral("missing.log"))));
}

// Loops a file of two sentences with a comment between them, then checks that a file with no
// sentence finishes instead of looping forever.
void TestSimTraffic::replayLoops()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.log"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("$PKLVA*00\n# comment\n$PKLVB*00\n");
    f.close();

    TSimReplay replay;
    QByteArray out;
    replay.setSink([&](const QByteArray &b) { out += b; });
    // A constant room, so replay output is never held back by the transport.
    replay.setRoom([] { return qint64(4096); });
    QVERIFY(replay.open(path));
    replay.setLoop(true);
    replay.start(0);
    // Waiting for three passes makes sure the two passes checked below are complete in out.
    QTRY_VERIFY(replay.passes() >= 3);
    replay.stop();
    // The comment line is dropped on every pass and each LF becomes CR LF.
    QVERIFY(out.startsWith("$PKLVA*00\r\n$PKLVB*00\r\n$PKLVA*00\r\n$PKLVB*00\r\n"));

    // A file without a single sentence ends instead of spinning.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("# nothing\n");
    f.close();
    // setLoop(true) was called earlier on this replay and not undone, so finished here shows that
    // a file without sentences ends even when looping was asked for.
    QVERIFY(replay.open(path));
    QSignalSpy finished(&replay, &TSimSource::finished);
    replay.start(0);
    QTRY_COMPARE(finished.size(), 1);
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestSimTraffic)
#include "tst_simtraffic.moc"
