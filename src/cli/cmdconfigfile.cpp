#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "config/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString toolTitle()
{
    return QStringLiteral("Trevalo-3 Configuration Tool V%1.%2.%3")
        .arg(TVL_VERSION_MAJOR)
        .arg(TVL_VERSION_MINOR)
        .arg(TVL_VERSION_PATCH);
}

bool toStandardOutput(const QString &file)
{
    return file.isEmpty() || file == QLatin1String("-");
}

// Everything that can be known about the file without the device, so that a
// wrong name fails before a connection is made.
void checkConfigurationFile(const QString &file)
{
    const QFileInfo info(file);
    if (info.isDir())
        throw ECliFailure(QStringLiteral("Unable to read \"%1\": it is a folder").arg(file));
    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly))
        throw ECliFailure(QStringLiteral("Unable to read \"%1\": %2").arg(file, probe.errorString()));
    const std::optional<IniFile> ini = IniFile::read(file);
    if (!ini)
        throw ECliFailure(QStringLiteral("Unable to read \"%1\"").arg(file));
    if (!ini->hasSection("Configuration"))
        throw ECliFailure(QStringLiteral("\"%1\" is not a configuration file").arg(file));
}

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
    if (!toStandardOutput(r.file) && !QFileInfo(r.file).absoluteDir().exists())
        throw ECliFailure(QStringLiteral("Unable to write to %1").arg(r.file));

    TCliSession cli(io);
    cli.open(*r.connection);
    cli.waitConfigurationRead();
    cli.close();

    const TMuxSession &s = cli.session();
    QTemporaryDir scratch;
    const QString target = toStandardOutput(r.file) ? scratch.filePath(QStringLiteral("read.ini")) : r.file;
    try {
        cli.config().SaveToFile(target, toolTitle(), s.DeviceName(), s.VersionText(), s.DeviceSerial());
    } catch (const EError &e) {
        throw ECliFailure(e.message());
    }
    if (toStandardOutput(r.file)) {
        QFile saved(target);
        if (!saved.open(QIODevice::ReadOnly))
            throw ECliFailure(QStringLiteral("Unable to write to %1").arg(target));
        io.out().write(saved.readAll());
        io.flush();
    }
}

void RunWrite(const TCliRequest &r, TCliIo &io)
{
    checkConfigurationFile(r.file);

    TCliSession cli(io);
    cli.open(*r.connection);
    // The read empties the model's tables, so the file is loaded after it,
    // as the desktop loads a file into a connected window.
    cli.waitConfigurationRead();
    cli.config().LoadFromFile(r.file);
    {
        ProgressLine progress(io);
        cli.runSteps(SubmitAllSteps(cli.config()), [&](int done, int total) { progress.show(done, total); });
    }
    cli.close();
}
