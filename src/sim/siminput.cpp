/*
 * Splits a byte stream into lines that start with '$', '!' or a backslash, keeping a partial line
 * in m_line between feed() calls. Each finished line is marked with whether its checksum matches.
 * A line is capped at MaxLine bytes: an over-long one is cut, reported as failing, and the rest of
 * it up to LF is skipped.
 */
#include "sim/siminput.h"
#include "nmea/sentence.h"

#include <cstring>

namespace {

bool isStart(char c) { return c == '$' || c == '!' || c == '\\'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

void TSimLineInput::reset()
{
    m_line.clear();
    m_inLine = false;
}

void TSimLineInput::finish(QList<TSimLine> &lines, bool complete)
{
    QByteArray text = m_line;
    // Only a line ended by LF is complete. A line cut at MaxLine always reports a bad checksum,
    // even if the kept part would verify.
    if (complete) {
        text.chop(1); // LF
        if (text.endsWith('\r'))
            text.chop(1);
    }
    lines.append({text, complete && checksumOk(text)});
    m_line.clear();
    m_inLine = false;
}

void TSimLineInput::feed(const char *data, qsizetype size, QList<TSimLine> &lines)
{
    qsizetype i = 0;
    while (i < size) {
        if (!m_inLine) {
            // Bytes between lines (the blank line behind every TCP write) are dropped.
            while (i < size && !isStart(data[i]))
                ++i;
            if (i == size)
                return;
            m_inLine = true;
            m_line.reserve(MaxLine);
        }
        const void *lf = std::memchr(data + i, '\n', size_t(size - i));
        const qsizetype end = lf ? static_cast<const char *>(lf) - data + 1 : size;
        const qsizetype room = MaxLine - m_line.size();
        if (end - i > room) {
            m_line.append(data + i, room);
            i += room;
            finish(lines, false);
            // The rest of the over-long line is not a line of its own.
            while (i < size && data[i] != '\n')
                ++i;
            continue;
        }
        m_line.append(data + i, end - i);
        i = end;
        if (lf)
            finish(lines, true);
    }
}

QByteArray TSimLineInput::withoutTagBlock(const QByteArray &line)
{
    // A TAG block runs from the leading backslash to the next one. Without a closing backslash the
    // whole line is returned, and it then fails the start-character test below.
    if (line.startsWith('\\')) {
        const qsizetype close = line.indexOf('\\', 1);
        if (close > 0)
            return line.mid(close + 1);
    }
    return line;
}

bool TSimLineInput::checksumOk(const QByteArray &line)
{
    const QByteArray text = withoutTagBlock(line);
    const qsizetype n = text.size();
    // For example, "$AB*xy" has n = 6 and its '*' at n - 3 = 3. Shorter text cannot hold a start
    // character, '*' and two hex digits.
    if (n < 4 || text[n - 3] != '*' || (text[0] != '$' && text[0] != '!'))
        return false;
    // Both upper and lower case hex digits are accepted; "4f" gives 4 * 16 + 15 = 79.
    const int hi = hexValue(text[n - 2]);
    const int lo = hexValue(text[n - 1]);
    if (hi < 0 || lo < 0)
        return false;
    return Checksum(text, int(n - 3)) == uint8_t(hi * 16 + lo);
}
