#pragma once
// NMEA 0183 codec: one received line taken apart, and framing for the wire.
// No state, no I/O; works on 8-bit text.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// Reply kinds: row numbers of ReplyAddressTable.
enum ReplyKind : uint8_t {
    rkNone = 0,
    rkRDY = 1,
    rkLDR = 2,
    rkVER = 3,
    rkOV = 4,
    rkSTAT = 5,
    rkCF = 6,
    rkDR = 7,
    rkID = 8,
    rkSP = 9,
    rkRTE = 10,
    rkOP = 11,
    rkPR = 12,
    rkWI = 13,
    rkIN = 14,
    rkDB = 15,
    rkMB = 16,
    rkUI = 17,
    rkNA = 18,
    rkNC = 19,
    rkND = 20,
    rkNF = 21,
    rkNO = 22,
    rkNP = 23,
    rkNPExcl = 24,
    rkMOB = 25,
    rkCNV = 26,
};

inline constexpr int ReplyKindCount = 26;
// Index 1..26 holds the address of that kind; index 0 is empty.
extern const char *const ReplyAddressTable[ReplyKindCount + 1];

// Reply kind of an address including its start character ("$PKLVRDY" -> 1); 0 if none.
ReplyKind ReplyKindOf(const QByteArray &address);

// TAG source kinds.
enum SourceKindValue : uint8_t { skNone = 0, skChannel = 1, skNumber = 2 };

class TSentence
{
public:
    // line: one received line, normally ending in CR LF. uniqueId: the
    // multiplexer's configured unique ID (may be empty). Never fails.
    TSentence(const QByteArray &line, const QByteArray &uniqueId = {});
    // Takes the line's bytes over: a line that is not shared is parsed in
    // place, without a copy.
    TSentence(QByteArray &&line, const QByteArray &uniqueId = {});

    QByteArray Text;
    QByteArray TagBlock;
    QByteArray Address;
    // Present only for the multiplexer's own "PKLV" sentences.
    std::optional<QList<QByteArray>> Fields;
    SourceKindValue SourceKind = skNone;
    uint8_t SourceChannel = 0;
    uint8_t SourceNumber = 255;
    ReplyKind Kind = rkNone;

    bool hasFields() const { return Fields.has_value(); }
    int fieldCount() const { return Fields ? int(Fields->size()) : 0; }
    // Field i, or throws EConvertError-compatible "missing field" (see replies).
    const QByteArray &field(int i) const;
};

// XOR of the characters at positions 2..last (1-based) of text; 0 when last < 2.
uint8_t Checksum(const QByteArray &text, int last);

// Text ready for the wire: with its own "*" only CR LF is added, otherwise
// "*HH\r\n". An empty text gives an empty result (nothing to send).
QByteArray FrameSentence(const QByteArray &text);

bool IsNmeaChar(char c);
bool IsNmeaText(const QByteArray &text);
// A character beyond Latin-1 would turn into "?" on its way to bytes, and
// "?" is allowed: it is refused before the conversion.
inline bool IsNmeaText(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return IsNmeaText(text.toLatin1());
}

enum TalkerIdClass { tiEmpty = 0, tiValid = 1, tiProprietary = 2, tiIllegal = 3 };
TalkerIdClass CheckTalkerId(const QString &text);

inline bool TestBit(uint32_t word, int bit) { return (word >> bit) & 1u; }
inline void SetBit(uint32_t &word, int bit, bool value)
{
    if (value)
        word |= (1u << bit);
    else
        word &= ~(1u << bit);
}
