/*
 * Parses one received line into a TSentence. The constructor strips the line end, splits off a
 * leading TAG block and reads the source designation in it, and takes the address. For "PKLV"
 * sentences it also splits the fields before the checksum and finds the reply kind by looking
 * field 0 up in ReplyAddressTable. The file also frames outgoing text with the XOR checksum and
 * classifies characters and talker IDs.
 */
#include "nmea/sentence.h"
#include "common/convert.h"
#include "common/errors.h"

// Each row's position must equal its ReplyKind value, because ReplyKindOf returns the row number.
const char *const ReplyAddressTable[ReplyKindCount + 1] = {
    "",          "$PKLVRDY", "$PKLVLDR", "$PKLVVER", "$PKLVOV",  "$PKLVSTAT", "$PKLVCF",
    "$PKLVDR",   "$PKLVID",  "$PKLVSP",  "$PKLVRTE", "$PKLVOP",  "$PKLVPR",   "$PKLVWI",
    "$PKLVIN",   "$PKLVDB",  "$PKLVMB",  "$PKLVUI",  "$PKLVNA",  "$PKLVNC",   "$PKLVND",
    "$PKLVNF",   "$PKLVNO",  "$PKLVNP",  "!PKLVNP",  "$PKLVMOB", "$PKLVCNV",
};

ReplyKind ReplyKindOf(const QByteArray &address)
{
    // No address in the table is this long, so the comparisons are skipped.
    if (address.size() > 20)
        return rkNone;
    // Row 0 is skipped, so an empty address gives rkNone and not row 0.
    for (int k = 1; k <= ReplyKindCount; ++k) {
        if (address == ReplyAddressTable[k])
            return ReplyKind(k); // the row number is the kind
    }
    return rkNone;
}

