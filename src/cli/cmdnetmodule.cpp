/*
 * Runs the netmodule actions against a network module directly through TXPort, not through a
 * multiplexer session, and writes plain lines or compact JSON on standard output. RunNetModule
 * dispatches on the parsed action and turns socket errors into ECliFailure, while the actions
 * themselves fail with fixed NetModuleText messages. Both show and set start from the module's
 * setup record: set checks every given value first, lays the given ones over the record as read,
 * writes it back and then probes until the module answers. NetModuleHelp supplies the usage text.
 */
#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "cli/clinetmodule.h"
#include "common/convert.h"
#include "network/ipv4.h"
#include "network/moduleformat.h"
#include "network/modulesettings.h"
#include "network/xport_link.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

using N = TCliNetModule;

// Never returns; the fixed messages come as Latin-1 C strings.
[[noreturn]] void fail(const char *text)
{
    throw ECliFailure(QLatin1String(text));
}

void writeLine(TCliIo &io, const QString &line)
{
    io.out().write(line.toUtf8() + '\n');
}

// Compact JSON ends with a newline, so each document is one output line.
void writeJson(TCliIo &io, const QJsonDocument &document)
{
    io.out().write(document.toJson(QJsonDocument::Compact) + '\n');
}

void search(const N &n, TCliIo &io)
{
    // The broadcast address is checked before any socket is made; without one the TXPort default
    // stays.
    if (!n.broadcast.isEmpty() && !ParseIPv4(n.broadcast))
        throw ECliFailure(QStringLiteral("Invalid broadcast address: %1").arg(n.broadcast));
    TXPort xport;
    if (!n.broadcast.isEmpty()) xport.setBroadcastAddress(n.broadcast);
    xport.Search();
    if (n.json) {
        QJsonArray modules;
        for (const QString &entry : xport.found())
            modules.append(QJsonObject{{"ip", FoundEntryIP(entry)}, {"mac", FoundEntryMAC(entry)}});
        writeJson(io, QJsonDocument(modules));
    } else {
        for (const QString &entry : xport.found())
            writeLine(io, entry);
    }
    // Nothing found still prints, an empty JSON array with --json, and then fails, so the exit
    // status tells an empty search apart.
    if (xport.found().isEmpty()) fail(NetModuleText::NotFound);
}

void assignIp(const N &n, TCliIo &io)
{
    // CheckAssignIP builds the broadcast message from the MAC and IP; nothing goes out unless both
    // pass.
    const TAssignIPCheck check = CheckAssignIP(n.mac, n.ip);
    if (!check.valid()) fail(NetModuleText::InvalidAssignment);
    TXPort xport;
    xport.SendBroadcast(check.message);
    // No answer comes: the module restarts with the address if the MAC is its own.
    writeLine(
        io, QStringLiteral("Sent %1 to the module with MAC %2; it restarts within about 10 seconds")
                .arg(n.ip, n.mac));
}

QByteArray readRecord(TXPort &xport, const QString &host)
{
    QByteArray record;
    // The module's raw setup record, read from HOST; failing to read it counts as not connecting.
    if (!xport.GetSetup(host, record)) fail(NetModuleText::CannotConnect);
    return record;
}

void show(const N &n, TCliIo &io)
{
    TXPort xport;
    const TModuleSettings s = ReadModuleSettings(readRecord(xport, n.host));
    // A TCP module ignores directed; only UDP tells directed from broadcast.
    const QString protocol = !s.udp       ? QStringLiteral("TCP")
                             : s.directed ? QStringLiteral("UDP directed")
                                          : QStringLiteral("UDP broadcast");
    if (n.json) {
        QJsonObject o{{"ip", s.ip},
                      {"mask", s.mask},
                      {"gateway", s.gateway},
                      {"port", s.port.toInt()},
                      {"protocol", !s.udp       ? "tcp"
                                   : s.directed ? "udp-directed"
                                                : "udp-broadcast"}};
        if (s.udp && s.directed) o.insert(QStringLiteral("destination"), s.destination);
        writeJson(io, QJsonDocument(o));
        return;
    }
    writeLine(io, QStringLiteral("IP Address:   ") + s.ip);
    writeLine(io, QStringLiteral("Netmask:      ") + s.mask);
    writeLine(io, QStringLiteral("Gateway IP:   ") + s.gateway);
    writeLine(io, QStringLiteral("Port Number:  ") + s.port);
    writeLine(io, QStringLiteral("Protocol:     ") + protocol);
    if (s.udp && s.directed) writeLine(io, QStringLiteral("Destination:  ") + s.destination);
}

