#include "cli/cliinterrupt.h"
#include "cli/cliio.h"
#include "cli/tvlctl.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tvlctl"));
    // Standard error carries one line per failure; the layers' own notes
    // would muddle that. QT_LOGGING_RULES still turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("tvl.*=false"));

    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    TCliIo io(out, err);
    io.progressTerminal = ::isatty(STDERR_FILENO);
    TCliInterrupt interrupt;
    io.interrupt = &interrupt;

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = RunTvlctl(arguments, io);
    out.flush();
    return status;
}
