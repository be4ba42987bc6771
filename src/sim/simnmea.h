#pragma once
// Small pieces of NMEA text that the simulated device writes.

#include <QByteArray>

// "\<fields>*HH\": a TAG block around its fields with the block's checksum.
QByteArray SimTagBlock(const QByteArray &fields);
// TAG block with the source field of a multiplexer channel (0 the device
// itself, 1..4 the inputs, 5 the conversions): "s:<uid>-<channel>".
QByteArray SimChannelTag(const QByteArray &uniqueId, int channel);
// TAG block with the source field of an NMEA 2000 device: "s:<uid>#<address, hex>".
QByteArray SimN2KTag(const QByteArray &uniqueId, int address);
// A sentence, optionally behind its TAG block, ready for the wire: the
// sentence gets its checksum and CR LF, the TAG block stays as it is.
QByteArray SimFrame(const QByteArray &text);
// The text with every character that may not stand in an NMEA field
// replaced by a blank (device texts such as "1.09, 2.69" hold commas).
QByteArray SimFieldText(const QByteArray &text);
