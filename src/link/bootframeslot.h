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
    // Receive side.
    void feed(const char *data, qsizetype size);
    // Waiting side: true with the frame when one completes within timeoutMs.
    // Either way the parser is idle afterwards and a partial frame is gone.
    bool take(TBootFrame &frame, int timeoutMs);
    void reset();

private:
    QMutex m_mutex;
    QWaitCondition m_complete;
    TBootFrameParser m_parser;
};
