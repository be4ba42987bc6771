#pragma once
// The device link: the one connection to the multiplexer, over a serial port,
// a UDP listener or a TCP client. Reception runs on a thread of its own
// (TRxWorker) and ends in RxQueue; everything else runs on the owner's thread.

#include "link/address.h"
#include "link/bootframeslot.h"
#include "link/linkkind.h"
#include "link/portchoices.h"
#include "link/rxsink.h"

#include <QEventLoop>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QRecursiveMutex>
#include <QStringList>
#include <atomic>

class QThread;
class TRxWorker;
struct TLinkSettings;
struct TWriteResult;

// Speed index of the connection settings -> bit/s; unknown indexes give 115200.
qint32 SerialSpeed(int index);

class TComm : public QObject, private TRxSink
{
    Q_OBJECT
public:
    static constexpr int SerialSpeedIndex460800 = 7;
    static constexpr int ConnectTimeoutMs = 5000;
    // Undelivered lines the receive side may hold: many times two seconds of
    // a saturated link, and a few megabytes at most.
    static constexpr qsizetype MaxQueuedLines = 64 * 1024;
    static constexpr qsizetype MaxQueuedBytes = 8 * 1024 * 1024;

    // Builds the connection choices from the serial ports found now.
    explicit TComm(QObject *parent = nullptr);
    TComm(const QList<TSerialPortEntry> &ports, QObject *parent = nullptr);
    ~TComm() override;

    // kind 1: address is a port name, parameter a speed index; an empty name or
    //   a port that does not open gives 0.
    // kind 2: address "host[:port]", parameter 1 accepts datagrams from that
    //   host only; kind 3: address "host[:port]".
    //   Both raise EConvertError for a bad port text and ESocketError with the
    //   socket layer's text when the connection cannot be made.
    // Returns the resulting LinkKind. An open link is closed first.
    LinkKindValue Open(LinkKindValue kind, const QString &address, int parameter = 0);
    // Harmless on a closed link; a new Open may follow at once.
    void Close();
    // Open waits for the port or connection with this thread's events
    // running. Meanwhile opening() is true and cancelOpen() makes Open return
    // 0 at once without an error; cancelled() tells afterwards.
    bool opening() const { return m_openWait != nullptr; }
    void cancelOpen();
    bool cancelled() const { return m_cancelled; }
    // Frames one sentence and sends it (over TCP followed by an empty line).
    // Returns true when it went out whole; false for an empty text, a closed
    // link or a failed serial write. A TCP or UDP failure raises ESocketError
    // with the socket layer's text (a peer that left shows up here).
    bool Write(const QByteArray &text);

    // Consumer side. RxQueue under RxLock is the interface; these helpers hold
    // the lock only while they take.
    bool takeLine(QByteArray &line);
    QList<QByteArray> takeLines();
    // Appends up to max of the oldest lines to out; returns how many.
    qsizetype takeLines(QList<QByteArray> &out, qsizetype max);
    // When RxQueue is full a stream link stops reading its port (the sender
    // is held back), UDP drops datagrams and counts them here. Tests lower
    // the bounds to see it happen quickly.
    void setQueueLimits(qsizetype lines, qsizetype bytes);
    // The consumer will take lines by itself at this time (nanoseconds of
    // steadyNs()); until then lines are queued without waking it. 0 wakes
    // it for every batch again.
    void takeLinesAt(qint64 steadyNs) { m_takeAt = steadyNs; }
    static qint64 steadyNs();
    quint64 droppedDatagrams() const { return m_dropped.load(); }

    // Bootloader frame mode, serial and TCP links only (ECommError otherwise).
    // Switching either way drops a partial line or frame. Switching off never
    // raises.
    void setFrameMode(bool on);
    bool frameMode() const { return m_frameMode; }
    // Writes an encoded frame in one write; ECommError when it fails.
    void writeFrame(const QByteArray &encoded);
    // Waits for the receive side to complete a frame; false when none came
    // in time. ECommError at once when reception has ended (device gone).
    bool receiveFrame(TBootFrame &frame, int timeoutMs);

    int32_t PortNumber = DefaultNetPort;
    LinkKindValue LinkKind = lkClosed;
    uint8_t UdpFilter = 0;
    QStringList PortNames;
    QStringList PortCaptions;
    QRecursiveMutex RxLock;
    QQueue<QByteArray> RxQueue;

Q_SIGNALS:
    // Queued to this object's thread; at most one is pending at a time, so a
    // burst of lines gives one signal.
    void linesAvailable();
    // The receive side ended on its own (peer closed, device gone). The link
    // stays open; the next write reports the failure.
    void connectionLost(const QString &reason);

private:
    // The receive worker's side (TRxSink), on its thread.
    bool offerLines(QList<QByteArray> &lines) override;
    void feedFrameBytes(const char *data, qsizetype size) override;
    void resetFrame() override;
    void datagramsDropped(quint64 count) override;
    void receivingEnded(quint64 generation, const QString &reason) override;

    void resumeWorker();
    QString startWorker(const TLinkSettings &settings);
    void stopWorker();
    TWriteResult writeRaw(const QByteArray &bytes);
    void requireFrameLink() const;
    [[noreturn]] void throwReceptionEnded() const;
    template <typename F> void runOnWorker(F &&f);

    struct TOpenWait {
        QEventLoop loop;
        QString error;
        bool done = false;
        bool cancelled = false;
    };
    TOpenWait *m_openWait = nullptr;
    bool m_cancelled = false;
    QThread *m_thread = nullptr;
    TRxWorker *m_worker = nullptr;
    TBootFrameSlot m_bootSlot;
    std::atomic<bool> m_notifyPending{false};
    std::atomic<qint64> m_takeAt{0};
    std::atomic<quint64> m_dropped{0};
    qsizetype m_queuedBytes = 0;   // under RxLock
    bool m_waitingForRoom = false; // under RxLock: the worker holds lines back
    qsizetype m_maxLines = MaxQueuedLines;
    qsizetype m_maxBytes = MaxQueuedBytes;
    quint64 m_generation = 0;
    bool m_frameMode = false;
    // Why reception ended; set on the worker's thread under m_endLock.
    mutable QMutex m_endLock;
    QString m_endReason;
};
