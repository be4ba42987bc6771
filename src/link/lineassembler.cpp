#include "link/lineassembler.h"

#include <cstring>

void TLineAssembler::feed(const char *data, qsizetype size, QList<QByteArray> &lines)
{
    qsizetype i = 0;
    while (i < size) {
        if (!m_inLine) {
            while (i < size && !isStart(data[i]))
                ++i;
            if (i == size)
                return;
            // A line that lies whole in these bytes is taken from them
            // directly, without passing through the line buffer.
            const qsizetype span = std::min<qsizetype>(MaxLine - 1, size - i - 1);
            if (const void *lf = std::memchr(data + i + 1, '\n', size_t(span))) {
                const qsizetype end = static_cast<const char *>(lf) - data + 1;
                lines.append(QByteArray(data + i, end - i));
                i = end;
                continue;
            }
            m_line[0] = data[i++];
            m_length = 1;
            m_inLine = true;
            continue;
        }
        const qsizetype room = MaxLine - m_length;
        if (room == 0) {
            // Full without its LF: the byte goes with the line, whatever it is.
            ++i;
            reset();
            continue;
        }
        // Whole runs are copied at once; the per-byte cost stays a compare.
        const qsizetype span = std::min(room, size - i);
        const void *lf = std::memchr(data + i, '\n', size_t(span));
        const qsizetype take = lf ? static_cast<const char *>(lf) - (data + i) + 1 : span;
        std::memcpy(m_line + m_length, data + i, size_t(take));
        m_length += int(take);
        i += take;
        if (lf) {
            lines.append(QByteArray(m_line, m_length));
            reset();
        }
    }
}
