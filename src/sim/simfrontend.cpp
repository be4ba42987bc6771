#include "sim/simfrontend.h"
#include "sim/simdevice.h"

#include <QThread>

namespace {
constexpr int PaceTickMs = 5;
constexpr int MaxBurstMs = 20;
} // namespace

TSimFrontEnd::TSimFrontEnd(TSimDevice *device, QObject *parent) : QObject(parent), m_device(device)
{
    connect(device, &TSimDevice::output, this, &TSimFrontEnd::send);
    device->setRoomProbe([this] { return room(); });
    m_pacer.setTimerType(Qt::PreciseTimer);
    connect(&m_pacer, &QTimer::timeout, this, &TSimFrontEnd::pace);
    m_inTimer.setSingleShot(true);
    m_inTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_inTimer, &QTimer::timeout, this, &TSimFrontEnd::deliverDue);
}

TSimFrontEnd::~TSimFrontEnd()
{
    if (m_device)
        m_device->setRoomProbe({});
}

void TSimFrontEnd::setBaud(int bitsPerSecond)
{
    m_baud = qMax(0, bitsPerSecond);
    if (m_baud == 0 && m_queue.size() > m_queueStart) {
        writeToTransport(m_queue.mid(m_queueStart));
        m_queue.clear();
        m_queueStart = 0;
    }
}

qint64 TSimFrontEnd::backlog() const
{
    if (!isConnected())
        return -1;
    return (m_queue.size() - m_queueStart) + transportBacklog();
}

qint64 TSimFrontEnd::room() const
{
    const qint64 held = backlog();
    if (held < 0)
        return -1;
    const qint64 limit = m_baud > 0 ? qMax<qint64>(64, m_baud / 100) : HighWater;
    return qMax<qint64>(0, limit - held);
}

qint64 TSimFrontEnd::inputStopLevel() const
{
    return m_baud > 0 ? qMin(pacedLimit() / 2, 2 * HighWater) : 2 * HighWater;
}

bool TSimFrontEnd::outputFull() const
{
    const qint64 delayed = m_device ? m_device->delayedAnswerBytes() : 0;
    return qMax<qint64>(0, backlog()) + delayed >= inputStopLevel();
}

bool TSimFrontEnd::acceptsInput()
{
    const bool welcome = m_inQueue.isEmpty() && m_heldStart >= m_held.size() && !outputFull();
    if (!welcome)
        m_inputRefused = true;
    return welcome;
}

void TSimFrontEnd::take(const QByteArray &bytes)
{
    m_held += bytes;
    feedDevice();
}

void TSimFrontEnd::feedDevice()
{
    if (m_feeding)
        return; // the device's answer made the transport report progress
    m_feeding = true;
    while (m_heldStart < m_held.size() && !outputFull()) {
        if (!m_device) {
            m_heldStart = m_held.size();
            break;
        }
        const qsizetype limit = qMin(m_held.size(), m_heldStart + InputPiece);
        const qsizetype lf = m_held.indexOf('\n', m_heldStart);
        const qsizetype end = lf >= 0 && lf < limit ? lf + 1 : limit;
        const QByteArray piece = m_held.mid(m_heldStart, end - m_heldStart);
        m_heldStart = end;
        m_device->receive(piece);
    }
    if (m_heldStart >= m_held.size()) {
        m_held.clear();
        m_heldStart = 0;
    }
    m_feeding = false;
    if (m_inputRefused && isConnected() && acceptsInput()) {
        m_inputRefused = false;
        readPending();
    }
}

void TSimFrontEnd::setInputBaud(int bitsPerSecond)
{
    m_inBaud = qMax(0, bitsPerSecond);
}

void TSimFrontEnd::deliver(const QByteArray &bytes)
{
    if (m_inBaud == 0 && m_inQueue.isEmpty()) {
        take(bytes);
        return;
    }
    if (!m_inClock.isValid())
        m_inClock.start();
    // A large write trickles in as it would over the line, a tick's worth at
    // a time; each slice arrives when its last byte has crossed.
    const qsizetype slice = m_inBaud > 0 ? qMax<qsizetype>(1, m_inBaud / 10 * PaceTickMs / 1000) : bytes.size();
    m_inFreeNs = qMax(m_inFreeNs, m_inClock.nsecsElapsed());
    for (qsizetype from = 0; from < bytes.size(); from += slice) {
        const QByteArray part = bytes.mid(from, slice);
        if (m_inBaud > 0)
            m_inFreeNs += part.size() * 10 * 1000000000LL / m_inBaud;
        m_inQueue.append({m_inFreeNs, part});
    }
    deliverDue();
}

