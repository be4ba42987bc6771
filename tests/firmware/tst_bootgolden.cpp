// The frame code and the image loader against frames and an image file
// written out by hand (tests/data/boot): the bytes the tool puts on the wire,
// what it makes of the bootloader's bytes, and what it loads from a file.

#include "common/errors.h"
#include "firmware/bootframe.h"
#include "firmware/image.h"
#include "goldenboot.h"

#include <QTest>
#include <algorithm>

// Lets golden::FrameCase be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(golden::FrameCase)

class TestBootGolden : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hostFrames_data();
    void hostFrames();
    void deviceFrames_data();
    void deviceFrames();
    void imageFile();
    void imageFileErrors_data();
    void imageFileErrors();
    void programSequence();
};

namespace {

const uint8_t *bytesOf(const QByteArray &b) { return reinterpret_cast<const uint8_t *>(b.constData()); }

// Feeds the wire byte by byte; the index of the byte that completed a frame,
// or -1.
qsizetype feedBytes(TBootFrameParser &parser, const QByteArray &wire)
{
    // Feeding one byte at a time shows exactly where a frame completes; only the first completion
    // is kept, and later bytes are still fed.
    qsizetype completedAt = -1;
    for (qsizetype i = 0; i < wire.size(); ++i) {
        if (parser.feed(uint8_t(wire[i])) && completedAt < 0)
            completedAt = i;
    }
    return completedAt;
}

// The error text the answer raises; empty when it lets the sequence go on.
QString outcome(int command, uint32_t fileCrc, const TBootFrame &answer)
{
    // A CRC answer carries a result to check against the file CRC, so it goes through
    // CheckCrcResponse; every other answer through CheckBootResponse.
    try {
        if (command == bcCalculateCrc)
            CheckCrcResponse(fileCrc, answer);
        else
            CheckBootResponse(command, answer);
    } catch (const ECommError &e) {
        return e.message();
    }
    return {};
}

// Read anew on each call, so a test may change its copy freely.
QByteArray smallImageFile() { return golden::hexFile(QStringLiteral("small.tvl.hex")); }

} // namespace

void TestBootGolden::hostFrames_data()
{
    QTest::addColumn<golden::FrameCase>("frame");
    for (const golden::FrameCase &c : golden::frameCases()) {
        // Only host records become rows, each named by its record, such as "erase" or "page 300".
        if (c.host)
            QTest::newRow(qPrintable(c.name)) << c;
    }
}

void TestBootGolden::hostFrames()
{
    QFETCH(golden::FrameCase, frame);
    QByteArray built;
    // The request is rebuilt from its name alone; the record's data line is the expected result.
    if (frame.name == QLatin1String("start")) {
        built = BootStartFrameData();
    } else if (frame.name == QLatin1String("erase")) {
        built = BootEraseData();
    } else if (frame.name == QLatin1String("crc")) {
        built = BootCrcData();
    } else if (frame.name == QLatin1String("encryption")) {
        // Encryption data is 06 02 followed by the 16 parameters, and the builder takes only the
        // parameters.
        QCOMPARE(frame.data.size(), 18);
        built = BootEncryptionData(bytesOf(frame.data) + 2);
    } else if (frame.name.startsWith(QLatin1String("page "))) {
        QCOMPARE(frame.data.size(), 515);
        // "page N" gives the page number; the page bytes start after the command byte and the two
        // page-number bytes.
        built = BootProgramPageData(frame.name.mid(5).toInt(), bytesOf(frame.data) + 3);
    } else {
        QFAIL("no request of that name");
    }
    // Compared as spaced hex so a failure prints readable bytes.
    QCOMPARE(built.toHex(' '), frame.data.toHex(' '));
    QCOMPARE(EncodeBootFrame(built).toHex(' '), frame.wire.toHex(' '));
    QCOMPARE(EncodeBootFrame(TBootFrame::of(built)), frame.wire);

    // tvlsim reads these with the same parser.
    TBootFrameParser parser;
    // The frame must complete on the wire's last byte: nothing ends it early and nothing trails
    // it.
    QCOMPARE(feedBytes(parser, frame.wire), frame.wire.size() - 1);
    QCOMPARE(parser.frame().bytes(), frame.data);
}

void TestBootGolden::deviceFrames_data()
{
    QTest::addColumn<golden::FrameCase>("frame");
    for (const golden::FrameCase &c : golden::frameCases()) {
        if (!c.host)
            QTest::newRow(qPrintable(c.name)) << c;
    }
}

void TestBootGolden::deviceFrames()
{
    QFETCH(golden::FrameCase, frame);
    TBootFrameParser parser;
    const qsizetype completedAt = feedBytes(parser, frame.wire);
    // "none" marks a wire that holds no complete frame.
    if (frame.result == QLatin1String("none")) {
        QCOMPARE(completedAt, qsizetype(-1));
        QVERIFY(!parser.complete());
        return;
    }
    QCOMPARE(completedAt, frame.wire.size() - 1);
    QCOMPARE(parser.frame().bytes().toHex(' '), frame.data.toHex(' '));
    // "ok" means the answer must raise no error.
    const QString expected = frame.result == QLatin1String("ok") ? QString() : frame.result;
    QCOMPARE(outcome(frame.command, frame.fileCrc, parser.frame()), expected);
}

