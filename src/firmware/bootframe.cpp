/*
 * Builds, frames and checks bootloader messages. A frame starts with 0xFE, ends with 0xFD, and
 * escapes every data byte of 0xFD or more with a preceding 0xFF. The Boot*Data helpers build
 * command payloads for EncodeBootFrame. TBootFrameParser undoes the framing byte by byte, and
 * CheckBootResponse or CheckCrcResponse turn a reply into an ECommError.
 */
#include "firmware/bootframe.h"
#include "common/errors.h"

TBootFrame TBootFrame::of(const QByteArray &bytes)
{
    TBootFrame f;
    // Data longer than MaxData is truncated.
    f.length = uint16_t(std::min<qsizetype>(bytes.size(), MaxData));
    std::copy_n(reinterpret_cast<const uint8_t *>(bytes.constData()), f.length, f.data.begin());
    return f;
}

QByteArray EncodeBootFrame(const QByteArray &data)
{
    QByteArray out;
    out.reserve(2 + 2 * data.size());
    out += char(0xFE);
    for (char c : data) {
        // Data {01, FE} encodes as FE 01 FF FE FD, so the markers never appear unescaped inside a
        // frame.
        if (uint8_t(c) >= 0xFD)
            out += char(0xFF);
        out += c;
    }
    out += char(0xFD);
    return out;
}

QByteArray EncodeBootFrame(const TBootFrame &frame)
{
    return EncodeBootFrame(frame.bytes());
}

QByteArray BootStartFrameData()
{
    return QByteArray("\xF0\xF1\xF2\xF3", 4);
}

QByteArray BootEraseData()
{
    return QByteArray(1, char(bcErase));
}

QByteArray BootEncryptionData(const uint8_t params[16])
{
    QByteArray d("\x06\x02", 2);
    d.append(reinterpret_cast<const char *>(params), 16);
    return d;
}

QByteArray BootProgramPageData(int page, const uint8_t *page512)
{
    QByteArray d;
    d.reserve(515);
    // Command byte, then the page number low byte first (page 300 gives 2C 01), then the 512 page
    // bytes: 515 bytes in all.
    d += char(bcProgramPage);
    d += char(page & 0xFF);
    d += char((page >> 8) & 0xFF);
    d.append(reinterpret_cast<const char *>(page512), 512);
    return d;
}

QByteArray BootCrcData()
{
    return QByteArray(1, char(bcCalculateCrc));
}

QString BootCommandName(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Erase application command:\r");
    case 2: return QStringLiteral("Erase application page command:\r");
    case 3: return QStringLiteral("Programm application page command:\r");
    case 4: return QStringLiteral("Erase/program application page command:\r");
    case 5: return QStringLiteral("Calculate CRC command:\r");
    case 6: return QStringLiteral("Encryption command:\r");
    case 7: return QStringLiteral("Program USR command:\r");
    case 8: return QStringLiteral("Read USR command:\r");
    case 9: return QStringLiteral("Read Multiplexer ID command:\r");
    default: return {};
    }
}

// Any reply that is not a single byte counts as a wrong size.
QString BootResponseError(const TBootFrame &response)
{
    if (response.length != 1)
        return QStringLiteral("Response has wrong size");
    switch (response.data[0]) {
    case 0xE0: return QStringLiteral("Frame size error");
    case 0xE1: return QStringLiteral("Unknown command");
    case 0xE2: return QStringLiteral("Unknown decryption method");
    default: return QStringLiteral("Unknown response");
    }
}

void CheckBootResponse(int command, const TBootFrame &response)
{
    if (response.length == 1 && response.data[0] == BootAck)
        return;
    throw ECommError(BootCommandName(command) + BootResponseError(response));
}

QString BootCrcErrorText(uint32_t fileCrc, const TBootFrame &response)
{
    // The CRC bytes are printed from data[4] down to data[1], so they read in the same order as
    // the %08X file CRC.
    return QString::asprintf("Bootloader: CRC error\rFile CRC: %08X\rMult.CRC: %02X%02X%02X%02X", fileCrc,
                             response.data[4], response.data[3], response.data[2], response.data[1]);
}

void CheckCrcResponse(uint32_t fileCrc, const TBootFrame &response)
{
    // Any other reply, such as a single-byte error, goes through the generic check and throws
    // unless it is the acknowledgement byte.
    const bool crcReply = response.length == 5 && (response.data[0] == 0x05 || response.data[0] == 0x85);
    if (!crcReply) {
        CheckBootResponse(bcCalculateCrc, response);
        return;
    }
    // The CRC arrives low byte first: 05 78 56 34 12 gives 0x12345678.
    const uint32_t reported = uint32_t(response.data[1]) | uint32_t(response.data[2]) << 8 |
                              uint32_t(response.data[3]) << 16 | uint32_t(response.data[4]) << 24;
    if (reported != fileCrc)
        throw ECommError(BootCrcErrorText(fileCrc, response));
}

void TBootFrameParser::store(uint8_t b)
{
    // Bytes past MaxData are dropped while the frame is still read up to its end marker.
    if (m_count < TBootFrame::MaxData)
        m_frame.data[m_count++] = b;
}

bool TBootFrameParser::feed(uint8_t b)
{
    switch (m_state) {
    case Idle:
        if (b == 0xFE) {
            m_count = 0;
            m_state = InFrame;
        }
        return false;
    case InFrame:
        if (b == 0xFD) {
            // An empty frame (FE FD) is ignored and the parser waits for the next start.
            if (m_count == 0) {
                m_state = Idle;
                return false;
            }
            m_frame.length = m_count;
            m_state = Complete;
            return true;
        }
        // An unescaped start byte inside a frame begins the frame again and discards what was
        // collected.
        if (b == 0xFE)
            m_count = 0;
        else if (b == 0xFF)
            m_state = Escape;
        else
            store(b);
        return false;
    // The byte after 0xFF is stored as it is, even if it is a marker value.
    case Escape:
        store(b);
        m_state = InFrame;
        return false;
    // This code ignores all bytes once a frame is complete.
    case Complete:
        return false;
    }
    return false;
}

qsizetype TBootFrameParser::feed(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        // Returns how many bytes were consumed up to and including the end marker, so the caller
        // keeps whatever follows.
        if (feed(uint8_t(data[i])))
            return i + 1;
    }
    return size;
}
