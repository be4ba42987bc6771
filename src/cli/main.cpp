#include "cli/cliinterrupt.h"
#include "cli/cliio.h"
#include "cli/tvlctl.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <csignal>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tvlctl"));
    // Standard error carries one line per failure; the layers' own notes
    // would muddle that. QT_LOGGING_RULES still turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("tvl.*=false"));

    // A reader that goes away (`tvlctl monitor | head`) shows as EPIPE on the
    // next write, which ends the run quietly, instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);

    // Descriptors, not stdio: TCliIo collects the output and sees the result
    // of every write.
    QFile out;
    QFile err;
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    TCliIo io(out, err);
    io.progressTerminal = ::isatty(STDERR_FILENO);
    io.outTerminal = ::isatty(STDOUT_FILENO);
    io.outFd = STDOUT_FILENO;
    io.errTerminal = io.progressTerminal;
    TCliInterrupt interrupt;
    io.interrupt = &interrupt;

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return RunTvlctl(arguments, io);
}
