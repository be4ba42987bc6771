// Arbitrary bytes to the simulated bootloader. Every answer is one of the
// protocol's: a single C0, E0, E1 or E2, or 05 and the CRC-32 of the pages
// programmed so far (least significant byte first); programming stays
// inside the page buffer.
// First byte: bit 0 reports a wrong CRC, bit 1 answers the erase command
// with the second byte instead.

#include "firmware/bootframe.h"
#include "firmware/image.h"
#include "fuzzsupport.h"
#include "sim/simbootloader.h"
#include "sim/simsettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    TSimFaults faults;
    faults.crcMismatch = data[0] & 1;
    if (data[0] & 2) {
        faults.bootErrorCommand = bcErase;
        faults.bootErrorResponse = QByteArray(1, char(data[1]));
    }

    static TSimBootloader bootloader;
    bootloader.reset();
    bool started = false;
    QByteArray answer;
    const auto respond = [&](const QByteArray &a) { answer = a; };
    for (size_t i = 2; i < size; ++i) {
        answer.clear();
        const bool newFirmware = bootloader.feed(data[i], faults, respond);
        FUZZ_CHECK(bootloader.highestPage() < FirmwareMaxPages);
        FUZZ_CHECK(bootloader.programmedPages() >= 0);
        if (answer.isEmpty()) {
            FUZZ_CHECK(!newFirmware);
            continue;
        }
        if (answer.size() == 5) {
            FUZZ_CHECK(answer[0] == char(bcCalculateCrc));
            const auto b = [&](int k) { return uint32_t(uint8_t(answer[k])); };
            const uint32_t reported = b(1) | b(2) << 8 | b(3) << 16 | b(4) << 24;
            FUZZ_CHECK(reported == (faults.crcMismatch ? ~bootloader.crc() : bootloader.crc()));
            FUZZ_CHECK(newFirmware == (!faults.crcMismatch && bootloader.programmedPages() > 0));
        } else {
            FUZZ_CHECK(answer.size() == 1);
            FUZZ_CHECK(!newFirmware);
            const auto a = uint8_t(answer[0]);
            FUZZ_CHECK(a == BootAck || a == 0xE0 || a == 0xE1 || a == 0xE2 || (data[0] & 2 && a == data[1]));
        }
        started = started || newFirmware;
    }
    (void)started;
    return 0;
}
