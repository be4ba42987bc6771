/*
 * Checks how TFirmwareImage turns firmware bytes into padded 512-byte pages: the checksum over the
 * page buffer, the image carried in the program, files refused with specific EInOutError messages,
 * partial last pages, payloads past the buffer, and the multiplexer type match. File cases write
 * an image made by BuildFirmwareImage into the fixture's temporary directory and load it through
 * Load. Each then compares the thrown error's message, or "no error", with the row's expected
 * text. LoadEmbeddedData and LoadFileData are driven with bytes directly, with no file in between.
 */
#include "common/errors.h"
#include "firmware/fwbuild.h"
#include "firmware/image.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

// Each data-driven slot pairs with a _data slot that fills its table, and QTest runs the slot once
// per row.
class TestImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checksum_data();
    void checksum();
    void embeddedImage();
    void fileErrors_data();
    void fileErrors();
    void failedLoadLeavesNoImage();
    void partPages_data();
    void partPages();
    void payloadBeyondBufferIgnored();
    void embeddedErrors_data();
    void embeddedErrors();
    void muxType_data();
    void muxType();

private:
    // Shared by every file test, so files named after data tags stay until the object goes away;
    // each user checks isValid first.
    QTemporaryDir m_dir;
};

namespace {

// The message of the EInOutError that loading throws, or "no error".
QString loadError(TFirmwareImage &image, const QString &source)
{
    // Only EInOutError is turned into a message; any other exception leaves the test function.
    try {
        image.Load(source);
    } catch (const EInOutError &e) {
        return e.message();
    }
    // The sentinel is compared like any message, so a row expecting success lists it as its
    // message.
    return QStringLiteral("no error");
}

// Only the payload size departs from the defaults of FirmwareImageParams.
FirmwareImageParams sized(uint32_t payloadSize)
{
    FirmwareImageParams s;
    s.payloadSize = payloadSize;
    return s;
}

} // namespace

void TestImage::checksum_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<uint>("expected");
    // Bytes past the row's start stay 0xFF, so an empty start checksums a buffer holding nothing
    // but 0xFF.
    QTest::newRow("empty payload") << QByteArray() << 0x050005u;
    QTest::newRow("abc") << QByteArray("abc") << 0x01EE85u;
    // Covers the whole buffer, so no 0xFF byte remains and the checksum comes out zero.
    QTest::newRow("all zero") << QByteArray(FirmwareBufferSize, '\0') << 0u;
}

void TestImage::checksum()
{
    QFETCH(QByteArray, start);
    QFETCH(uint, expected);
    // The 0xFF fill is the same one a loaded image keeps in its unused pages.
    std::vector<uint8_t> buffer(FirmwareBufferSize, 0xFF);
    std::copy(start.cbegin(), start.cend(), buffer.begin());
    QCOMPARE(ImageChecksum(buffer.data()), expected);
}

void TestImage::embeddedImage()
{
    // The address comparison shows that loading the embedded image fills the one image
    // LoadedFirmware returns.
    const TFirmwareHeader &h = LoadFirmwareImage(QStringLiteral("RCDATA"));
    const TFirmwareImage &image = LoadedFirmware();
    QCOMPARE(&h, &image.header());
    QCOMPARE(int(h.versionMajor), 3);
    QCOMPARE(int(h.versionMinor), 10);
    QCOMPARE(int(h.versionBuild), 1);
    QCOMPARE(h.muxType, 0u);
    // 177664 bytes are exactly 347 pages of 512, so page 347 is the first unused page.
    QCOMPARE(image.imageSize(), 177664u);
    QCOMPARE(image.pageCount(), 347);
    QCOMPARE(ImageChecksum(image.pageBuffer()), h.imageChecksum);
    // The file CRC stored in the header must equal the CRC computed over the programmed pages.
    QCOMPARE(h.fileCrc, image.programmedCrc());

    const QByteArray raw = EmbeddedFirmwareBytes();
    // The embedded bytes are a 36-byte header followed directly by the payload, and toBytes must
    // rebuild that header byte for byte.
    QCOMPARE(h.toBytes(), raw.left(36));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.pageBuffer()), 177664), raw.mid(36));
    // Nothing was loaded from page 347 to the end of the buffer, so all of it stays 0xFF.
    QVERIFY(std::all_of(image.page(347), image.pageBuffer() + FirmwareBufferSize,
                        [](uint8_t b) { return b == 0xFF; }));
}

