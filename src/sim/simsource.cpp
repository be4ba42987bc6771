/*
 * Drives a subclass's nextLine() in one of two modes chosen by start(). With a positive rate, a 10
 * ms timer adds rate times the elapsed seconds to a credit, and tick() sends the whole part of it.
 * At rate 0 the timer fires at once, and flood() fills the room reported by the Room callback in
 * batches, then waits for drained() or a 20 ms poll. Both modes stop and emit finished() when
 * nextLine() returns false.
 */
#include "sim/simsource.h"

namespace {
constexpr int TickMs = 10;
constexpr int NoLinkPollMs = 20;
constexpr qint64 BatchBytes = 16 * 1024;
} // namespace

TSimSource::TSimSource(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &TSimSource::tick);
}

void TSimSource::start(double rate)
{
    m_rate = rate < 0 ? 0 : rate;
    m_running = true;
    m_credit = 1; // the first line goes out at once
    m_clock.start();
    m_lastMs = 0;
    // An interval of 0 makes an unpaced source flood on the next pass of the event loop.
    m_timer.start(m_rate > 0 ? TickMs : 0);
}

void TSimSource::stop()
{
    m_running = false;
    m_timer.stop();
}

void TSimSource::emitBytes(const QByteArray &bytes)
{
    m_bytes += bytes.size();
    if (m_sink)
        m_sink(bytes);
}

bool TSimSource::sendLines(qint64 n)
{
    QByteArray line;
    for (qint64 i = 0; i < n; ++i) {
        if (!nextLine(line)) {
            stop();
            Q_EMIT finished();
            return false;
        }
        ++m_lines;
        emitBytes(line);
    }
    return true;
}

void TSimSource::tick()
{
    if (m_rate <= 0) {
        flood();
        return;
    }
    const qint64 now = m_clock.elapsed();
    m_credit += m_rate * double(now - m_lastMs) / 1000.0;
    m_lastMs = now;
    // A stalled event loop must not make up for lost time in one burst.
    if (m_credit > m_rate + 1)
        m_credit = m_rate + 1;
    // Example: at rate 5 with a credit of 0.4, a 120 ms gap adds 0.6, so one line goes out and 0
    // carries over.
    const qint64 due = qint64(m_credit);
    m_credit -= double(due);
    sendLines(due);
}

void TSimSource::flood()
{
    // m_flooding blocks re-entry when a sink or drained() call leads back here during the loop.
    if (m_flooding || !m_running)
        return;
    qint64 room = m_room ? m_room() : -1;
    if (room < 0) {
        m_timer.start(NoLinkPollMs);
        return;
    }
    m_flooding = true;
    QByteArray line;
    while (room > 0 && m_running) {
        m_batch.clear();
        // A batch ends at 16 KiB or at the room left, so one batch can exceed the room by at most
        // one line.
        while (m_batch.size() < BatchBytes && m_batch.size() < room) {
            if (!nextLine(line)) {
                if (!m_batch.isEmpty())
                    emitBytes(m_batch);
                m_flooding = false;
                stop();
                Q_EMIT finished();
                return;
            }
            ++m_lines;
            m_batch += line;
        }
        room -= m_batch.size();
        emitBytes(m_batch);
    }
    m_flooding = false;
    // Full: the transport's drained() calls go on from here. A short poll
    // covers transports that cannot tell.
    if (m_running)
        m_timer.start(NoLinkPollMs);
}

void TSimSource::drained()
{
    if (m_running && m_rate <= 0)
        flood();
}
