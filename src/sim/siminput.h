#pragma once
// The device's receive side for NMEA text: cuts bytes into lines and judges
// each line's checksum. A line starts at "$", "!" or a backslash and ends with
// LF; a line that grows past 255 characters is cut off and judged bad, since
// its checksum is lost.

#include <QByteArray>
#include <QList>

struct TSimLine {
    QByteArray text;  // without CR LF
    bool checksumOk = false;
    qint64 receivedMs = 0; // monotonic clock, set when the device takes the line
};

class TSimLineInput
{
public:
    static constexpr int MaxLine = 255;

    // Appends every line these bytes complete.
    void feed(const char *data, qsizetype size, QList<TSimLine> &lines);
    void reset();
    bool inLine() const { return m_inLine; }

    // True when the sentence (after an optional TAG block) ends in "*HH" and
    // HH is the XOR of the characters between the start character and "*".
    static bool checksumOk(const QByteArray &line);
    // The line without its TAG block.
    static QByteArray withoutTagBlock(const QByteArray &line);

private:
    void finish(QList<TSimLine> &lines, bool complete);

    QByteArray m_line;
    bool m_inLine = false;
};
