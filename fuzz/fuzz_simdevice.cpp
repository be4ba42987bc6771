// Arbitrary host input to the simulated multiplexer, line by line, with its
// timers let run between lines, so that a "$PKLVRESET" in the input puts
// the rest into the bootloader and a good CRC back into the firmware. What
// the device says must be what a device may say: whole NMEA lines of at most
// 255 characters with a correct checksum (behind an optional TAG block), or
// bootloader frames.
// First byte: bits 0-1 the model; bit 2 gives every line without a "*" its
// checksum, so that the fuzzer reaches the commands; bit 3 starts in the
// bootloader.

#include "fuzzsupport.h"
#include "nmea/sentence.h"
#include "sim/simdevice.h"
#include "sim/siminput.h"
#include "sim/simsettings.h"

#include <QCoreApplication>

namespace {

void checkText(const QByteArray &bytes)
{
    FUZZ_CHECK(bytes.endsWith("\r\n"));
    for (const QByteArray &raw : bytes.chopped(2).split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.size() + 2 > 255) {
            fprintf(stderr, "%d characters: %s\n", int(line.size() + 2), line.constData());
            FuzzFail("a line longer than the tool reads");
        }
        FUZZ_CHECK(!line.isEmpty() && (line[0] == '$' || line[0] == '!' || line[0] == '\\'));
        if (!TSimLineInput::checksumOk(line)) {
            fprintf(stderr, "bad checksum: %s\n", line.constData());
            FuzzFail("a line without its correct checksum");
        }
    }
}

void pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TSimSettings settings;
    settings.model = TSimModel(data[0] & 3);
    settings.restartDelayMs = 0;
    settings.firstEntryGapMs = 0;
    settings.quietGapMs = 0;
    settings.statisticsIntervalMs = 1;
    const bool fixChecksums = data[0] & 4;

    TSimDevice device(settings);
    QObject::connect(&device, &TSimDevice::output, [](const QByteArray &bytes) {
        FUZZ_CHECK(!bytes.isEmpty());
        if (uint8_t(bytes[0]) == 0xFE)
            FUZZ_CHECK(uint8_t(bytes.back()) == 0xFD);
        else
            checkText(bytes);
    });
    if (data[0] & 8) {
        device.receive(FrameSentence("$PKLVRESET"));
        pump();
    }

    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype lf = input.indexOf('\n', at);
        const qsizetype end = lf < 0 ? input.size() : lf + 1;
        QByteArray piece = input.mid(at, end - at);
        at = end;
        if (fixChecksums && !piece.contains('*') && (piece.startsWith('$') || piece.startsWith('!'))) {
            while (piece.endsWith('\n') || piece.endsWith('\r'))
                piece.chop(1);
            piece = FrameSentence(piece);
        }
        device.receive(piece);
        pump();
    }
    return 0;
}
