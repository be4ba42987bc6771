#pragma once
// Hands one bootloader frame from the receive thread to the thread that waits
// for it. The receive thread feeds bytes; once a frame is complete, further
// bytes are dropped until the waiter has taken it (or given up), which puts
// the parser back to idle.

#include "firmware/bootframe.h"

#include <QMutex>
#include <QWaitCondition>

class TBootFrameSlot
{
public:
    enum Result { Received, TimedOut, Ended };

    // Receive side.
    void feed(const char *data, qsizetype size);
    // Reception has ended: no frame can come any more, so a wait ends now.
    void end();
    bool ended() const;
    // Waiting side: Received with the frame when one completes within
    // timeoutMs. Either way the parser is idle afterwards and a partial frame
    // is gone.
    Result take(TBootFrame &frame, int timeoutMs);
    // The parser starts afresh.
    void reset();
    // A new connection: the parser starts afresh and reception runs.
    void restart();

private:
    mutable QMutex m_mutex;
    QWaitCondition m_complete;
    TBootFrameParser m_parser;
    bool m_ended = false;
};
