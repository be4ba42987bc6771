#pragma once
// One line of the traffic monitor with what the monitor knows about it: when
// it came or went, where it came from, whether its checksum holds. Widget-free.

#include <QByteArray>
#include <QString>
#include <cstdint>

class TSentence;

// The NMEA checksum at the end of a sentence ("*hh").
enum class TLineCheck : uint8_t { Ok, Missing, Wrong };
TLineCheck CheckLine(const QByteArray &text);

// Where a received line came from, as the multiplexer's TAG block names it.
struct TLineSource {
    uint8_t kind = 0;    // SourceKindValue
    uint8_t channel = 0; // 0 the multiplexer, 1..4 the inputs, 5 the conversions
    uint8_t number = 255;

    static TLineSource of(const TSentence &sentence);
    // One number per source, for keys and sorting; 0 for none.
    uint32_t code() const { return uint32_t(kind) << 16 | uint32_t(channel) << 8 | number; }
    bool operator==(const TLineSource &) const = default;
};
// "In 1".."In 4", "Conv", "Host", "N2K 0x11"; empty without a source.
QString SourceText(const TLineSource &source);

struct TViewerLine {
    QByteArray text; // as shown: the sentence, with its TAG block when asked for
    QByteArray tagBlock;
    qint64 time = 0; // received or sent, milliseconds since the epoch
    TLineSource source;
    TLineCheck check = TLineCheck::Ok;
    bool sent = false;
};
