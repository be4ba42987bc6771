#pragma once
// Running the event loop for a while, or until something has happened, for
// the programs that drive a window without a test framework (the README's
// picture takers and the window benchmarks).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <functional>

inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// False when `done` is still false after timeoutMs. A benchmark polls in
// finer steps (sliceMs, napUs) so that the wait itself costs little.
inline bool runEventsUntil(const std::function<bool()> &done, int timeoutMs, int sliceMs = 20, int napUs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
        QThread::usleep(napUs);
    }
    return true;
}
