#pragma once
// Makes firmware image files: the embedded image and the test images.
// The payload is deterministic pseudo-random bytes: opaque, as a real
// enciphered payload is.

#include <QByteArray>
#include <cstdint>

struct FirmwareImageParams {
    uint8_t major = 3, minor = 10, build = 1;
    uint32_t muxType = 0;
    uint32_t payloadSize = 177664; // 347 pages
    uint32_t seed = 0x5EED0310;
    bool corruptChecksum = false;  // store a checksum that does not match
    uint8_t formatVersion = 1;
};

// The whole image file: header and payload.
QByteArray BuildFirmwareImage(const FirmwareImageParams &params);
// Payload bytes alone (used by tests that check what a bootloader received).
QByteArray BuildFirmwarePayload(const FirmwareImageParams &params);
