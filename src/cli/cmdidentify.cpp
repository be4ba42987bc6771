#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "nmea/identity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {

using TIdentityField = std::pair<QString, std::optional<QString>>;

// Everything the identification learnt; a value it did not learn is empty.
QList<TIdentityField> identityFields(const TMuxSession &s)
{
    std::optional<QString> capabilities;
    std::optional<QString> model;
    // A capability word that was taken carries its signature bits, so 0 means
    // none was read (not 4 characters, not hexadecimal, or no word at all).
    if (s.Capabilities() != 0)
        capabilities = QStringLiteral("%1").arg(s.Capabilities(), 4, 16, QLatin1Char('0')).toUpper();
    // As in the window: only a supported word names the model.
    if (s.HostInterface() != hiUnknown)
        model = ModelName(s.Capabilities());
    return {
        {QStringLiteral("device"), s.DeviceName()},
        {QStringLiteral("firmware"), s.VersionText()},
        {QStringLiteral("serial"), s.DeviceSerial()},
        {QStringLiteral("capabilities"), capabilities},
        {QStringLiteral("model"), model},
    };
}

QByteArray formatted(const QList<TIdentityField> &fields, bool json)
{
    if (json) {
        QJsonObject object;
        for (const auto &[key, value] : fields)
            object.insert(key, value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
        return QJsonDocument(object).toJson(QJsonDocument::Indented);
    }
    QByteArray text;
    for (const auto &[key, value] : fields) {
        if (value)
            text += (key + QStringLiteral(": ") + *value).toUtf8() + '\n';
    }
    return text;
}

} // namespace

void RunIdentify(const TCliRequest &r, TCliIo &io)
{
    TCliSession cli(io);
    cli.open(*r.connection);
    const bool read = cli.waitVersionReply();
    if (cli.inBootloader()) {
        // Nothing of the device's identity is known; the notice is all.
        const QString notice = cli.bootloaderNotice();
        cli.close();
        throw ECliFailure(notice);
    }
    const TMuxSession &s = cli.session();
    // Closing forgets the host interface.
    const QByteArray text = formatted(identityFields(s), r.json);
    const bool supported = s.HostInterface() != hiUnknown;
    cli.close();
    io.out().write(text);
    io.flush();
    // The session has already said what was wrong with the reply.
    if (!read)
        throw ECliFailure(io.lastError(), true);
    if (!IsFirmwareCompatible(s.FirmwareVersion()))
        throw ECliFailure(QLatin1String(TMuxSession::IncompatibleFirmwareNotice));
    // A word that could not be read, or that names no device this tool
    // knows, has been reported; the device is then not one to configure.
    if (!supported && cli.hasReported())
        throw ECliFailure(io.lastError(), true);
}
