// tvlctl n2k list | set: the NMEA 2000 device list's scan and the device info
// window's changes, on a terminal.

#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "n2k/devicelist.h"
#include "n2k/n2kbus_link.h"
#include "n2k/n2kchange.h"
#include "nmea/identity.h"
#include "nmea/pklv.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

// The NAME through hexField at width 16; the text list, the JSON output and the not-found message
// all use it, so a NAME looks the same everywhere.
QString nameText(uint64_t name)
{
    return QString::fromLatin1(hexField(name, 16));
}

// Each found device becomes an indented JSON object in an array or one line of text; the
// manufacturer code and both instances are all taken from the NAME. No device found gives an empty
// array, or no text at all.
QByteArray listText(const TN2KDeviceList &list, bool json)
{
    if (json) {
        QJsonArray devices;
        for (const TN2KDevice *d : list.Found()) {
            devices.append(QJsonObject{
                {QStringLiteral("address"), d->Address},
                {QStringLiteral("name"), nameText(d->N2KName)},
                {QStringLiteral("manufacturerCode"), N2KManufacturerCode(d->N2KName)},
                {QStringLiteral("manufacturer"),
                 list.ManufacturerName(N2KManufacturerCode(d->N2KName))},
                {QStringLiteral("modelId"), d->ModelID},
                {QStringLiteral("softwareVersion"), d->SoftwareVersion},
                {QStringLiteral("serialCode"), d->SerialCode},
                {QStringLiteral("deviceInstance"), N2KDeviceInstance(d->N2KName)},
                {QStringLiteral("systemInstance"), N2KSystemInstance(d->N2KName)},
            });
        }
        return QJsonDocument(devices).toJson(QJsonDocument::Indented);
    }
    // Tabs between the values: names and model IDs hold blanks.
    QByteArray text;
    for (const TN2KDevice *d : list.Found()) {
        const QStringList values = {QString::number(d->Address),
                                    nameText(d->N2KName),
                                    list.ManufacturerName(N2KManufacturerCode(d->N2KName)),
                                    d->ModelID,
                                    d->SoftwareVersion,
                                    d->SerialCode,
                                    QString::number(N2KDeviceInstance(d->N2KName)),
                                    QString::number(N2KSystemInstance(d->N2KName))};
        // Eight values per line, joined by tabs; an empty model ID or serial code still leaves its
        // tab, so the columns keep their place.
        text += values.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    return text;
}

// The values given on the command line, checked as the info window checks
// them; the ones not given are checked with a value that passes.
void checkValues(const TCliRequest &r)
{
    TN2KValues unused;
    const QStringList messages =
        CheckN2KValues(r.n2kAddress.value_or(QStringLiteral("0")),
                       r.n2kDeviceInstance.value_or(QStringLiteral("0")),
                       r.n2kSystemInstance.value_or(QStringLiteral("0")), unused);
    // Only the first complaint is reported. RunN2K calls this before the scan, so a bad value
    // fails without opening a connection.
    if (!messages.isEmpty()) throw ECliFailure(messages.first());
}

// Connects, identifies and scans the whole bus; the list holds what was found.
class TBusScan
{
public:
    // The earlier reply handler stays first in the chain, then the bus sees each sentence and the
    // wait below is woken to look again. The hook is set before open, so replies from the very
    // start reach the bus.
    TBusScan(TCliIo &io, const TCliRequest &r)
        : m_cli(io), m_bus(m_list, m_cli.session(), m_cli.host())
    {
        auto previous = m_cli.host().onReply;
        m_cli.host().onReply = [this, previous](const TSentence &s) {
            if (previous) previous(s);
            m_bus.n2kSentence(s);
            m_cli.wake();
        };
        m_cli.open(*r.connection);
        m_cli.waitIdentified();
        // Checked only after identification, since the capability word comes from it.
        if (!HasN2K(m_cli.session().Capabilities()))
            throw ECliFailure(QStringLiteral("The multiplexer has no NMEA 2000 port"));
        m_bus.n2kReset(true);
        const QDeadlineTimer deadline(r.scanTimeoutMs);
        // Wakes the wait every 50 ms, so the deadline is looked at even while the bus sends
        // nothing.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [this] { m_cli.wake(); });
        guard.start(50);
        m_cli.waitUntil([&] { return m_list.State() == nsIdle || deadline.hasExpired(); });
        // Reaching the deadline with the scan still running is a failure, not a partial list.
        if (m_list.State() != nsIdle)
            throw ECliFailure(
                QStringLiteral("The NMEA 2000 scan did not end within %1 ms").arg(r.scanTimeoutMs));
    }
    ~TBusScan() { m_cli.close(); }

    TN2KDeviceList &list() { return m_list; }
    TN2KBusLink &bus() { return m_bus; }
    TCliSession &cli() { return m_cli; }

private:
    TCliSession m_cli;
    TN2KDeviceList m_list;
    TN2KBusLink m_bus;
};

} // namespace

void RunN2K(const TCliRequest &r, TCliIo &io)
{
    if (r.n2kAction == TCliRequest::N2KSet) checkValues(r);
    TBusScan scan(io, r);
    // The text is built from the scan before the link is closed; only then is it written.
    if (r.n2kAction == TCliRequest::N2KList) {
        const QByteArray text = listText(scan.list(), r.json);
        scan.cli().close();
        io.out().write(text);
        io.flush();
        return;
    }
    const TN2KDevice *device = scan.list().FindByName(r.n2kName);
    if (!device)
        throw ECliFailure(
            QStringLiteral("No NMEA 2000 device with the NAME %1 found").arg(nameText(r.n2kName)));
    // The device's current values fill in what was not given: with only a new address, both
    // instances are sent as they were read.
    const TN2KValues now = CurrentN2KValues(*device);
    TN2KValues accepted;
    const QStringList messages =
        CheckN2KValues(r.n2kAddress.value_or(QString::number(now.sourceAddress)),
                       r.n2kDeviceInstance.value_or(QString::number(now.deviceInstance)),
                       r.n2kSystemInstance.value_or(QString::number(now.systemInstance)), accepted);
    if (!messages.isEmpty()) throw ECliFailure(messages.first());
    // Each change goes out in turn; a session that closes while writing stops the rest, with the
    // error already reported passed on.
    for (const QByteArray &line : N2KChangeSentences(*device, accepted)) {
        scan.bus().write(line);
        if (!scan.cli().session().isOpen()) throw ECliFailure(io.lastError(), true);
    }
}
