#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliinterrupt.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "link/comm.h"
#include "nmea/sentence.h"

namespace {

// How often a quiet monitor looks whether its reader is still there.
constexpr int ReaderPollMs = 200;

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
        io.out().write((r.tag ? sentence.TagBlock + sentence.Text : sentence.Text) + '\n');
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

    cli.open(*r.connection);
    if (r.seconds > 0)
        limit.start(int(r.seconds * 1000));
    cli.runUntilStopped();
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
