/*
 * Simulates the multiplexer's bootloader. Bytes pass through a frame parser, and each complete
 * frame is decoded as an erase, decryption-parameter, page-programming or CRC command acting on an
 * image buffer that starts and resets to 0xFF. Faults passed with every byte can make it stay
 * silent, answer a chosen error or report an inverted CRC. feed returns true only for the CRC
 * answer that lets new firmware start, and the caller switches modes on that result.
 */
#include "sim/simbootloader.h"
#include "firmware/image.h"
#include "sim/simlog.h"
#include "sim/simsettings.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t FrameSizeError = 0xE0;
constexpr uint8_t UnknownCommand = 0xE1;
constexpr uint8_t UnknownMethod = 0xE2;
constexpr int PageCommandSize = 3 + FirmwarePageSize;

QByteArray single(uint8_t b) { return QByteArray(1, char(b)); }

} // namespace

// The image buffer starts erased, with every byte set to 0xFF.
TSimBootloader::TSimBootloader() : m_memory(size_t(FirmwareBufferSize), 0xFF) {}

void TSimBootloader::reset()
{
    m_parser.reset();
    std::fill(m_memory.begin(), m_memory.end(), uint8_t(0xFF));
    m_cryptParams.clear();
    m_started = m_erased = false;
    m_programmed = 0;
    m_highestPage = -1;
}

uint32_t TSimBootloader::crc() const
{
    // Covers pages 0 through the highest programmed page, including unwritten gaps as 0xFF. With
    // highest page 3 it hashes 4 pages; with none programmed (-1) it hashes zero bytes.
    return Crc32(m_memory.data(), size_t(m_highestPage + 1) * FirmwarePageSize);
}

bool TSimBootloader::feed(uint8_t byte, const TSimFaults &faults, const Sink &respond)
{
    if (!m_parser.feed(byte))
        return false;
    const TBootFrame frame = m_parser.frame();
    // Cleared before handling so the next byte starts a new frame whatever the handler returns.
    m_parser.reset();
    return handle(frame, faults, respond);
}

bool TSimBootloader::handle(const TBootFrame &f, const TSimFaults &faults, const Sink &respond)
{
    const uint8_t command = f.data[0];
    // The start frame only marks the session as started and gets no response.
    if (f.length == 4 && QByteArray(reinterpret_cast<const char *>(f.data.data()), 4) == BootStartFrameData()) {
        m_started = true;
        return false;
    }
    // The page number is little-endian from bytes 1 and 2, so 0x05 0x01 gives 261; frames shorter
    // than 3 bytes get -1.
    const int page = f.length >= 3 ? f.data[1] | f.data[2] << 8 : -1;
    // The timeout fault drops the request with no response, so the host is left waiting.
    if (command == bcProgramPage && page == faults.timeoutAtPage) {
        qCDebug(lcSim) << "bootloader stays silent at page" << page;
        return false;
    }
    // For a program command, the error fault hits every page when bootErrorPage is negative, and
    // otherwise only that page.
    if (faults.bootErrorCommand != 0 && command == faults.bootErrorCommand &&
        (command != bcProgramPage || faults.bootErrorPage < 0 || faults.bootErrorPage == page)) {
        respond(faults.bootErrorResponse);
        return false;
    }
    switch (command) {
    case bcErase:
        if (f.length != 1) {
            respond(single(FrameSizeError));
            return false;
        }
        std::fill(m_memory.begin(), m_memory.end(), uint8_t(0xFF));
        m_erased = true;
        m_programmed = 0;
        m_highestPage = -1;
        respond(single(BootAck));
        return false;
    case bcEncryption:
        // The 18 bytes are the command, the method and 16 parameter bytes.
        if (f.length != 18) {
            respond(single(FrameSizeError));
            return false;
        }
        if (f.data[1] != 2) {
            respond(single(UnknownMethod));
            return false;
        }
        m_cryptParams = QByteArray(reinterpret_cast<const char *>(f.data.data()) + 2, 16);
        respond(single(BootAck));
        return false;
    case bcProgramPage:
        if (f.length != PageCommandSize || page >= FirmwareMaxPages) {
            respond(single(FrameSizeError));
            return false;
        }
        // Pages may arrive in any order; unwritten pages in between keep 0xFF and still count in
        // the CRC.
        std::memcpy(m_memory.data() + size_t(page) * FirmwarePageSize, f.data.data() + 3, FirmwarePageSize);
        ++m_programmed;
        m_highestPage = std::max(m_highestPage, page);
        respond(single(BootAck));
        return false;
    case bcCalculateCrc: {
        if (f.length != 1) {
            respond(single(FrameSizeError));
            return false;
        }
        uint32_t value = crc();
        if (faults.crcMismatch)
            value = ~value;
        QByteArray out = single(bcCalculateCrc);
        for (int i = 0; i < 4; ++i)
            out += char((value >> (8 * i)) & 0xFF);
        respond(out);
        // A damaged image never starts, unless a fault says so; an empty one
        // never does.
        return m_programmed > 0 && (!faults.crcMismatch || faults.startAfterCrcMismatch);
    }
    default:
        respond(single(UnknownCommand));
        return false;
    }
}
