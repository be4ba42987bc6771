// Arbitrary received bytes through the boot frame parser: every completed
// frame is within bounds and survives encoding and parsing unchanged.

#include "common/errors.h"
#include "firmware/bootframe.h"

#include <cstdlib>

// Feeds the input to one parser in pieces. Each completed frame must have a length from 1 to
// MaxData and an encoding that fits. Parsing that encoding must consume all of it and give the
// same bytes. The parser is then reset for the next frame.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    TBootFrameParser parser;
    qsizetype pos = 0;
    while (pos < qsizetype(size)) {
        // feed returns the bytes it consumed, so the next call starts right after a completed
        // frame.
        pos += parser.feed(bytes + pos, qsizetype(size) - pos);
        if (!parser.complete())
            continue;
        const TBootFrame &frame = parser.frame();
        if (frame.length == 0 || frame.length > TBootFrame::MaxData)
            std::abort();

        const QByteArray wire = EncodeBootFrame(frame);
        if (wire.size() > 2 + 2 * TBootFrame::MaxData)
            std::abort();
        TBootFrameParser again;
        if (again.feed(wire.constData(), wire.size()) != wire.size() || !again.complete() ||
            again.frame().bytes() != frame.bytes())
            std::abort();

        try {
            // The command is taken from the frame itself, so any refusal must still carry a
            // message.
            CheckBootResponse(frame.data[0] & 0x0F, frame);
        } catch (const ECommError &e) {
            if (e.message().isEmpty())
                std::abort();
        }
        parser.reset();
    }
    return 0;
}
