/*
 * Reads firmware images into a fixed 0xFF-filled page buffer and checks them before anything is
 * programmed. Load sends the RCDATA source text to the embedded bytes and anything else to
 * LoadFile. LoadFile reads at most one header plus one buffer and passes the bytes to LoadFileData
 * for size, magic and format checks. Both paths end in take, which copies the payload and compares
 * ImageChecksum with the header. Every loader clears first, so a throw leaves no pages;
 * LoadedFirmware holds the one shared instance.
 */
#include "firmware/image.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

namespace {

// Each char goes through uint8_t first so a byte of 0x80 or more is not sign-extended into the
// upper bits.
uint32_t getLe32(const char *p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

void putLe32(char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

QString readError(const QString &name, const QString &reason)
{
    return QStringLiteral("Cannot read firmware file \"%1\": %2")
        .arg(QDir::toNativeSeparators(name), reason);
}

} // namespace

// Reads exactly 36 bytes without checking them; callers make sure that many exist.
TFirmwareHeader TFirmwareHeader::fromBytes(const char *bytes36)
{
    TFirmwareHeader h;
    std::memcpy(h.magic, bytes36, 4);
    h.formatVersion = uint8_t(bytes36[4]);
    h.versionMajor = uint8_t(bytes36[5]);
    h.versionMinor = uint8_t(bytes36[6]);
    h.versionBuild = uint8_t(bytes36[7]);
    h.muxType = getLe32(bytes36 + 8);
    h.fileCrc = getLe32(bytes36 + 12);
    h.imageChecksum = getLe32(bytes36 + 16);
    std::memcpy(h.cryptParams, bytes36 + 20, 16);
    return h;
}

QByteArray TFirmwareHeader::toBytes() const
{
    QByteArray b(FirmwareHeaderSize, '\0');
    std::memcpy(b.data(), magic, 4);
    b[4] = char(formatVersion);
    b[5] = char(versionMajor);
    b[6] = char(versionMinor);
    b[7] = char(versionBuild);
    putLe32(b.data() + 8, muxType);
    putLe32(b.data() + 12, fileCrc);
    putLe32(b.data() + 16, imageChecksum);
    std::memcpy(b.data() + 20, cryptParams, 16);
    return b;
}

TFirmwareImage::TFirmwareImage() : m_buffer(FirmwareBufferSize, 0xFF) {}

void TFirmwareImage::clear()
{
    // Refilling with 0xFF matters: take copies only the payload, and the bytes behind it must
    // equal the padding that BuildFirmwareImage checksummed.
    std::memset(m_buffer.data(), 0xFF, m_buffer.size());
    m_header = TFirmwareHeader();
    m_imageSize = 0;
}

void TFirmwareImage::take(const char *data, qsizetype size, const char *corruptMessage)
{
    const TFirmwareHeader header = TFirmwareHeader::fromBytes(data);
    // Payload length, capped at one buffer: 36 + 1000 bytes give 1000, 36 + 300000 give 262144,
    // and exactly 36 bytes give 0.
    const qsizetype used = std::min<qsizetype>(size - FirmwareHeaderSize, FirmwareBufferSize);
    // The programming sequence cannot send zero pages, so an empty payload is
    // as useless as a damaged one.
    if (used <= 0)
        throw EInOutError(QString::fromLatin1(corruptMessage));
    std::memcpy(m_buffer.data(), data + FirmwareHeaderSize, size_t(used));
    // The checksum runs over the whole buffer, so the 0xFF tail behind a short payload is part of
    // what must match.
    if (ImageChecksum(m_buffer.data()) != header.imageChecksum) {
        clear();
        throw EInOutError(QString::fromLatin1(corruptMessage));
    }
    // The header is kept only once the check has passed.
    m_header = header;
    m_imageSize = uint32_t(used);
}

const TFirmwareHeader &TFirmwareImage::Load(const QString &source)
{
    if (source == QLatin1String(EmbeddedFirmwareSource))
        return LoadEmbeddedData(EmbeddedFirmwareBytes());
    return LoadFile(source);
}

const TFirmwareHeader &TFirmwareImage::LoadFile(const QString &path)
{
    clear();
    QByteArray data;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            throw EInOutError(QStringLiteral("Cannot open firmware file \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(path), f.errorString()));
        }
        // Anything behind one buffer of payload is ignored, so never read it.
        data = f.read(FirmwareHeaderSize + FirmwareBufferSize);
        // A failed read throws here rather than handing partial bytes on, where they would be
        // reported as a short or corrupt file.
        if (f.error() != QFileDevice::NoError)
            throw EInOutError(readError(path, f.errorString()));
    }
    return LoadFileData(data, path);
}

const TFirmwareHeader &TFirmwareImage::LoadFileData(const QByteArray &data, const QString &name)
{
    clear();
    if (data.size() < FirmwareHeaderSize)
        throw EInOutError(readError(name, QStringLiteral("Read beyond end of file")));
    // Four bytes are compared, the terminating zero included, so the magic must be "TVL" followed
    // by a zero byte.
    if (std::memcmp(data.constData(), "TVL", 4) != 0)
        throw EInOutError(QStringLiteral("Not a valid firmware file"));
    // Byte 4 is the format version; only 1 is accepted.
    if (data[4] != 1)
        throw EInOutError(QStringLiteral("Unsupported firmware file version"));
    take(data.constData(), data.size(), "Firmware file is corrupt");
    return m_header;
}

const TFirmwareHeader &TFirmwareImage::LoadEmbeddedData(const QByteArray &data)
{
    clear();
    // The embedded image is whole by construction; one that is cut short or
    // too long for the buffer was built wrongly and must not be programmed.
    if (data.size() < FirmwareHeaderSize || data.size() > FirmwareHeaderSize + FirmwareBufferSize)
        throw EInOutError(QStringLiteral("Firmware image is corrupt"));
    take(data.constData(), data.size(), "Firmware image is corrupt");
    return m_header;
}

// Covers pageCount() whole pages, padding included: the same span BuildFirmwareImage uses for
// fileCrc, so for an image it built the two values agree.
uint32_t TFirmwareImage::programmedCrc() const
{
    return Crc32(m_buffer.data(), size_t(pageCount()) * FirmwarePageSize);
}

TFirmwareImage &LoadedFirmware()
{
    // A function-local static, created on first use; every caller shares this one image, so a load
    // replaces it for all.
    static TFirmwareImage image;
    return image;
}

const TFirmwareHeader &LoadFirmwareImage(const QString &source)
{
    return LoadedFirmware().Load(source);
}
