#pragma once
// Ctrl-C (SIGINT) and SIGTERM as a signal on the main thread, so that a
// monitor can end like any other run: log closed, output flushed, status 0.
// A second one before the main thread has taken the first ends the process
// at once, as an unwatched signal does.

#include <QObject>

class QSocketNotifier;

class TCliInterrupt : public QObject
{
    Q_OBJECT
public:
    explicit TCliInterrupt(QObject *parent = nullptr);
    ~TCliInterrupt() override;

    // Catches the signals from now on; false when that is not possible.
    bool watch();

Q_SIGNALS:
    void requested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
