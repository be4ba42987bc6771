#pragma once
// Closures handed to the receive worker's thread from any other thread, with
// a descriptor that becomes readable while some wait. The worker's own poll
// loop watches that descriptor next to its port's, so the owner's writes and
// mode changes reach a thread that never runs Qt's event loop. Unix only.

#include <QMutex>
#include <QWaitCondition>
#include <functional>
#include <vector>

class TWorkQueue
{
public:
    TWorkQueue();
    ~TWorkQueue();
    TWorkQueue(const TWorkQueue &) = delete;
    TWorkQueue &operator=(const TWorkQueue &) = delete;

    bool isValid() const { return m_readFd >= 0; }
    // Readable while closures wait.
    int fd() const { return m_readFd; }

    // Any other thread. post() returns at once; call() returns once f has
    // run (at once, without running it, after close()).
    void post(std::function<void()> f);
    void call(const std::function<void()> &f);

    // The worker's thread: runs what waits now.
    void runQueued();
    // The worker's thread, at its end: later closures are dropped, and
    // callers still waiting are let go.
    void close();

private:
    struct TItem {
        std::function<void()> work;
        bool *done = nullptr; // set under m_lock once run; null for post()
    };
    void push(TItem item);
    void clearSignal();

    int m_readFd = -1;
    int m_writeFd = -1; // the same as m_readFd for an eventfd
    QMutex m_lock;
    QWaitCondition m_ran;
    std::vector<TItem> m_items;
    bool m_closed = false;
};
