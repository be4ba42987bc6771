#pragma once
// The bootloader side of a firmware update: frames over the device link and
// the programming sequence. Every failure is an ECommError whose text the
// user sees; the link is back in NMEA line mode afterwards.

#include "firmware/bootframe.h"

#include <QString>
#include <functional>

class TComm;
class TFirmwareImage;

inline constexpr int BootResponseTimeoutMs = 2000;

// Progress of the programming: label text, bar maximum, bar position.
using TProgressFn = std::function<void(const QString &label, int maximum, int position)>;

// Encodes the frame and writes it in one write (serial or TCP link).
void SendBootFrame(TComm &link, const TBootFrame &frame);
void SendBootFrame(TComm &link, const QByteArray &data);
// Waits for the receive side to complete a frame; false when none came in
// time. Any partial frame is dropped either way.
bool ReceiveBootFrame(TComm &link, TBootFrame &frame, int timeoutMs = BootResponseTimeoutMs);

// Writes the image into the multiplexer: start frame, erase, decryption
// parameters, every page, then the CRC check. timeoutMs bounds each wait for
// a response. Between steps the owner's pending events are processed.
void ProgramFirmware(TComm &link, const TFirmwareImage &image, const TProgressFn &progress = {},
                     int timeoutMs = BootResponseTimeoutMs);