void TestBootGolden::imageFile()
{
    // The .chk file holds expected values as text, so each header field is formatted the same way
    // before comparing.
    const QMap<QString, QString> chk = golden::keyValues(QStringLiteral("small.tvl.chk"));
    const QByteArray file = smallImageFile();
    TFirmwareImage image;
    const TFirmwareHeader &h = image.LoadFileData(file, QStringLiteral("small.tvl"));

    QCOMPARE(QString::number(h.formatVersion), chk["format"]);
    QCOMPARE(QStringLiteral("%1.%2.%3").arg(h.versionMajor).arg(h.versionMinor).arg(h.versionBuild),
             chk["version"]);
    QCOMPARE(QString::number(h.muxType), chk["muxtype"]);
    // File CRC as eight upper-case hex digits, checksum as six.
    QCOMPARE(QString::asprintf("%08X", h.fileCrc), chk["filecrc"]);
    QCOMPARE(QString::asprintf("%06X", h.imageChecksum), chk["checksum"]);
    // The checksum computed over the loaded pages must equal the stored one.
    QCOMPARE(QString::asprintf("%06X", ImageChecksum(image.pageBuffer())), chk["checksum"]);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.cryptParams), 16),
             golden::hexBytes(chk["cryptparams"], QStringLiteral("cryptparams")));
    QCOMPARE(QString::number(image.imageSize()), chk["imagesize"]);
    QCOMPARE(QString::number(image.pageCount()), chk["pages"]);

    // The last page is the rest of the payload, filled up with 0xFF, and so
    // is everything behind it.
    const QByteArray tail = golden::hexBytes(chk["lastpage"], QStringLiteral("lastpage"));
    const int last = image.pageCount() - 1;
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.page(last)), tail.size()), tail);
    const uint8_t *rest = image.page(last) + tail.size();
    // From the end of the last page's tail to the end of the whole buffer.
    QVERIFY(std::all_of(rest, image.pageBuffer() + FirmwareBufferSize, [](uint8_t b) { return b == 0xFF; }));

    // Carried inside the program, the same bytes make the same image.
    TFirmwareImage embedded;
    // The embedded loader's header must turn back into the file's first FirmwareHeaderSize bytes.
    QCOMPARE(embedded.LoadEmbeddedData(file).toBytes(), file.left(FirmwareHeaderSize));
    QCOMPARE(embedded.imageSize(), image.imageSize());
}

void TestBootGolden::imageFileErrors_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    // Each row overwrites one byte of the good file; offset 3 must be zero after the letters TVL.
    QTest::newRow("magic") << 0 << int('X') << "Not a valid firmware file";
    QTest::newRow("no zero behind TVL") << 3 << int('!') << "Not a valid firmware file";
    QTest::newRow("format version 2") << 4 << 2 << "Unsupported firmware file version";
    // A changed byte in the stored checksum or in the payload is reported as corruption.
    QTest::newRow("stored checksum") << 16 << 0x2E << "Firmware file is corrupt";
    QTest::newRow("checksum's top byte") << 19 << 0x01 << "Firmware file is corrupt";
    QTest::newRow("payload byte") << 36 + 600 << 0x00 << "Firmware file is corrupt";
    // Bytes 5, 8 and 12 may change and the file still loads.
    QTest::newRow("version is not checked") << 5 << 2 << QString();
    QTest::newRow("nor the multiplexer type") << 8 << 0 << QString();
    QTest::newRow("nor the file CRC") << 12 << 0 << QString();
}

void TestBootGolden::imageFileErrors()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(QString, message);
    QByteArray file = smallImageFile();
    file[offset] = char(value);
    QString got;
    TFirmwareImage image;
    try {
        // Only EInOutError is caught; any other exception fails the test.
        image.LoadFileData(file);
    } catch (const EInOutError &e) {
        got = e.message();
    }
    QCOMPARE(got, message);
    // A rejected file must leave the image unloaded, and an accepted one loaded.
    QCOMPARE(image.isLoaded(), message.isEmpty());
}

// Every frame of the hand-written sequence, made by our code from the loaded
// image; every answer in it lets the sequence go on.
void TestBootGolden::programSequence()
{
    TFirmwareImage image;
    image.LoadFileData(smallImageFile());
    // Our frames in the order the tool sends them: start, erase, encryption, each page from 0 up,
    // then the CRC request.
    QList<QByteArray> ours{EncodeBootFrame(BootStartFrameData()), EncodeBootFrame(BootEraseData()),
                           EncodeBootFrame(BootEncryptionData(image.header().cryptParams))};
    for (int p = 0; p < image.pageCount(); ++p)
        ours.append(EncodeBootFrame(BootProgramPageData(p, image.page(p))));
    ours.append(EncodeBootFrame(BootCrcData()));

    const QList<golden::SequenceStep> steps = golden::programSequence();
    qsizetype sent = 0;
    int lastCommand = 0;
    for (const golden::SequenceStep &step : steps) {
        if (step.host) {
            // The sequence must not hold more host frames than we built.
            QVERIFY2(sent < ours.size(), qPrintable(step.name));
            // A failure shows the step's name and the first 30 bytes of our frame.
            QVERIFY2(ours[sent] == step.wire, qPrintable(step.name + QLatin1String(": ") +
                                                         ours[sent].toHex(' ').left(90)));
            // wire[1] is the first byte after FE, the command code, which decides how the next
            // answer is checked.
            lastCommand = uint8_t(step.wire[1]);
            ++sent;
            continue;
        }
        // A fresh parser per answer, so no state carries from one answer to the next.
        TBootFrameParser parser;
        QCOMPARE(feedBytes(parser, step.wire), step.wire.size() - 1);
        // A CRC answer is checked against the file CRC in the loaded header.
        QVERIFY2(outcome(lastCommand, image.header().fileCrc, parser.frame()).isEmpty(),
                 qPrintable(step.name));
    }
    // Every frame we built must have appeared in the sequence.
    QCOMPARE(sent, ours.size());
}

QTEST_GUILESS_MAIN(TestBootGolden)
#include "tst_bootgolden.moc"
