#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliinterrupt.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "nmea/sentence.h"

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

    int printed = 0;
    cli.host().onShown = [&](const TSentence &sentence) {
        if (r.count > 0 && printed >= r.count)
            return;
        io.out().write((r.tag ? sentence.TagBlock + sentence.Text : sentence.Text) + '\n');
        if (++printed == r.count)
            cli.stop();
    };
    if (io.interrupt && io.interrupt->watch())
        QObject::connect(io.interrupt, &TCliInterrupt::requested, &cli, [&cli] { cli.stop(); });
    QTimer limit;
    if (r.seconds > 0) {
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limit, &QTimer::timeout, &cli, [&cli] { cli.stop(); });
    }

    cli.open(*r.connection);
    if (r.seconds > 0)
        limit.start(int(r.seconds * 1000));
    cli.runUntilStopped();
    cli.close();
    session.log().close();
    io.flush();
}
