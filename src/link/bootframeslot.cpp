/*
 * Guards one TBootFrameParser with a mutex. The receive thread feeds bytes and wakes the waiter
 * once a frame completes, and end() wakes it when reception stops. take() waits against a deadline
 * and always resets the parser afterwards.
 */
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

void TBootFrameSlot::end()
{
    QMutexLocker locker(&m_mutex);
    m_ended = true;
    m_complete.wakeAll();
}

bool TBootFrameSlot::ended() const
{
    QMutexLocker locker(&m_mutex);
    return m_ended;
}

TBootFrameSlot::Result TBootFrameSlot::take(TBootFrame &frame, int timeoutMs)
{
    QMutexLocker locker(&m_mutex);
    const QDeadlineTimer deadline(timeoutMs);
    // Loops because a condition wait can return before either condition holds.
    while (!m_parser.complete() && !m_ended) {
        if (!m_complete.wait(&m_mutex, deadline))
            break;
    }
    // A frame that completed before the end still counts.
    Result result = m_parser.complete() ? Received : m_ended ? Ended : TimedOut;
    if (result == Received)
        frame = m_parser.frame();
    m_parser.reset();
    return result;
}

void TBootFrameSlot::reset()
{
    QMutexLocker locker(&m_mutex);
    m_parser.reset();
}

void TBootFrameSlot::restart()
{
    QMutexLocker locker(&m_mutex);
    m_parser.reset();
    m_ended = false;
}
