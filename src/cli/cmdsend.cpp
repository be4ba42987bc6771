#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "cli/clisession.h"

void RunSend(const TCliRequest &r, TCliIo &io)
{
    TCliSession cli(io);
    cli.open(*r.connection);
    // Until the connect sequence is over, its own replies (the read's
    // "$PKLVRDY") would answer a wait meant for the sentences sent here.
    cli.waitIdle();
    for (const QString &text : r.texts) {
        const QByteArray sentence = text.toLatin1();
        if (r.waitKind == rkNone) {
            cli.send(sentence);
            continue;
        }
        io.out().write(cli.sendAndWait(sentence, r.waitKind, r.timeoutMs) + '\n');
        io.flush();
    }
    cli.close();
}