namespace {

// Reads the TAG source designation "s:<uniqueId><marker><digits>".
void readTagSource(TSentence &s, const QByteArray &uniqueId)
{
    const QByteArray needle = "s:" + uniqueId;
    const qsizetype at = s.TagBlock.indexOf(needle);
    if (at < 0)
        return;
    const qsizetype markerPos = at + needle.size();
    if (markerPos >= s.TagBlock.size())
        return;
    const char marker = s.TagBlock[markerPos];
    const qsizetype digitsFrom = markerPos + 1;
    // The digits run from after the marker to the first comma of the block, or else to "*", or
    // else to the block's end. With uniqueId "MUX" and block "\s:MUX#1F*…", the marker is '#' and
    // the digits are "1F".
    qsizetype end = s.TagBlock.indexOf(',');
    if (end < 0)
        end = s.TagBlock.indexOf('*');
    if (end < 0)
        end = s.TagBlock.size();
    const QByteArray digits = end > digitsFrom ? s.TagBlock.mid(digitsFrom, end - digitsFrom) : QByteArray();

    switch (marker) {
    case '#': {
        uint64_t v = 0;
        // Up to 32 bits are accepted, and only the low byte is kept: "#1FF" gives SourceNumber
        // 0xFF.
        if (tryHexToUInt64(digits, v) && v <= 0xFFFFFFFFu) {
            s.SourceNumber = uint8_t(v & 0xFF);
            s.SourceKind = skNumber;
        }
        break;
    }
    case '-':
        // Only the one character after the marker is read, so the channel is 0..9.
        if (digitsFrom < s.TagBlock.size()) {
            const char c = s.TagBlock[digitsFrom];
            if (c >= '0' && c <= '9') {
                s.SourceChannel = uint8_t(c - '0');
                s.SourceKind = skChannel;
            }
        }
        break;
    case '=': {
        int32_t v = 0;
        // A decimal value is likewise cut to its low byte: "=300" gives 44.
        if (tryStrToInt(digits, v)) {
            s.SourceNumber = uint8_t(v & 0xFF);
            s.SourceKind = skNumber;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

TSentence::TSentence(const QByteArray &line, const QByteArray &uniqueId) : TSentence(QByteArray(line), uniqueId) {}

TSentence::TSentence(QByteArray &&line, const QByteArray &uniqueId)
{
    // The last two bytes are dropped as CR LF without being checked. A line shorter than 3 bytes
    // leaves Text empty.
    if (line.size() >= 3) {
        Text = std::move(line);
        Text.chop(2);
    }

    if (!Text.isEmpty() && Text[0] == '\\') {
        // Without a closing backslash the block stays part of Text.
        const qsizetype p = Text.indexOf('\\', 1);
        if (p > 0) {
            TagBlock = Text.first(p + 1);
            Text.remove(0, p + 1);
        }
    }

    if (!TagBlock.isEmpty() && !uniqueId.isEmpty())
        readTagSource(*this, uniqueId);

    const qsizetype comma = Text.indexOf(',');
    // The address lies between the start character and the first comma: "$GPRMC,…" gives "GPRMC".
    // With no comma, Address stays empty.
    if (comma > 0)
        Address = Text.mid(1, comma - 1);

    if (Text.size() >= 5 && QByteArrayView(Text).sliced(1, 4) == "PKLV") {
        // Fields stop at "*", and field 0 keeps the start character. "$PKLVOP,1A*hh" gives
        // {"$PKLVOP", "1A"} and rkOP. A trailing comma gives an empty last field.
        qsizetype end = Text.indexOf('*', 4);
        if (end < 0)
            end = Text.size();
        QList<QByteArray> fields;
        qsizetype from = 0;
        for (;;) {
            const qsizetype c = Text.indexOf(',', from);
            if (c < 0 || c >= end) {
                fields.append(Text.mid(from, end - from));
                break;
            }
            fields.append(Text.mid(from, c - from));
            from = c + 1;
        }
        Kind = ReplyKindOf(fields.first());
        Fields = std::move(fields);
    }
}

const QByteArray &TSentence::field(int i) const
{
    if (!Fields || i < 0 || i >= Fields->size())
        throw EConvertError(QStringLiteral("Missing field %1").arg(i));
    return Fields->at(i);
}

uint8_t Checksum(const QByteArray &text, int last)
{
    uint8_t sum = 0;
    const int n = std::min<int>(last, int(text.size()));
    // Index 0, the start character, is left out. FrameSentence passes the full size, so every byte
    // after it is XORed.
    for (int i = 1; i < n; ++i)
        sum ^= uint8_t(text[i]);
    return sum;
}

QByteArray FrameSentence(const QByteArray &text)
{
    if (text.isEmpty())
        return {};
    QByteArray out;
    out.reserve(text.size() + 5);
    out += text;
    // Any "*" in the text is taken to mean that the text is already framed.
    if (!text.contains('*')) {
        static const char hex[] = "0123456789ABCDEF";
        const uint8_t sum = Checksum(text, int(text.size()));
        out += '*';
        out += hex[sum >> 4];
        out += hex[sum & 15];
    }
    out += "\r\n";
    return out;
}

bool IsNmeaChar(char ch)
{
    const auto c = uint8_t(ch);
    // The range keeps only printable ASCII up to '}'. The cases below remove the NMEA delimiters,
    // the TAG-block backslash and '^'.
    if (c < 0x20 || c > 0x7D)
        return false;
    switch (c) {
    case '!':
    case '$':
    case '*':
    case ',':
    case '\\':
    case '^':
        return false;
    default:
        return true;
    }
}

bool IsNmeaText(const QByteArray &text)
{
    for (char c : text) {
        if (!IsNmeaChar(c))
            return false;
    }
    return true;
}

TalkerIdClass CheckTalkerId(const QString &text)
{
    if (text.isEmpty())
        return tiEmpty;
    // Only the length and the first character are checked: "GP" is valid, "P1" is proprietary and
    // " A" is illegal.
    if (text.size() != 2)
        return tiIllegal;
    if (text[0] == QLatin1Char(' '))
        return tiIllegal;
    if (text[0] == QLatin1Char('P'))
        return tiProprietary;
    return tiValid;
}
