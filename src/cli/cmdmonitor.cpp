#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliinterrupt.h"
#include "cli/cliio.h"
#include "cli/clilog.h"
#include "cli/clisession.h"
#include "link/comm.h"
#include "nmea/sentence.h"

namespace {

// How often a quiet monitor looks whether its reader is still there.
constexpr int ReaderPollMs = 200;
// --reconnect: the pause between two attempts to open a lost link.
constexpr int ReconnectMs = 2000;

// Hooks that point into one run; the io and host outlive it.
struct MonitorHooks {
    TCliIo &io;
    TCliHost &host;
    ~MonitorHooks()
    {
        io.onOutputEnded = {};
        host.onMessage = {};
    }
};

} // namespace

void RunMonitor(const TCliRequest &r, TCliIo &io)
{
    TCliSession cli(io);
    TMuxSession &session = cli.session();
    session.setViewFilter(r.viewFilter);
    if (!r.logFile.isEmpty()) {
        // Opened before connecting, so that the log holds the whole conversation.
        try {
            session.log().open(r.logFile, r.diagnostic);
        } catch (const EError &e) {
            throw ECliFailure(e.message());
        }
    }
    const MonitorHooks hooks{io, cli.host()};

    int printed = 0;
    cli.host().onShown = [&](const TSentence &sentence) {
        if (r.count > 0 && printed >= r.count)
            return;
        io.writeLine(r.tag ? QByteArrayView(sentence.TagBlock) : QByteArrayView(), sentence.Text);
        if (++printed == r.count)
            cli.stop();
    };
    // Whether the device has sent anything at all.
    bool received = false;
    const std::function<void()> batch = cli.host().onBatch;
    cli.host().onBatch = [&received, batch] {
        received = true;
        if (batch)
            batch();
    };
    // A reader that has gone (`| head`) or a full disk ends the run, also
    // while the device is quiet.
    io.onOutputEnded = [&cli] { cli.stop(); };
    QTimer readerGone;
    QObject::connect(&readerGone, &QTimer::timeout, &cli, [&io] { io.pollOutput(); });
    readerGone.start(ReaderPollMs);
    // A log that cannot be written closes itself, and the run ends: what was
    // asked for no longer happens.
    QString logFailure;
    cli.host().onMessage = [&](const QString &text) {
        // Retrying says so in its own line.
        if (r.reconnect && text == QLatin1String("TCP Connection lost"))
            return true;
        if (r.logFile.isEmpty() || session.log().isOpen() || !logFailure.isEmpty())
            return false;
        logFailure = OneLine(text);
        cli.stop();
        return true;
    };
    if (io.interrupt && io.interrupt->watch())
        QObject::connect(io.interrupt, &TCliInterrupt::requested, &cli, [&cli] { cli.stop(); });
    QTimer limit;
    if (r.seconds > 0) {
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limit, &QTimer::timeout, &cli, [&cli] { cli.stop(); });
    }

    // Datagrams lost to a full receive queue are never silent: once a second
    // while it happens, and the total at the end.
    const TComm &link = session.link();
    quint64 droppedShown = 0;
    auto showDropped = [&](const char *what, bool atEnd) {
        const quint64 dropped = link.droppedDatagrams();
        if (dropped == 0 || (dropped == droppedShown && !atEnd))
            return;
        io.errorRaw(QStringLiteral("tvlctl: %1 UDP datagrams dropped%2\n")
                        .arg(dropped)
                        .arg(QLatin1String(what))
                        .toUtf8());
        droppedShown = dropped;
    };
    QTimer dropWatch;
    dropWatch.setInterval(1000);
    QObject::connect(&dropWatch, &QTimer::timeout, &cli,
                     [&] { showDropped(" so far (receive queue full)", false); });

    // Until the device is back or the run ends; false when it ended. One
    // line on standard error when the link is lost, one when it is back:
    // not one per attempt.
    auto reconnect = [&](const QString &why) {
        io.errorRaw(QStringLiteral("tvlctl: %1; trying again every %2 s\n")
                        .arg(OneLine(why))
                        .arg(ReconnectMs / 1000)
                        .toLocal8Bit());
        QTimer pause;
        pause.setSingleShot(true);
        bool due = false;
        QObject::connect(&pause, &QTimer::timeout, &cli, [&] {
            due = true;
            cli.wake();
        });
        for (;;) {
            cli.clearFailure();
            due = false;
            pause.start(ReconnectMs);
            cli.waitUntil([&] { return due || cli.stopped(); });
            if (cli.stopped())
                return false;
            try {
                cli.open(*r.connection);
            } catch (const ECliFailure &e) {
                qCInfo(lcCli) << "reconnect failed:" << OneLine(e.message());
                continue;
            }
            io.errorRaw("tvlctl: connected again\n");
            return true;
        }
    };

    cli.open(*r.connection);
    if (r.seconds > 0)
        limit.start(int(r.seconds * 1000));
    for (;;) {
        try {
            cli.runUntilStopped();
            break;
        } catch (const ECliFailure &e) {
            if (!r.reconnect)
                throw;
            if (!reconnect(e.message()))
                break;
        }
    }
    dropWatch.stop();
    showDropped(" in total (receive queue full)", true);
    cli.close();
    session.log().close();
    io.flush();
    if (!logFailure.isEmpty())
        throw ECliFailure(QStringLiteral("Unable to write to the log %1: %2").arg(r.logFile, logFailure));
    // Nothing to show is no monitoring; the time-out may have said so already.
    if (!received && !io.outputEnded())
        throw ECliFailure(QStringLiteral("Multiplexer does not respond"));
}
