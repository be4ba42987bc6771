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
    // Takes the lines, in order, and empties the list; false when the
    // consumer holds the queue right now (the worker offers them again).
    virtual bool offerLines(QList<QByteArray> &lines) = 0;
    // Bootloader frame mode: raw bytes, and a fresh start of the frame parser.
    virtual void feedFrameBytes(const char *data, qsizetype size) = 0;
    virtual void resetFrame() = 0;
    // Reception of connection `generation` has ended on its own.
    virtual void receivingEnded(quint64 generation, const QString &reason) = 0;

protected:
    ~TRxSink() = default;
};
