#pragma once
// Base of the transports that carry a simulated device's bytes. It passes
// received bytes to the device, writes the device's output and, with a
// speed set, paces that output like a serial line (bits / 10 bytes per
// second). Output made while nobody is connected is lost, as on a real line,
// and so is paced output beyond one second's worth waiting for the line.
//
// A client that sends commands and does not read their answers fills the
// device's transmit buffer. Like the device, the front end then takes no
// further command until the client has read some of what waits: it stops
// reading the connection, so TCP, the terminal or the UDP socket buffer holds
// the client back. Nothing is lost, the client is not hung up on (a slow
// reader, such as a tool busy in a dialog, is no fault), and what the
// simulator holds stays bounded whatever the client sends.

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
    // Output held beyond which more is dropped. A client's own commands stop
    // well before (inputStopLevel); only a client on another front end of the
    // same device can make it talk this much to a client that does not read.
    static constexpr qint64 HardLimit = 16 * HighWater;
    // Received bytes go to the device a line (or this many bytes) at a time,
    // so that each command's answer is on its way before the next is taken.
    static constexpr qsizetype InputPiece = 256;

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
    // Output held (with the device's delayed answers) at which the client's
    // further commands wait unread.
    qint64 inputStopLevel() const;
    virtual bool isConnected() const = 0;
    qint64 bytesLost() const { return m_lost; }
    // The most output held at any time (paced and transport buffers).
    qint64 peakBacklog() const { return m_peak; }

protected:
    virtual qint64 transportBacklog() const = 0;
    virtual void writeToTransport(const QByteArray &bytes) = 0;
    // Reads what waits for the device in the transport's buffers; called once
    // input is welcome again after acceptsInput() refused it.
    virtual void readPending() {}

    // Whether the transport should read its client now.
    bool acceptsInput();
    void deliver(const QByteArray &bytes);
    void opened();
    void closed();
    void written();
    TSimDevice *device() const { return m_device; }

private:
    void send(const QByteArray &bytes);
    qint64 pacedLimit() const { return qMax(4096, m_baud / 10); }
    bool outputFull() const;
    void take(const QByteArray &bytes);
    void feedDevice();
    void resumeAfterDelayedAnswers();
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

    // Received bytes the device has not taken yet (at most one read).
    QByteArray m_held;
    qsizetype m_heldStart = 0;
    bool m_feeding = false;
    bool m_inputRefused = false;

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
