#pragma once
// A stream of lines that the device sends on its own (generated traffic, a
// replayed capture), paced at a number of lines per second, or, at rate 0,
// as fast as the connection takes them: then it writes only as much as the
// transport says it has room for, so nothing piles up however long it runs.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class TSimSource : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray &bytes)>;
    // Bytes the transport takes now without piling them up; -1 when nobody
    // is connected.
    using Room = std::function<qint64()>;

    explicit TSimSource(QObject *parent = nullptr);

    void setSink(Sink sink) { m_sink = std::move(sink); }
    void setRoom(Room room) { m_room = std::move(room); }

    // Lines per second; 0 = as fast as the connection takes them.
    void start(double rate);
    void stop();
    bool isRunning() const { return m_running; }
    double rate() const { return m_rate; }
    qint64 linesSent() const { return m_lines; }
    qint64 bytesSent() const { return m_bytes; }

    // The transport wrote bytes: an unpaced source may go on.
    void drained();

Q_SIGNALS:
    void finished();

protected:
    // The next line, framed for the wire; false when the source has ended.
    virtual bool nextLine(QByteArray &line) = 0;
    void emitBytes(const QByteArray &bytes);

private:
    void tick();
    void flood();
    // Sends up to n lines; false when the source ended.
    bool sendLines(qint64 n);

    Sink m_sink;
    Room m_room;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QByteArray m_batch;
    double m_rate = 0;
    double m_credit = 0;
    qint64 m_lastMs = 0;
    qint64 m_lines = 0;
    qint64 m_bytes = 0;
    bool m_running = false;
    bool m_flooding = false;
};
