#pragma once
// The session's owner on a terminal: messages go to standard error as single
// lines, questions are answered No (nobody is there to answer; in particular
// no firmware update starts by itself), and what the desktop window would
// show is handed to whichever command listens.

#include "session/sessionhost.h"

#include <functional>

class TCliIo;

class TCliHost : public TSessionHost
{
public:
    explicit TCliHost(TCliIo &io) : m_io(io) {}

    void message(const QString &text, MessageKind kind = Information) override;
    bool question(const QString &text) override;
    void showSentence(const TSentence &sentence) override;
    void refreshViewer() override;
    void n2kSentence(const TSentence &sentence) override;
    void n2kReset(bool scan) override;
    void bootloaderAnnounced(uint8_t muxType, bool updateWaiting) override;
    void bootloaderTimedOut() override;

    // How many messages have reached standard error so far.
    int messageCount() const { return m_messages; }

    // A message of the session; when it returns true the command has taken
    // it (to report it its own way) and it is not printed.
    std::function<bool(const QString &text)> onMessage;
    // A sentence the viewer would show (statistics replies never are).
    std::function<void(const TSentence &)> onShown;
    // Every proprietary reply, before the dispatcher acts on it.
    std::function<void(const TSentence &)> onReply;
    // Every identification: the NMEA 2000 device list starts afresh, and a
    // device with an NMEA 2000 port is scanned.
    std::function<void(bool scan)> onN2KReset;
    // After each batch of received lines has been handled.
    std::function<void()> onBatch;
    // The bootloader's hooks, for a firmware update.
    std::function<void(uint8_t muxType, bool updateWaiting)> onBootloader;
    std::function<void()> onBootloaderTimeOut;

private:
    TCliIo &m_io;
    int m_messages = 0;
};
