#pragma once
// Bootloader frames: 0xFE <escaped data> 0xFD, where 0xFD, 0xFE and 0xFF in the
// data are sent behind an 0xFF escape. No length field, no checksum.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

struct TBootFrame {
    static constexpr int MaxData = 1024;
    uint16_t length = 0;
    std::array<uint8_t, MaxData> data{};

    static TBootFrame of(const QByteArray &bytes);
    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char *>(data.data()), length); }
};

enum BootCommand : uint8_t {
    bcErase = 1,
    bcErasePage = 2,
    bcProgramPage = 3,
    bcEraseProgramPage = 4,
    bcCalculateCrc = 5,
    bcEncryption = 6,
    bcProgramUsr = 7,
    bcReadUsr = 8,
    bcReadMuxId = 9,
};

inline constexpr uint8_t BootAck = 0xC0;

// The encoded frame, ready for one write.
QByteArray EncodeBootFrame(const TBootFrame &frame);
QByteArray EncodeBootFrame(const QByteArray &data);

// The request frames that the programming sequence sends.
QByteArray BootStartFrameData();                         // F0 F1 F2 F3
QByteArray BootEraseData();                              // 01
QByteArray BootEncryptionData(const uint8_t params[16]); // 06 02 <16 bytes>
QByteArray BootProgramPageData(int page, const uint8_t *page512);
QByteArray BootCrcData(); // 05

// First line of every error message about a command; empty outside 1..9.
QString BootCommandName(int code);
// Error text of a response that is not the single byte 0xC0.
QString BootResponseError(const TBootFrame &response);
// Returns when the response is the single byte 0xC0; otherwise throws
// ECommError "<command name><response error>".
void CheckBootResponse(int command, const TBootFrame &response);

// "Bootloader: CRC error\rFile CRC: ...\rMult.CRC: ..." for a five-byte CRC reply.
QString BootCrcErrorText(uint32_t fileCrc, const TBootFrame &response);
// Judges the answer to the CRC command, the last step of programming:
// returns when it reports fileCrc (marker 0x05 or 0x85) or is a plain 0xC0;
// otherwise throws ECommError with the user's message.
void CheckCrcResponse(uint32_t fileCrc, const TBootFrame &response);

// Byte-fed frame parser. Once a frame is complete it ignores bytes until
// reset(); the caller takes the frame and resets.
class TBootFrameParser
{
public:
    enum State : uint8_t { Idle, InFrame, Escape, Complete };

    // Feeds one byte; returns true when this byte completed a frame.
    bool feed(uint8_t b);
    // Feeds bytes until a frame completes; returns how many were used.
    qsizetype feed(const char *data, qsizetype size);

    State state() const { return m_state; }
    bool complete() const { return m_state == Complete; }
    const TBootFrame &frame() const { return m_frame; }
    void reset() { m_state = Idle; m_count = 0; }

private:
    void store(uint8_t b);

    State m_state = Idle;
    uint16_t m_count = 0;
    TBootFrame m_frame;
};
