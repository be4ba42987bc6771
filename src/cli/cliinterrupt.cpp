#include "cli/cliinterrupt.h"
#include "cli/clilog.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the notifier wakes the
// event loop on the other end.
int g_pipe[2] = {-1, -1};
// A signal has come that the main thread has not taken yet.
volatile sig_atomic_t g_waiting = 0;

extern "C" void onSignal(int signal)
{
    // The main thread may be stuck, say writing to a reader that does not
    // read: a second signal before it has taken the first ends the run as
    // the signal always does.
    if (g_waiting) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr);
        ::raise(signal);
        return;
    }
    g_waiting = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

TCliInterrupt::TCliInterrupt(QObject *parent) : QObject(parent) {}

TCliInterrupt::~TCliInterrupt()
{
    if (!m_notifier)
        return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool TCliInterrupt::watch()
{
    if (m_notifier)
        return true;
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        qCWarning(lcCli) << "no interrupt pipe";
        return false;
    }
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TCliInterrupt::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return true;
}

void TCliInterrupt::drain()
{
    char bytes[16];
    [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
    g_waiting = 0;
    Q_EMIT requested();
}
