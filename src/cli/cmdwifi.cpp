// wifi show | set | factory: the WiFi model's access point settings over the
// serial link, with the desktop dialog's checks and messages.

#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "network/wifisettings.h"
#include "nmea/identity.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace
{

// The values a "$PKLVWI" answer carries; ECliFailure when it carries none.
TWiFiSettings readReply(const QByteArray &text)
{
    const TWiFiReply reply = ReadWiFiReply(TSentence(text + "\r\n"));
    if (!reply.error.isEmpty()) throw ECliFailure(reply.error);
    if (!reply.complete())
        throw ECliFailure(QStringLiteral("The multiplexer sent no WiFi settings: %1")
                              .arg(QString::fromLatin1(text)));
    // A channel outside the list is shown as none, as the dialog shows it.
    const int32_t channel = *reply.channel;
    const unsigned shown =
        channel >= 1 && channel <= int32_t(WiFiChannelCount) ? unsigned(channel) : 0;
    return {*reply.ssid, *reply.passPhrase, shown};
}

TWiFiSettings query(TCliSession &cli)
{
    return readReply(cli.sendAndWait(CmdWiFiQuery(), rkWI, WiFiReplyTimeoutMs));
}

QByteArray formatted(const TWiFiSettings &w, bool json)
{
    if (json) {
        QJsonObject object{
            {QStringLiteral("ssid"), w.ssid},
            {QStringLiteral("passphrase"), w.passPhrase},
            {QStringLiteral("channel"), w.channel ? QJsonValue(int(w.channel)) : QJsonValue()}};
        return QJsonDocument(object).toJson(QJsonDocument::Indented);
    }
    const QString channel = w.channel ? QString::number(w.channel) : QStringLiteral("none");
    return (QStringLiteral("ssid: ") + w.ssid + QStringLiteral("\npassphrase: ") + w.passPhrase +
            QStringLiteral("\nchannel: ") + channel + QLatin1Char('\n'))
        .toUtf8();
}

// The first message of the checks, as the dialog would show it first.
void check(const QStringList &errors)
{
    if (!errors.isEmpty()) throw ECliFailure(errors.first());
}

// Connected, identified as the WiFi model, configuration read.
void connectWiFiModel(TCliSession &cli, const TCliRequest &r)
{
    cli.open(*r.connection);
    cli.waitIdentified();
    const TMuxSession &s = cli.session();
    if (s.HostInterface() != hiWiFi) {
        const QString model = s.HostInterface() == hiUnknown ? QStringLiteral("an unknown model")
                                                             : ModelName(s.Capabilities());
        throw ECliFailure(
            QStringLiteral("wifi needs a Trevalo-3Wi; the multiplexer is %1").arg(model));
    }
    cli.waitIdle();
}

} // namespace

void RunWiFi(const TCliRequest &r, TCliIo &io)
{
    // Before anything is connected: what the dialog would refuse.
    if (r.ssid) check(WiFiSsidErrors(*r.ssid));
    if (r.passPhrase) check(WiFiPassPhraseErrors(*r.passPhrase));

    TCliSession cli(io);
    connectWiFiModel(cli, r);
    TWiFiSettings now;
    switch (r.wifiAction) {
    case TCliRequest::WiFiShow:
        now = query(cli);
        break;
    case TCliRequest::WiFiSet: {
        // What is not given stays as the device has it.
        TWiFiSettings wanted = query(cli);
        if (r.ssid) wanted.ssid = *r.ssid;
        if (r.passPhrase) wanted.passPhrase = *r.passPhrase;
        if (r.channel) wanted.channel = *r.channel;
        check(WiFiSettingsErrors(wanted.ssid, wanted.passPhrase));
        // The device answers with the values it now uses; a value it did not
        // take must not pass for success.
        now =
            readReply(cli.sendAndWait(CmdWiFiWrite(wanted.ssid, wanted.passPhrase, wanted.channel),
                                      rkWI, WiFiReplyTimeoutMs));
        if (now != wanted) {
            io.out().write(formatted(now, false));
            io.flush();
            throw ECliFailure(QStringLiteral("The multiplexer did not take the WiFi settings"));
        }
        break;
    }
    case TCliRequest::WiFiFactory:
        cli.send(CmdWiFiFactory());
        // Asked again, the device tells what its interface now uses.
        now = query(cli);
        break;
    case TCliRequest::NoWiFiAction:
        break;
    }
    cli.close();
    io.out().write(formatted(now, r.json));
    io.flush();
}
