/*
 * Builds synthetic firmware image files in the layout TFirmwareImage reads: a 36-byte header
 * followed by a pseudo-random payload. BuildFirmwareImage copies the payload into a 0xFF-filled
 * page buffer. It then stores two values in the header: a CRC-32 over the used whole pages and an
 * ImageChecksum over the entire buffer. A loader that fills its buffer the same way finds both
 * values matching.
 */
#include "firmware/fwbuild.h"
#include "firmware/image.h"

#include <array>
#include <cstring>
#include <vector>

// Each step shifts the running value left and XORs in the next little-endian 16-bit word. Once bit
// 24 is set, the value is folded back, so it always stays below 0x1000000. Example: a first word
// of bytes 34 12 gives 0x1234. The whole buffer counts, 0xFF padding included.
uint32_t ImageChecksum(const uint8_t *buffer)
{
    uint32_t c = 0;
    for (int i = 0; i < FirmwareBufferSize; i += 2) {
        c = (c << 1) ^ (uint32_t(buffer[i]) | (uint32_t(buffer[i + 1]) << 8));
        if (c & 0x1000000u)
            c = (c ^ 0x80001Bu) & 0xFFFFFFu;
    }
    return c;
}

namespace {

std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

void putLe32(char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

uint32_t Crc32(const uint8_t *data, size_t size, uint32_t crc)
{
    static const auto table = makeCrcTable();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

QByteArray BuildFirmwarePayload(const FirmwareImageParams &params)
{
    QByteArray payload(qsizetype(params.payloadSize), Qt::Uninitialized);
    // The seed and every version field are mixed into the start state, so images that differ in
    // any of them get different payloads, while equal parameters always give identical bytes.
    uint64_t x = 0x9E3779B97F4A7C15ull ^ params.seed ^ (uint64_t(params.major) << 40) ^
                 (uint64_t(params.minor) << 32) ^ (uint64_t(params.build) << 24) ^ params.muxType;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        // xorshift64*: cheap, deterministic, and looks like ciphertext.
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        payload[i] = char((x * 0x2545F4914F6CDD1Dull) >> 56);
    }
    return payload;
}

QByteArray BuildFirmwareImage(const FirmwareImageParams &params)
{
    const QByteArray payload = BuildFirmwarePayload(params);

    std::vector<uint8_t> buffer(FirmwareBufferSize, 0xFF);
    const size_t used = std::min<size_t>(size_t(payload.size()), buffer.size());
    std::memcpy(buffer.data(), payload.constData(), used);
    // Rounds up to whole pages: 1000 used bytes give 2 pages, and the CRC then covers 1024 bytes,
    // 24 of them 0xFF padding.
    const size_t pages = (used + FirmwarePageSize - 1) / FirmwarePageSize;

    QByteArray header(FirmwareHeaderSize, '\0');
    std::memcpy(header.data(), "TVL", 4);
    header[4] = char(params.formatVersion);
    header[5] = char(params.major);
    header[6] = char(params.minor);
    header[7] = char(params.build);
    putLe32(header.data() + 8, params.muxType);
    putLe32(header.data() + 12, Crc32(buffer.data(), pages * FirmwarePageSize));
    uint32_t checksum = ImageChecksum(buffer.data());
    // Flipping two bits makes the stored value always differ from the computed one.
    if (params.corruptChecksum)
        checksum ^= 0x000101;
    putLe32(header.data() + 16, checksum);
    // Byte i is seed byte i % 4 XORed with 0x3C + 7i, cut to eight bits; for i = 5 that is seed
    // byte 1 XOR 0x5F.
    for (int i = 0; i < 16; ++i) // decryption parameters: opaque, fixed per seed
        header[20 + i] = char((params.seed >> ((i % 4) * 8)) ^ (0x3C + 7 * i));
    return header + payload;
}
