#pragma once
// Cuts a received byte stream into NMEA lines. A line starts at "$", "!" or a
// backslash and ends with its LF; at most 255 characters, LF included. Bytes
// outside lines are dropped, and a line that reaches 255 characters without an
// LF is dropped together with the byte that would have made it longer, so
// reception picks up again at the next start character.
// One instance per connection; every link kind feeds the same rules.

#include <QByteArray>
#include <QList>
#include <cstdint>

class TLineAssembler
{
public:
    static constexpr int MaxLine = 255;

    // Appends every line that these bytes complete, in order, to lines.
    void feed(const char *data, qsizetype size, QList<QByteArray> &lines);
    void feed(const QByteArray &bytes, QList<QByteArray> &lines) { feed(bytes.constData(), bytes.size(), lines); }
    // Forgets a partial line.
    void reset() { m_length = 0; m_inLine = false; }
    bool inLine() const { return m_inLine; }

    static bool isStart(char c) { return c == '$' || c == '!' || c == '\\'; }

private:
    char m_line[MaxLine];
    int m_length = 0;
    bool m_inLine = false;
};
