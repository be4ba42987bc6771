#pragma once
// Firmware image: a 36-byte header and an opaque payload, cut into 512-byte
// pages. The payload is never interpreted here, only checksummed.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int FirmwareHeaderSize = 36;
inline constexpr int FirmwarePageSize = 512;
inline constexpr int FirmwareBufferSize = 0x40000; // 512 pages
inline constexpr int FirmwareMaxPages = FirmwareBufferSize / FirmwarePageSize;

// The first 36 bytes of an image, as they stand (little-endian fields).
struct TFirmwareHeader {
    char magic[4] = {};        // "TVL\0"
    uint8_t formatVersion = 0; // 1
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    uint8_t versionBuild = 0;
    uint32_t muxType = 0;       // 0 suits every multiplexer type
    uint32_t fileCrc = 0;       // CRC the multiplexer reports after programming
    uint32_t imageChecksum = 0; // ImageChecksum of the page buffer
    uint8_t cryptParams[16] = {};

    static TFirmwareHeader fromBytes(const char *bytes36);
    QByteArray toBytes() const;
    uint32_t versionNumber() const { return versionMajor * 65536u + versionMinor * 256u + versionBuild; }
    bool suitsMuxType(uint32_t type) const { return muxType == 0 || muxType == type; }
};

// 24-bit shift-register checksum over all 262,144 bytes of a page buffer.
uint32_t ImageChecksum(const uint8_t *buffer);
// CRC-32 (zlib polynomial).
uint32_t Crc32(const uint8_t *data, size_t size, uint32_t crc = 0);

// Source text that selects the image carried by the program.
inline constexpr char EmbeddedFirmwareSource[] = "RCDATA";

class TFirmwareImage
{
public:
    TFirmwareImage();

    // "RCDATA" loads the image embedded in the program; anything else is a
    // file path. Throws EInOutError with the user's message on any failure;
    // the image is then left empty (no pages), never half loaded.
    const TFirmwareHeader &Load(const QString &source);
    const TFirmwareHeader &LoadFile(const QString &path);
    // Image file contents already in memory, checked as a file is; name
    // stands for the file in read errors.
    const TFirmwareHeader &LoadFileData(const QByteArray &data,
                                        const QString &name = QStringLiteral("firmware data"));
    // An embedded image: magic and format version are not tested.
    const TFirmwareHeader &LoadEmbeddedData(const QByteArray &data);

    bool isLoaded() const { return m_imageSize > 0; }
    const TFirmwareHeader &header() const { return m_header; }
    const uint8_t *pageBuffer() const { return m_buffer.data(); }
    uint32_t imageSize() const { return m_imageSize; }
    int pageCount() const { return int((m_imageSize + FirmwarePageSize - 1) / FirmwarePageSize); }
    const uint8_t *page(int p) const { return m_buffer.data() + size_t(p) * FirmwarePageSize; }
    // CRC-32 of the programmed pages (payload padded with 0xFF to whole pages).
    uint32_t programmedCrc() const;

private:
    void clear();
    // Takes the header and up to one buffer of payload; checks the payload.
    void take(const char *data, qsizetype size, const char *corruptMessage);

    TFirmwareHeader m_header;
    std::vector<uint8_t> m_buffer;
    uint32_t m_imageSize = 0;
};

// The program's one loaded image, shared by the update workflow.
TFirmwareImage &LoadedFirmware();
const TFirmwareHeader &LoadFirmwareImage(const QString &source);

// The embedded image's raw bytes (header and payload).
QByteArray EmbeddedFirmwareBytes();
