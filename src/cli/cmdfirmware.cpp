// tvlctl firmware update [FILE] | firmware info FILE

#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clifiles.h"
#include "cli/cliio.h"
#include "cli/clilog.h"
#include "cli/clisession.h"
#include "firmware/image.h"
#include "session/firmwareupdate.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int BarWidth = 30;

// The update on a terminal: messages as error lines, questions answered by
// --yes alone, progress as one redrawn line on standard error.
class TCliUpdateView : public TUpdateView
{
public:
    TCliUpdateView(TCliIo &io, bool yes) : m_io(io), m_yes(yes) {}
    ~TCliUpdateView() override { endLine(); }

    int messageCount() const { return m_messages; }

    void message(const QString &text) override
    {
        endLine();
        ++m_messages;
        m_io.error(text);
    }
    bool question(const QString &text) override
    {
        if (m_yes) {
            qCInfo(lcCli) << "answered Yes (--yes):" << OneLine(text);
            return true;
        }
        ++m_messages;
        m_io.error(text + QStringLiteral(" Not confirmed: --yes proceeds."));
        return false;
    }
    QString chooseFirmwareFile() override { return {}; }
    void setBusy(bool) override {}
    void showProgress(const QString &, const QString &task) override { draw(task, 0, -1); }
    void progress(const QString &task, int maximum, int position) override { draw(task, maximum, position); }
    void hideProgress() override { endLine(); }

private:
    void draw(const QString &task, int maximum, int position)
    {
        if (!m_io.progressTerminal)
            return;
        QString line = task;
        if (position >= 0 && task == QLatin1String("Programming...")) {
            const int pages = maximum + 1;
            const int filled = pages > 0 ? (position + 1) * BarWidth / pages : 0;
            line += QStringLiteral(" [%1%2] %3/%4")
                        .arg(QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char(' ')))
                        .arg(position + 1)
                        .arg(pages);
        }
        m_io.errorRaw(QStringLiteral("\r%1").arg(line, -m_width).toLocal8Bit());
        m_width = qMax(m_width, int(line.size()));
    }
    void endLine()
    {
        if (m_width > 0)
            m_io.errorRaw("\n");
        m_width = 0;
    }

    TCliIo &m_io;
    bool m_yes;
    int m_width = 0; // what the progress line holds, 0 when none is drawn
    int m_messages = 0;
};

const QString UpdateSucceeded = QStringLiteral("The firmware update was successful");
const QString UpdateFailed = QStringLiteral("The firmware update failed");

// The bootloader hooks point at an update that lives shorter than the host.
// The outcome is told once, at the end: the session's success message waits
// until the new version has been checked, and its time-out adds nothing to a
// programming error already shown.
struct TBootloaderHooks {
    TCliHost &host;
    TBootloaderHooks(TCliHost &h, TFirmwareUpdate &update) : host(h)
    {
        host.onBootloader = [&update](uint8_t type, bool waiting) { update.bootloaderAnnounced(type, waiting); };
        host.onBootloaderTimeOut = [&update] { update.bootloaderTimedOut(); };
        host.onMessage = [&update](const QString &text) {
            return text == UpdateSucceeded || (text == UpdateFailed && !update.programmingFailure().isEmpty());
        };
    }
    ~TBootloaderHooks()
    {
        host.onBootloader = {};
        host.onBootloaderTimeOut = {};
        host.onMessage = {};
    }
};

QString versionOf(const TFirmwareHeader &h)
{
    return QStringLiteral("%1.%2.%3").arg(h.versionMajor).arg(h.versionMinor).arg(h.versionBuild);
}

// The device's version text names the image's version, perhaps with a
// suffix that is not part of the number.
bool reportsVersion(const QString &text, const TFirmwareHeader &h)
{
    const QString version = versionOf(h);
    return text.startsWith(version) && (text.size() == version.size() || !text.at(version.size()).isDigit());
}