// The values given, each on its own, as the dialog's checks would take them.
bool valuesParse(const N &n)
{
    // Only given options are checked; a mask must also parse and give a ContiguousMaskLength
    // result that tests true.
    for (const std::optional<QString> &address : {n.setIp, n.gateway}) {
        if (address && !ParseIPv4(*address)) return false;
    }
    if (n.mask && !(ParseIPv4(*n.mask) && ContiguousMaskLength(*ParseIPv4(*n.mask)))) return false;
    int32_t port = 0;
    // The port is parsed only to test it; the text itself is what gets written.
    if (n.port && !tryStrToInt(n.port->toLatin1(), port)) return false;
    // The --udp-to address matters only with that protocol.
    return n.protocol != N::UdpTo || ParseIPv4(n.udpTo);
}

void set(const N &n, TCliIo &io)
{
    if (!valuesParse(n)) fail(NetModuleText::InvalidSettings);
    TXPort xport;
    const QByteArray read = readRecord(xport, n.host);
    TModuleSettings s = ReadModuleSettings(read);
    s.ip = n.setIp.value_or(s.ip);
    s.mask = n.mask.value_or(s.mask);
    s.gateway = n.gateway.value_or(s.gateway);
    s.port = n.port.value_or(s.port);
    // Choosing any protocol rewrites all three protocol fields from the options, destination
    // included.
    if (n.protocol != N::Keep) {
        s.udp = n.protocol != N::Tcp;
        s.directed = n.protocol == N::UdpTo;
        s.destination = n.udpTo;
    }
    // The new record is built from the settings together with the record as read; no record means
    // the values were refused.
    const auto record = BuildModuleRecord(s, read);
    if (!record) fail(NetModuleText::InvalidSettings);
    // A new address makes the module restart, as in the dialog.
    const bool restart = n.setIp.has_value();
    if (!xport.SetSetup(n.host, *record, restart)) fail(NetModuleText::CannotConnect);
    writeLine(io, QStringLiteral("Network settings written"));
    // Flushed so the written line appears before the verification wait.
    io.flush();
    // VerificationAddress picks between the new IP and HOST by whether the module restarts.
    const QString address = VerificationAddress(restart, s.ip, n.host);
    // Progress reports are dropped; between probes TXPort::Pause waits ModuleStepMs(), and each
    // probe of that address allows 500 ms.
    const bool verified = RunVerification({[](int) {}, [] { TXPort::Pause(ModuleStepMs()); },
                                           [&] { return xport.Probe(address, 500); }});
    if (!verified) fail(NetModuleText::NotVerified);
}

void factoryReset(const N &n, TCliIo &io)
{
    TXPort xport;
    bool reset = false;
    // The reset's socket errors become the failure's message here; a false result means the module
    // was not reached.
    try {
        reset = xport.FactoryReset(n.host);
    } catch (const ESocketError &e) {
        throw ECliFailure(e.message());
    }
    if (!reset) fail(NetModuleText::CannotConnect);
    writeLine(
        io, QStringLiteral(
                "Factory network settings restored: no IP address, UDP broadcasts on port 10110"));
}

} // namespace

void RunNetModule(const TCliRequest &request, TCliIo &io)
{
    const N &n = request.netModule;
    try {
        switch (n.action) {
        case N::Search:
            search(n, io);
            break;
        case N::AssignIp:
            assignIp(n, io);
            break;
        case N::Show:
            show(n, io);
            break;
        case N::Set:
            set(n, io);
            break;
        case N::FactoryReset:
            factoryReset(n, io);
            break;
        // No action writes nothing and succeeds.
        case N::NoAction:
            break;
        }
    } catch (const ESocketError &e) {
        throw ECliFailure(e.message());
    }
}

namespace
{
const char NetModuleHelpText[] = R"help(Usage: tvlctl netmodule ACTION [OPTIONS]

Talks to the network module of a Trevalo-3E directly on its port 30718 (UDP
and TCP), not through a multiplexer connection.

Actions:
  search [--broadcast ADDRESS] [--json]
      Broadcasts a discovery and lists each module that answers within a
      second as "IP  (MAC)". --broadcast: where the discovery goes (default
      TVL_BROADCAST_ADDRESS, else 255.255.255.255).
  assign-ip MAC IP
      Gives the module with that MAC address (00-20-4A-C9-19-08) the IP
      address by broadcast; 0.0.0.0 removes it. No answer comes back.
  show HOST [--json]
      Prints the module's IP settings and protocol.
  set HOST [--ip A] [--mask M] [--gateway G] [--port P]
           [--tcp | --udp-broadcast | --udp-to ADDRESS]
      Changes the settings given and keeps the others, then waits until the
      module answers again (a new --ip makes it restart there).
  factory-reset HOST --yes
      Restores the module's factory network settings: no IP address, UDP
      broadcasts on port 10110.

Values are checked before anything is sent; a wrong one exits with 1 and one
line on standard error.
)help";
} // namespace

// The usage text for the netmodule actions, decoded from UTF-8.
QString NetModuleHelp()
{
    return QString::fromUtf8(NetModuleHelpText);
}