void TSimFrontEnd::deliverDue()
{
    // A timer is only good to the millisecond; the last fraction is slept,
    // so that a frame arrives when its last byte would have, not up to a
    // millisecond later (which a serial update would pay on every page).
    constexpr qint64 Ms = 1000000;
    while (!m_inQueue.isEmpty()) {
        const qint64 wait = m_inQueue.constFirst().dueNs - m_inClock.nsecsElapsed();
        if (wait >= Ms) {
            m_inTimer.start(int(wait / Ms));
            return;
        }
        if (wait > 0)
            QThread::usleep(static_cast<unsigned long>(wait / 1000));
        take(m_inQueue.takeFirst().bytes);
    }
    // Paced input that has crossed lets the transport read more.
    feedDevice();
}

void TSimFrontEnd::opened()
{
    if (m_device)
        m_device->connectionOpened();
}

void TSimFrontEnd::closed()
{
    m_queue.clear();
    m_queueStart = 0;
    m_pacer.stop();
    m_inQueue.clear();
    m_inTimer.stop();
    m_held.clear();
    m_heldStart = 0;
    m_inputRefused = false;
    if (m_device)
        m_device->connectionClosed();
}

void TSimFrontEnd::written()
{
    if (m_device)
        m_device->outputDrained();
    feedDevice();
}

void TSimFrontEnd::send(const QByteArray &bytes)
{
    if (!isConnected())
        return;
    if (m_baud == 0) {
        if (transportBacklog() + bytes.size() > HardLimit) {
            m_lost += bytes.size();
            return;
        }
        writeToTransport(bytes);
        notePeak();
        resumeAfterDelayedAnswers();
        return;
    }
    if (m_queue.size() - m_queueStart + bytes.size() > pacedLimit()) {
        m_lost += bytes.size();
        return;
    }
    m_queue += bytes;
    notePeak();
    if (!m_pacer.isActive()) {
        m_clock.start();
        m_lastMs = 0;
        // An idle line starts sending at once; waiting for the first tick
        // would add its length to every short answer.
        m_budget = m_baud / 10.0 / 1000.0 * PaceTickMs;
        m_pacer.start(PaceTickMs);
        pace();
    }
    resumeAfterDelayedAnswers();
}

void TSimFrontEnd::resumeAfterDelayedAnswers()
{
    // Delayed answers leave the device on a timer; a transport without
    // write progress reports (UDP) would otherwise never take input again.
    if (!m_feeding && (m_heldStart < m_held.size() || m_inputRefused))
        feedDevice();
}

void TSimFrontEnd::notePeak()
{
    m_peak = qMax(m_peak, backlog());
}

void TSimFrontEnd::pace()
{
    const qint64 now = m_clock.elapsed();
    const double perMs = m_baud / 10.0 / 1000.0;
    m_budget = qMin(m_budget + perMs * double(now - m_lastMs), perMs * MaxBurstMs + 1);
    m_lastMs = now;
    const qsizetype waiting = m_queue.size() - m_queueStart;
    // A client that does not read leaves the line's output waiting here,
    // where it is bounded, not in the transport.
    const qsizetype transportRoom = qMax<qint64>(0, HighWater - transportBacklog());
    const qsizetype n = qMin<qsizetype>(qMin<qsizetype>(waiting, qsizetype(m_budget)), transportRoom);
    if (n > 0) {
        m_budget -= double(n);
        writeToTransport(m_queue.mid(m_queueStart, n));
        m_queueStart += n;
        notePeak();
    }
    if (m_queueStart == m_queue.size()) {
        m_queue.clear();
        m_queueStart = 0;
        m_pacer.stop();
        written();
    } else if (m_queueStart > 64 * 1024) {
        m_queue.remove(0, m_queueStart);
        m_queueStart = 0;
    }
    feedDevice();
}
