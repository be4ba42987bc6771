#pragma once
// Where the receive worker hands what it reads: complete lines, bootloader
// bytes and the end of reception. Everything here is called on the worker's
// thread; the link implements it, and nothing else of the link is the
// worker's business.

#include <QByteArray>
#include <QList>
#include <QString>

class TRxSink
{
public:
    // Takes as many of the lines, in order, as the bounded queue has room
    // for and removes them from the list; false when some are left (queue
    // full, or the consumer holds it right now): the worker offers them again.
    virtual bool offerLines(QList<QByteArray> &lines) = 0;
    // UDP only: datagrams thrown away because the queue stayed full.
    virtual void datagramsDropped(quint64 count) = 0;
    // Bootloader frame mode: raw bytes, and a fresh start of the frame parser.
    virtual void feedFrameBytes(const char *data, qsizetype size) = 0;
    virtual void resetFrame() = 0;
    // Reception of connection `generation` has ended on its own.
    virtual void receivingEnded(quint64 generation, const QString &reason) = 0;

protected:
    ~TRxSink() = default;
};
