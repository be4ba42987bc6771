#pragma once
// The multiplexer's bootloader: byte frames (0xFE, escaped data, 0xFD) in
// both directions, one response frame per command.
//   F0 F1 F2 F3                start frame, no response
//   01                         erase the application        -> C0
//   06 02 <16 bytes>           decryption parameters        -> C0 (E2 for another method)
//   03 <page lo> <page hi> <512 bytes>  program one page    -> C0
//   05                         CRC-32 of the programmed pages -> 05 <CRC, LSB first>
// A request of the wrong size gets E0, an unknown command E1.

#include "firmware/bootframe.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

struct TSimFaults;

class TSimBootloader
{
public:
    using Sink = std::function<void(const QByteArray &responseData)>;

    TSimBootloader();

    // Forgets everything programmed (the bootloader starts afresh).
    void reset();
    // Whether the frame parser is inside a frame; bytes outside frames are
    // not the bootloader's.
    bool inFrame() const { return m_parser.state() != TBootFrameParser::Idle; }
    // Feeds one byte. Returns true when a CRC was reported that lets the new
    // firmware start.
    bool feed(uint8_t byte, const TSimFaults &faults, const Sink &respond);

    bool erased() const { return m_erased; }
    bool started() const { return m_started; }
    int programmedPages() const { return m_programmed; }
    int highestPage() const { return m_highestPage; }
    const uint8_t *memory() const { return m_memory.data(); }
    // CRC-32 over pages 0 to the highest programmed one.
    uint32_t crc() const;
    QByteArray cryptParams() const { return m_cryptParams; }

private:
    bool handle(const TBootFrame &frame, const TSimFaults &faults, const Sink &respond);

    TBootFrameParser m_parser;
    std::vector<uint8_t> m_memory;
    QByteArray m_cryptParams;
    bool m_started = false;
    bool m_erased = false;
    int m_programmed = 0;
    int m_highestPage = -1;
};