QString hex(uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// The firmware file, read once: a pipe gives its content only once. Like
// the loader, nothing beyond one buffer of payload is read.
QByteArray readFirmwareFile(const QString &path)
{
    const TCliInput input = ReadInputOnce(path, FirmwareHeaderSize + FirmwareBufferSize, true);
    if (input.ok())
        return input.data;
    const QString name = QDir::toNativeSeparators(path);
    throw ECliFailure(input.opened ? QStringLiteral("Cannot read firmware file \"%1\": %2").arg(name, input.error)
                                   : QStringLiteral("Cannot open firmware file \"%1\": %2").arg(name, input.error));
}

void firmwareInfo(const TCliRequest &r, TCliIo &io)
{
    const QByteArray data = readFirmwareFile(r.file);
    // The loader's verdict and messages; a corrupt file is still described.
    QString verdict;
    try {
        TFirmwareImage probe;
        probe.LoadFileData(data, r.file);
    } catch (const EInOutError &e) {
        verdict = e.message();
    }
    if (!verdict.isEmpty() && verdict != QLatin1String("Firmware file is corrupt"))
        throw ECliFailure(verdict);
    // Only a file with a whole header gets here; the payload is what follows
    // it, at most one buffer.
    if (data.size() < FirmwareHeaderSize)
        throw ECliFailure(QStringLiteral("Firmware file is corrupt"));
    const TFirmwareHeader h = TFirmwareHeader::fromBytes(data.constData());
    const qsizetype size = std::clamp<qsizetype>(data.size() - FirmwareHeaderSize, 0, FirmwareBufferSize);
    std::vector<uint8_t> buffer(FirmwareBufferSize, 0xFF);
    std::memcpy(buffer.data(), data.constData() + FirmwareHeaderSize, size_t(size));
    const uint32_t computed = ImageChecksum(buffer.data());

    QByteArray text;
    auto line = [&](const char *key, const QString &value) { text += key + (": " + value).toUtf8() + '\n'; };
    line("version", versionOf(h));
    line("type", h.muxType == 0 ? QStringLiteral("0 (every multiplexer type)") : QString::number(h.muxType));
    line("size", QString::number(size));
    line("pages", QString::number((size + FirmwarePageSize - 1) / FirmwarePageSize));
    line("checksum", computed == h.imageChecksum
                         ? QStringLiteral("ok (%1)").arg(hex(computed, 6))
                         : QStringLiteral("mismatch (stored %1, computed %2)").arg(hex(h.imageChecksum, 6),
                                                                                  hex(computed, 6)));
    line("crc", hex(h.fileCrc, 8));
    io.out().write(text);
    io.flush();
    if (!verdict.isEmpty())
        throw ECliFailure(verdict);
}

void firmwareUpdate(const TCliRequest &r, TCliIo &io)
{
    // A file that the update would refuse fails before the device is touched.
    // The update loads its file by name; it gets the bytes read here, so that
    // a pipe is read once.
    std::optional<TMemoryFile> copy;
    QString file = r.file;
    if (!r.file.isEmpty()) {
        const QByteArray data = readFirmwareFile(r.file);
        try {
            TFirmwareImage probe;
            probe.LoadFileData(data, r.file);
        } catch (const EInOutError &e) {
            throw ECliFailure(e.message());
        }
        copy.emplace(data);
        if (!copy->path().isEmpty())
            file = copy->path();
    }

    TCliSession cli(io);
    TCliUpdateView view(io, r.yes);
    TFirmwareUpdate update(cli.session(), view);
    update.setResponseTimeout(r.bootResponseMs);
    const TBootloaderHooks hooks(cli.host(), update);
    bool ended = false;
    bool succeeded = false;
    QObject::connect(&update, &TFirmwareUpdate::finished, &cli, [&](bool success) {
        ended = true;
        succeeded = success;
        cli.wake();
    });

    cli.open(*r.connection);
    cli.waitVersionReply();
    // A device left in its bootloader by a failed programming answers
    // nothing else; the update is the one thing that helps it.
    if (!cli.inBootloader()) {
        cli.waitIdentified();
        // As in the window, the update starts on a device that has been read
        // (or found too old to read).
        cli.waitIdle();
    }
    cli.session().setTimeOutInterval(r.updateTimeOutMs);
    // Every way the update ends has been told by the time it ends; only one
    // that says nothing needs a line of its own.
    const int before = cli.host().messageCount() + view.messageCount();
    auto said = [&] { return cli.host().messageCount() + view.messageCount() > before; };
    const auto source = r.file.isEmpty() ? TFirmwareUpdate::EmbeddedImage : TFirmwareUpdate::ChosenFile;
    if (!update.start(source, file))
        throw ECliFailure(said() ? io.lastError() : QStringLiteral("The firmware update did not start"), said());
    try {
        cli.waitUntil([&] { return ended; });
    } catch (const ECliFailure &) {
        // A link lost while programming has been told as the programming's
        // failure.
        if (!update.programmingFailure().isEmpty())
            throw ECliFailure(update.programmingFailure(), true);
        throw;
    }
    if (!succeeded)
        throw ECliFailure(said() ? io.lastError() : UpdateFailed, said());
    const TFirmwareHeader &image = LoadedFirmware().header();
    const QString running = cli.session().VersionText();
    if (!reportsVersion(running, image)) {
        throw ECliFailure(QStringLiteral("%1: the multiplexer reports version %2, the image holds %3")
                              .arg(UpdateFailed, running, versionOf(image)));
    }
    io.error(UpdateSucceeded);
    io.out().write(QStringLiteral("firmware: %1\n").arg(running).toUtf8());
    cli.close();
}

} // namespace

void RunFirmware(const TCliRequest &r, TCliIo &io)
{
    if (r.firmwareAction == TCliRequest::Info)
        firmwareInfo(r, io);
    else
        firmwareUpdate(r, io);
}
