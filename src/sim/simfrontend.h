#pragma once
// Base of the transports that carry a simulated device's bytes. It passes
// received bytes to the device, writes the device's output and, with a
// speed set, paces that output like a serial line (bits / 10 bytes per
// second). Output made while nobody is connected is lost, as on a real line,
// and so is paced output beyond one second's worth waiting for the line.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "sim/simdevice.h"

class TSimFrontEnd : public QObject
{
    Q_OBJECT
public:
    // Unpaced: output the transport may hold before unpaced traffic waits.
    static constexpr qint64 HighWater = 64 * 1024;

    explicit TSimFrontEnd(TSimDevice *device, QObject *parent = nullptr);
    ~TSimFrontEnd() override;

    // Bits per second of the paced line; 0 writes at once.
    void setBaud(int bitsPerSecond);
    int baud() const { return m_baud; }
    // Bits per second at which received bytes reach the device; 0 passes
    // them on at once. A chunk arrives once its last byte would have crossed
    // the line, which is when a device could act on it.
    void setInputBaud(int bitsPerSecond);
    // Bytes not yet on their way (paced and transport buffers); -1 when
    // nobody is connected.
    qint64 backlog() const;
    // Bytes that may be written now without piling up: a tenth of a second
    // of a paced line, HighWater otherwise; -1 when nobody is connected.
    qint64 room() const;
    virtual bool isConnected() const = 0;
    qint64 bytesLost() const { return m_lost; }
    // The most output held at any time (paced and transport buffers).
    qint64 peakBacklog() const { return m_peak; }

protected:
    virtual qint64 transportBacklog() const = 0;
    virtual void writeToTransport(const QByteArray &bytes) = 0;

    void deliver(const QByteArray &bytes);
    void opened();
    void closed();
    void written();
    TSimDevice *device() const { return m_device; }

private:
    void send(const QByteArray &bytes);
    void notePeak();
    void pace();
    void deliverDue();

    QPointer<TSimDevice> m_device;
    int m_baud = 0;
    QByteArray m_queue;
    qsizetype m_queueStart = 0;
    QTimer m_pacer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    double m_budget = 0;
    qint64 m_lost = 0;
    qint64 m_peak = 0;

    struct InChunk {
        qint64 dueNs;
        QByteArray bytes;
    };
    int m_inBaud = 0;
    QList<InChunk> m_inQueue;
    QTimer m_inTimer;
    QElapsedTimer m_inClock;
    qint64 m_inFreeNs = 0;
};
