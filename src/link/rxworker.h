#pragma once
// The receive side of the device link. One worker per open connection lives on
// its own thread: it creates the port or socket there, assembles lines (or
// bootloader frames), hands them to its sink (the link's RxQueue), and
// performs the writes that the owner asks for through call(). It never waits
// for the owner's thread, so a consumer that holds the queue lock while it
// writes cannot deadlock it.
//
// On Unix, once a serial port is open or a TCP connection is made, the thread
// leaves Qt's event loop for a poll() loop of its own on the port's descriptor
// and the control queue's (see rxloop.cpp): a wake-up there costs about half
// of one through Qt's notifier, socket buffer and glib main loop.

#include "link/lineassembler.h"
#include "link/linkkind.h"
#include "link/rxsink.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSerialPort;
class QTcpSocket;
class QSocketNotifier;
class QTimer;
class QUdpSocket;
class TWorkQueue;

struct TLinkSettings {
    LinkKindValue kind = lkClosed;
    QString portName;
    qint32 baudRate = 460800;
    QString host;
    quint16 port = 0;
    bool udpFilter = false;
    int connectTimeoutMs = 5000;
};

struct TWriteResult {
    bool ok = false;
    QString error;
};

class TRxWorker : public QObject
{
    Q_OBJECT
public:
    TRxWorker(TRxSink *sink, const TLinkSettings &settings, quint64 generation);
    ~TRxWorker() override;

    // Any thread: f runs on the worker's thread, in order; call() returns
    // once it has run.
    void call(const std::function<void()> &f);
    void post(std::function<void()> f);

    // Everything below runs on the worker's thread.
    // Opens the port or socket and calls done once, with an empty text on
    // success or the port's or socket layer's error text. A TCP connect
    // finishes later, while this thread's events keep running, so that
    // shutdown() can cancel it.
    void open(std::function<void(const QString &)> done);
    // Closes the port or socket; afterwards the sink is never touched again.
    void shutdown();
    TWriteResult write(const QByteArray &bytes);
    void setFrameMode(bool on);
    // Offers the lines held back again (the queue has room now).
    void deliver();

private:
    void readStream();
    void readDatagrams();
    void consume(const char *data, qsizetype size);
    TLineAssembler &assemblerFor(const QHostAddress &sender);
    void dropEndedLines();
    bool offerPending();
    void lose(const QString &reason);
    bool fromPeer(const QHostAddress &sender) const;
    QString openSerial();
    void openTcp();
    void tcpConnectEnded(const QString &error);
    QString openUdp();
    TWriteResult writeSerial(const QByteArray &bytes);
    TWriteResult writeTcp(const QByteArray &bytes);
    TWriteResult writeUdp(const QByteArray &bytes);
    static TWriteResult failed(const QString &error) { return {false, error}; }
    // Lines that found no room in RxQueue (full, or the consumer holds its
    // lock) are offered again after this pause, or at once when the consumer
    // takes lines; meanwhile a stream port is left unread, so the kernel and
    // TCP flow control hold the sender back.
    static constexpr int DeliveryRetryMs = 5;
    static constexpr int WriteTimeoutMs = 1000;
#if defined(Q_OS_UNIX)
    // rxloop.cpp: the worker's own loop on a stream port's descriptor.
    bool ownLoopPossible() const;
    bool takeOverTcp();
    void runLoop();
    void readPort(short events);
    void portGone(int error);
    TWriteResult writePort(const QByteArray &bytes);
    void closePort();
    bool batching() const { return m_lowWater > 1; }
    void stopBatching();
    void setLowWater(int bytes);
    bool mayBatch() const;
    // While lines keep coming over TCP, the port wakes the loop only once
    // about BatchWaitMs worth of bytes wait (by the rate seen so far), or
    // BatchLimitMs after the loop last looked: a sender that writes a
    // little every few milliseconds wakes it some 50 times a second instead
    // of hundreds, by its own bytes rather than a timer, and no line waits
    // much longer than the consumer's own refresh. Reads that come closer
    // together than BatchWaitMs count as flowing. Not after a write (a
    // reply is due), nor in frame mode.
    static constexpr int BatchWaitMs = 20;
    static constexpr int BatchLimitMs = 40;
    static constexpr int MaxLowWater = 4096;
    static constexpr int RateWindowMs = 100;
    static constexpr int ReplyWindowMs = 250;
#endif

    TRxSink *m_sink;
    const TLinkSettings m_settings;
    const quint64 m_generation;
    QSerialPort *m_serial = nullptr;
    QTcpSocket *m_tcp = nullptr;
    QUdpSocket *m_udp = nullptr;
    QTimer *m_retry = nullptr;
    QTimer *m_connectTimer = nullptr;
    std::function<void(const QString &)> m_opened;
    QList<QHostAddress> m_peers;
    TLineAssembler m_assembler;
    // UDP: a line may span datagrams, but only those of one host; with
    // every sender accepted, another's datagram may arrive in between. Only
    // hosts with a partial line are kept.
    struct TSenderLine {
        QHostAddress address;
        TLineAssembler assembler;
    };
    std::vector<TSenderLine> m_senderLines;
    QList<QByteArray> m_pending; // complete lines not yet in RxQueue
    std::vector<char> m_buffer;
    QString m_lastError;
    bool m_frameMode = false;
    bool m_stalled = false; // a stream port left unread while lines wait
    bool m_lost = false;
#if defined(Q_OS_UNIX)
    std::unique_ptr<TWorkQueue> m_queue;
    QSocketNotifier *m_queueNotifier = nullptr; // while Qt's loop runs
    int m_fd = -1;          // the stream port our own loop reads
    bool m_ownsFd = false;  // TCP: a duplicate taken from the socket
    bool m_looping = false;
    bool m_portGone = false; // no longer polled; writes report m_lastError
    int m_lowWater = 1;          // TCP: above 1 while batching
    double m_bytesPerMs = 0;     // the port's rate while lines flow; 0 unknown
    qint64 m_rateSince = -1;     // steady clock: the rate's window began
    qint64 m_rateBytes = 0;
    qint64 m_lastReadMs = -1;    // steady clock of the last read that got bytes
    qint64 m_readAtOnceUntil = 0; // steady clock: a reply is due until then
#endif
};
