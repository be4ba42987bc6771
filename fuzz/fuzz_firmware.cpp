// Arbitrary bytes as an image file and as an embedded image: loading either
// succeeds with a consistent image or throws EInOutError and leaves none.

#include "common/errors.h"
#include "firmware/image.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Holds the image to the header's claim: a failed load leaves nothing behind, and a successful one
// matches the input's payload, checksum and fill.
void check(const TFirmwareImage &image, size_t size, bool loaded)
{
    if (!loaded) {
        if (image.isLoaded() || image.pageCount() != 0)
            std::abort();
        return;
    }
    // The payload is what follows the header, capped at the buffer size; an input of
    // FirmwareHeaderSize plus 10 bytes gives 10.
    const size_t payload = std::min<size_t>(size - FirmwareHeaderSize, FirmwareBufferSize);
    if (payload == 0 || image.imageSize() != payload || image.pageCount() > FirmwareMaxPages)
        std::abort();
    if (ImageChecksum(image.pageBuffer()) != image.header().imageChecksum)
        std::abort();
    // Every byte of the page buffer past the payload must read 0xFF.
    static const std::vector<uint8_t> fill(FirmwareBufferSize, 0xFF);
    if (std::memcmp(image.pageBuffer() + payload, fill.data(), FirmwareBufferSize - payload) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The image is static and reused across inputs, so each load must clear what the previous one
    // left.
    static TFirmwareImage image;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    bool loaded = true;
    try {
        image.LoadFileData(bytes);
    } catch (const EInOutError &e) {
        // Every refusal must carry a message.
        if (e.message().isEmpty())
            std::abort();
        loaded = false;
    }
    check(image, size, loaded);

    loaded = true;
    try {
        image.LoadEmbeddedData(bytes);
    } catch (const EInOutError &e) {
        if (e.message().isEmpty())
            std::abort();
        loaded = false;
    }
    check(image, size, loaded);
    return 0;
}
