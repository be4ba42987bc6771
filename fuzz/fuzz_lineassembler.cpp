// Arbitrary received bytes, cut into arbitrary reads, through the line
// assembler: it hands over exactly the lines that the byte-at-a-time rules
// give. A line starts at "$", "!" or a backslash, ends with its LF, and is
// at most 255 characters long, LF included; a line that has 255 characters
// without an LF is dropped with the byte that follows, and bytes outside
// lines are dropped.

#include "fuzzsupport.h"
#include "link/lineassembler.h"

#include <QByteArray>
#include <QList>

namespace {

// The rules one byte at a time, as the state table has them.
class Reference
{
public:
    void feed(char c, QList<QByteArray> &lines)
    {
        if (!m_inLine) {
            if (c == '$' || c == '!' || c == '\\') {
                m_line = QByteArray(1, c);
                m_inLine = true;
            }
            return;
        }
        if (m_line.size() == 255) {
            m_line.clear();
            m_inLine = false;
            return;
        }
        m_line += c;
        if (c == '\n') {
            lines.append(m_line);
            m_line.clear();
            m_inLine = false;
        }
    }
    bool inLine() const { return m_inLine; }

private:
    QByteArray m_line;
    bool m_inLine = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the read sizes, so that lines and the 255 limit
    // fall across reads in every way.
    uint32_t seed = data[0] * 2654435761u + 1;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype total = qsizetype(size - 1);

    TLineAssembler assembler;
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < total) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype read = std::min<qsizetype>(total - at, 1 + (seed >> 16) % 300);
        assembler.feed(bytes + at, read, lines);
        at += read;
    }

    Reference reference;
    QList<QByteArray> expected;
    for (qsizetype i = 0; i < total; ++i)
        reference.feed(bytes[i], expected);

    FUZZ_CHECK(lines == expected);
    FUZZ_CHECK(assembler.inLine() == reference.inLine());
    for (const QByteArray &line : lines) {
        FUZZ_CHECK(line.size() >= 2 && line.size() <= TLineAssembler::MaxLine);
        FUZZ_CHECK(TLineAssembler::isStart(line.front()));
        FUZZ_CHECK(line.back() == '\n' && line.indexOf('\n') == line.size() - 1);
    }
    return 0;
}
