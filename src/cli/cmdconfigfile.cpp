#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clidumpcheck.h"
#include "cli/clifiles.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "config/inifile.h"
#include "config/layouts.h"
#include "config/validate.h"
#include "nmea/identity.h"

#include <QTimer>
#include <optional>

namespace {

QString toolTitle()
{
    return QStringLiteral("Trevalo-3 Configuration Tool V%1.%2.%3")
        .arg(TVL_VERSION_MAJOR)
        .arg(TVL_VERSION_MINOR)
        .arg(TVL_VERSION_PATCH);
}

// A configuration file is a few kilobytes; this is far beyond any.
constexpr qint64 MaxConfigurationBytes = 1024 * 1024;

// One line for several problems: the first, and how many more.
QString firstOf(const QStringList &problems)
{
    if (problems.size() == 1)
        return problems.first();
    return QStringLiteral("%1 (and %2 more)").arg(problems.first()).arg(problems.size() - 1);
}

// The whole file, read once: a pipe or FIFO gives its content only once.
QByteArray readConfigurationFile(const QString &file)
{
    const TCliInput input = ReadInputOnce(file, MaxConfigurationBytes);
    if (!input.ok())
        throw ECliFailure(QStringLiteral("Unable to read \"%1\": %2").arg(file, input.error));
    if (!IniFile(input.data).hasSection(FileSecConfiguration))
        throw ECliFailure(QStringLiteral("\"%1\" is not a configuration file").arg(file));
    return input.data;
}

// Refuses a file the device cannot take as it is, naming the first problem.
void checkConfigurationFile(const QString &file, const QByteArray &content, bool partial, std::optional<bool> withN2K)
{
    QList<TConfigProblem> problems = CheckConfigurationContent(content, TConfigRules{withN2K});
    if (partial)
        problems.removeIf([](const TConfigProblem &p) { return p.kind == TConfigProblem::Incomplete; });
    if (problems.isEmpty())
        return;
    const TConfigProblem &first = problems.first();
    if (first.kind == TConfigProblem::Incomplete) {
        throw ECliFailure(QStringLiteral("\"%1\" is not a complete configuration: %2 (--partial writes it anyway, "
                                         "with defaults for what is missing)")
                              .arg(file, first.text));
    }
    QStringList texts;
    for (const TConfigProblem &p : problems)
        texts << p.text;
    const QString model = withN2K ? (*withN2K ? QStringLiteral(" for this multiplexer (with NMEA 2000)")
                                              : QStringLiteral(" for this multiplexer (without NMEA 2000)"))
                                  : QString();
    throw ECliFailure(QStringLiteral("\"%1\"%2: %3").arg(file, model, firstOf(texts)));
}

// Gives up on a read that has not ended in time: a device may repeat its
// dump for ever without the silence that ends a stalled one.
class ReadDeadline
{
public:
    ReadDeadline(TCliSession &cli, double seconds)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &cli, [&cli, seconds] {
            cli.fail(QStringLiteral("The configuration read did not end within %1 s").arg(seconds));
        });
        m_timer.start(int(seconds * 1000));
    }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};

// Draws "step N of M" on a terminal and ends the line however the run ends.
class ProgressLine
{
public:
    explicit ProgressLine(TCliIo &io) : m_io(io) {}
    ~ProgressLine()
    {
        if (m_drawn)
            m_io.errorRaw("\n");
    }
    void show(int done, int total)
    {
        if (!m_io.progressTerminal)
            return;
        m_io.errorRaw(QStringLiteral("\rWriting the configuration: step %1 of %2").arg(done).arg(total).toLocal8Bit());
        m_drawn = true;
    }

private:
    TCliIo &m_io;
    bool m_drawn = false;
};

} // namespace

void RunRead(const TCliRequest &r, TCliIo &io)
{
    TCliOutput output(r.file, io);
    output.prepare();

    TCliSession cli(io);
    QStringList problems;
    {
        TDumpCheck check(cli);
        ReadDeadline deadline(cli, r.readTimeout);
        cli.open(*r.connection);
        cli.waitConfigurationRead();
        deadline.stop();
        cli.close();
        problems = check.problems();
    }
    if (!problems.isEmpty()) {
        // What was read is not the device's configuration: no file, unless
        // the user wants what there is.
        if (!r.keepGoing)
            throw ECliFailure(firstOf(problems) + QStringLiteral("; --keep-going saves what was read"));
        for (const QString &p : problems)
            io.error(QStringLiteral("warning: %1").arg(p));
    }

    const TMuxSession &s = cli.session();
    output.write(cli.config().SaveToBytes(output.existing(), toolTitle(), s.DeviceName(), s.VersionText(),
                                          s.DeviceSerial()));
}

void RunWrite(const TCliRequest &r, TCliIo &io)
{
    // Everything about the file that the device does not decide is known
    // before anything is connected.
    const QByteArray content = readConfigurationFile(r.file);
    checkConfigurationFile(r.file, content, r.partial, std::nullopt);

    TCliSession cli(io);
    ReadDeadline deadline(cli, TCliRequest().readTimeout);
    cli.open(*r.connection);
    // The read empties the model's tables, so the file is loaded after it,
    // as the desktop loads a file into a connected window.
    cli.waitConfigurationRead();
    deadline.stop();
    // The model decides some ranges; nothing has been changed yet.
    checkConfigurationFile(r.file, content, r.partial, HasN2K(cli.session().Capabilities()));
    cli.config().LoadFromContent(content);
    {
        ProgressLine progress(io);
        cli.runSteps(SubmitAllSteps(cli.config()), [&](int done, int total) { progress.show(done, total); });
    }
    cli.close();
}
