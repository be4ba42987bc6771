#include "link/bootframeslot.h"

#include <QDeadlineTimer>

void TBootFrameSlot::feed(const char *data, qsizetype size)
{
    QMutexLocker locker(&m_mutex);
    if (m_parser.complete())
        return;
    m_parser.feed(data, size);
    if (m_parser.complete())
        m_complete.wakeAll();
}

bool TBootFrameSlot::take(TBootFrame &frame, int timeoutMs)
{
    QMutexLocker locker(&m_mutex);
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_parser.complete()) {
        if (!m_complete.wait(&m_mutex, deadline))
            break;
    }
    const bool received = m_parser.complete();
    if (received)
        frame = m_parser.frame();
    m_parser.reset();
    return received;
}

void TBootFrameSlot::reset()
{
    QMutexLocker locker(&m_mutex);
    m_parser.reset();
}
