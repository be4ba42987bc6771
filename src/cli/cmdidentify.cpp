#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "nmea/identity.h"

#include <QJsonDocument>
#include <QJsonObject>

void RunIdentify(const TCliRequest &r, TCliIo &io)
{
    TCliSession cli(io);
    cli.open(*r.connection);
    cli.waitIdentified();
    const TMuxSession &s = cli.session();
    // A capability word always carries its signature bits, so 0 means none
    // was read (the identification has said why, if it could).
    if (s.Capabilities == 0)
        throw ECliFailure(QStringLiteral("Unable to read Trevalo capabilities!"), cli.hasReported());

    const QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("device"), s.DeviceName},
        {QStringLiteral("firmware"), s.VersionText},
        {QStringLiteral("serial"), s.DeviceSerial},
        {QStringLiteral("capabilities"), QStringLiteral("%1").arg(s.Capabilities, 4, 16, QLatin1Char('0')).toUpper()},
        {QStringLiteral("model"), ModelName(s.Capabilities)},
    };
    QByteArray text;
    if (r.json) {
        QJsonObject object;
        for (const auto &[key, value] : fields)
            object.insert(key, value);
        text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    } else {
        for (const auto &[key, value] : fields)
            text += (key + QStringLiteral(": ") + value).toUtf8() + '\n';
    }
    // The link's end forgets the host interface; an unsupported device has
    // none, which the identification has already said.
    const bool supported = s.HostInterface != hiUnknown;
    cli.close();
    io.out().write(text);
    io.flush();
    if (!supported)
        throw ECliFailure(TCapabilityReading{TCapabilityReading::Unsupported}.message(), cli.hasReported());
}