void TestImage::fileErrors_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message"); // %1 is the file's path

    // 2000 bytes make a valid four-page image; each bad row changes one property of it.
    const QByteArray good = BuildFirmwareImage(sized(2000));
    FirmwareImageParams format2 = sized(2000);
    format2.formatVersion = 2;
    FirmwareImageParams format0 = format2;
    format0.formatVersion = 0;
    FirmwareImageParams corrupt = sized(2000);
    corrupt.corruptChecksum = true;
    const QByteArray empty = BuildFirmwareImage(sized(0));
    QByteArray flipped = good;
    // One flipped payload bit leaves the stored checksum as it was, so the loader can only notice
    // by recomputing it.
    flipped[1000] = char(flipped[1000] ^ 0x01);

    // Only the first three bytes are replaced; the rest comes from the valid file.
    QTest::newRow("bad magic") << QByteArray("XVL").append(good.mid(3)) << true
                               << "Not a valid firmware file";
    // Puts a non-zero fourth byte into the magic, which must be refused as well.
    QTest::newRow("magic not zero-terminated") << QByteArray("TVL!").append(good.mid(4)) << true
                                               << "Not a valid firmware file";
    // A version above and the zero version are both refused, so the check is not a lower bound
    // alone.
    QTest::newRow("format 2") << BuildFirmwareImage(format2) << true
                              << "Unsupported firmware file version";
    QTest::newRow("format 0") << BuildFirmwareImage(format0) << true
                              << "Unsupported firmware file version";
    QTest::newRow("corrupt checksum") << BuildFirmwareImage(corrupt) << true
                                      << "Firmware file is corrupt";
    QTest::newRow("payload byte changed") << flipped << true
                                          << "Firmware file is corrupt";
    // Its stored checksum (0x050005) matches; the emptiness alone is refused.
    QTest::newRow("empty payload") << empty << true << "Firmware file is corrupt";
    // One byte short of the 36-byte header: the read fails before any check, and %1 becomes the
    // file's path.
    QTest::newRow("header cut short") << good.left(35) << true
                                      << "Cannot read firmware file \"%1\": Read beyond end of file";
    QTest::newRow("zero bytes") << QByteArray() << true
                                << "Cannot read firmware file \"%1\": Read beyond end of file";
    // No file is written for this row, so opening fails before any read.
    QTest::newRow("missing") << QByteArray() << false
                             << "Cannot open firmware file \"%1\": No such file or directory";
    QTest::newRow("good") << good << true << "no error";
}

void TestImage::fileErrors()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    QVERIFY(m_dir.isValid());
    // The data tag in the name keeps each row's file apart within the shared directory.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".tvl");
    if (exists)
        QVERIFY(writeFile(path, contents));
    TFirmwareImage image;
    // Only messages containing %1 get the path; the others are compared as they stand.
    QCOMPARE(loadError(image, path), message.contains("%1") ? message.arg(path) : message);
}

// A failed load after a good one must reset everything: not loaded, no pages, zero file CRC and a
// buffer of 0xFF, so nothing of the first image survives.
void TestImage::failedLoadLeavesNoImage()
{
    QVERIFY(m_dir.isValid());
    const QString good = m_dir.filePath("good.tvl");
    // 3000 bytes fill five pages (2560 bytes) and 440 bytes of a sixth.
    FirmwareImageParams params = sized(3000);
    QVERIFY(writeFile(good, BuildFirmwareImage(params)));
    // Same size, only the checksum spoiled, so the refusal comes from the checksum.
    params.corruptChecksum = true;
    const QString bad = m_dir.filePath("bad.tvl");
    QVERIFY(writeFile(bad, BuildFirmwareImage(params)));

    TFirmwareImage image;
    QCOMPARE(loadError(image, good), "no error");
    QCOMPARE(image.pageCount(), 6);
    QCOMPARE(loadError(image, bad), "Firmware file is corrupt");
    QVERIFY(!image.isLoaded());
    QCOMPARE(image.pageCount(), 0);
    QCOMPARE(image.header().fileCrc, 0u);
    QVERIFY(std::all_of(image.pageBuffer(), image.pageBuffer() + FirmwareBufferSize,
                        [](uint8_t b) { return b == 0xFF; }));
}

void TestImage::partPages_data()
{
    QTest::addColumn<uint>("payloadSize");
    QTest::addColumn<int>("pages");
    // The page count rounds up: 513 bytes need a second page holding a single byte.
    QTest::newRow("1 byte") << 1u << 1;
    QTest::newRow("one whole page") << 512u << 1;
    QTest::newRow("one byte more") << 513u << 2;
    QTest::newRow("1000 bytes") << 1000u << 2;
}

