/*
 * Builds the TAG blocks and framing that the simulated device puts on its NMEA text; SimFrame
 * leaves a leading TAG block untouched and frames only the sentence after it.
 */
#include "sim/simnmea.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

QByteArray SimTagBlock(const QByteArray &fields)
{
    uint8_t sum = 0;
    // The checksum is the XOR of every field character: the fields "a" give 0x61 and the block
    // "\a*61\".
    for (char c : fields)
        sum ^= uint8_t(c);
    return '\\' + fields + '*' + hexField(sum, 2) + '\\';
}

QByteArray SimChannelTag(const QByteArray &uniqueId, int channel)
{
    return SimTagBlock("s:" + uniqueId + '-' + QByteArray::number(channel));
}

QByteArray SimN2KTag(const QByteArray &uniqueId, int address)
{
    return SimTagBlock("s:" + uniqueId + '#' + hexField(uint64_t(address), 1));
}

QByteArray SimFrame(const QByteArray &text)
{
    if (text.startsWith('\\')) {
        const qsizetype close = text.indexOf('\\', 1);
        // Without a closing backslash, the whole text is framed as one sentence.
        if (close > 0)
            return text.left(close + 1) + FrameSentence(text.mid(close + 1));
    }
    return FrameSentence(text);
}

QByteArray SimFieldText(const QByteArray &text)
{
    QByteArray out = text;
    for (char &c : out) {
        if (!IsNmeaChar(c))
            c = ' ';
    }
    return out;
}