void TestImage::partPages()
{
    QFETCH(uint, payloadSize);
    QFETCH(int, pages);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("part%1.tvl").arg(payloadSize));
    QVERIFY(writeFile(path, BuildFirmwareImage(sized(payloadSize))));

    TFirmwareImage image;
    QCOMPARE(loadError(image, path), "no error");
    QCOMPARE(image.imageSize(), payloadSize);
    QCOMPARE(image.pageCount(), pages);
    const QByteArray payload = BuildFirmwarePayload(sized(payloadSize));
    const uint8_t *last = image.page(pages - 1);
    // Payload bytes in the last page, e.g. 1000 - 512 = 488 for two pages, or 512 for one full
    // page.
    const int inLast = int(payloadSize) - (pages - 1) * 512;
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(last), inLast), payload.right(inLast));
    // The rest of the last page is padding and must be 0xFF.
    QVERIFY(std::all_of(last + inLast, last + 512, [](uint8_t b) { return b == 0xFF; }));
    // The file CRC covers the padded last page, as the bootloader sees it.
    QCOMPARE(image.header().fileCrc, image.programmedCrc());
}

void TestImage::payloadBeyondBufferIgnored()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath("big.tvl");
    // 262144 bytes fill 512 pages of 512; the extra 1000 do not fit.
    const QByteArray file = BuildFirmwareImage(sized(262144 + 1000));
    QCOMPARE(file.size(), 36 + 262144 + 1000);
    QVERIFY(writeFile(path, file));

    TFirmwareImage image;
    QCOMPARE(loadError(image, path), "no error");
    // A file keeps its first 262144 payload bytes and drops the rest without an error.
    QCOMPARE(image.imageSize(), 262144u);
    QCOMPARE(image.pageCount(), 512);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.pageBuffer()), 262144),
             file.mid(36, 262144));
}

void TestImage::embeddedErrors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    const QByteArray good = EmbeddedFirmwareBytes();
    FirmwareImageParams corrupt;
    corrupt.corruptChecksum = true;
    FirmwareImageParams format7;
    format7.formatVersion = 7;

    // Embedded data is not checked for magic or format, so a foreign magic with format 7 loads;
    // checksum and length failures still throw.
    QTest::newRow("as carried") << good << "no error";
    QTest::newRow("magic and format untested")
        << QByteArray("ABCD").append(BuildFirmwareImage(format7).mid(4)) << "no error";
    QTest::newRow("corrupt checksum") << BuildFirmwareImage(corrupt) << "Firmware image is corrupt";
    // Missing only the payload's last byte.
    QTest::newRow("cut short") << good.left(good.size() - 1) << "Firmware image is corrupt";
    QTest::newRow("header only") << good.left(36) << "Firmware image is corrupt";
    QTest::newRow("less than a header") << good.left(20) << "Firmware image is corrupt";
    // One byte past 262144 is refused here, whereas a file that large is cut down.
    QTest::newRow("too long for the buffer")
        << BuildFirmwareImage(sized(262144 + 1)) << "Firmware image is corrupt";
}

void TestImage::embeddedErrors()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    TFirmwareImage image;
    QString got = QStringLiteral("no error");
    try {
        image.LoadEmbeddedData(data);
    } catch (const EInOutError &e) {
        got = e.message();
    }
    QCOMPARE(got, message);
    // An error must leave the image unloaded, and success must leave it loaded.
    QCOMPARE(image.isLoaded(), message == "no error");
}

void TestImage::muxType_data()
{
    QTest::addColumn<uint>("imageType");
    QTest::addColumn<uint>("muxType");
    QTest::addColumn<bool>("suits");
    // Image type 0 suits any multiplexer type; any other type suits only an equal one.
    QTest::newRow("0 suits type 0") << 0u << 0u << true;
    QTest::newRow("0 suits type 5") << 0u << 5u << true;
    QTest::newRow("5 suits type 5") << 5u << 5u << true;
    QTest::newRow("5 not type 6") << 5u << 6u << false;
}

void TestImage::muxType()
{
    QFETCH(uint, imageType);
    QFETCH(uint, muxType);
    QFETCH(bool, suits);
    FirmwareImageParams params = sized(600);
    params.muxType = imageType;
    TFirmwareImage image;
    // LoadFileData returns the parsed header, whose muxType must be the builder's value.
    QCOMPARE(image.LoadFileData(BuildFirmwareImage(params)).muxType, imageType);
    QCOMPARE(image.header().suitsMuxType(muxType), suits);
}

QTEST_GUILESS_MAIN(TestImage)
#include "tst_image.moc"
