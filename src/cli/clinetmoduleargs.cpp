/*
 * Turns the words after "netmodule" into the request in two passes. The first finds the action,
 * the first word not starting with '-', so that the second pass can check each option against it.
 * The second pass takes options, with "=value" or the following word as value, and collects every
 * other word as positional. Last, the positional count is checked against the action and copied
 * into host, or into MAC and IP. Every mistake throws ECliUsage, which means exit status 2.
 */
#include "cli/cliargs.h"
#include "cli/cliio.h"
#include "cli/clinetmodule.h"

#include <algorithm>

namespace
{

using N = TCliNetModule;

// Marked noreturn so the value lambda below can fall through to its return after a failed check.
[[noreturn]] void usage(const QString &text)
{
    throw ECliUsage(text);
}

struct ActionName {
    const char *name;
    N::Action action;
};
// Kept in the order of Action from Search on, so Actions[n.action - 1] gives an action's name.
constexpr ActionName Actions[] = {{"search", N::Search},
                                  {"assign-ip", N::AssignIp},
                                  {"show", N::Show},
                                  {"set", N::Set},
                                  {"factory-reset", N::FactoryReset}};

void setProtocol(N &n, N::Protocol protocol, const QString &name)
{
    // A second protocol option fails, even the same one repeated: "--tcp --tcp" is refused because
    // protocol is no longer Keep.
    if (n.protocol != N::Keep)
        usage(QStringLiteral("netmodule set: one of --tcp, --udp-broadcast and --udp-to only (%1)")
                  .arg(name));
    n.protocol = protocol;
}

} // namespace

void ParseNetModuleArguments(const QStringList &arguments, TCliRequest &r)
{
    r.command = TCliRequest::NetModule;
    N &n = r.netModule;
    // The action decides which options there are.
    for (const QString &argument : arguments) {
        // Options are skipped here, so only the first plain word is taken for the action.
        if (argument.startsWith(QLatin1Char('-'))) continue;
        for (const ActionName &a : Actions) {
            if (argument == QLatin1String(a.name)) n.action = a.action;
        }
        // Only a word that matched no action's name fails; the break stops the loop after that
        // first word.
        if (n.action == N::NoAction)
            usage(QStringLiteral("netmodule: unknown action '%1'").arg(argument));
        break;
    }
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        // Only "--" words and "-h" are options; a single-dash word such as "-x" is collected as
        // positional.
        if (!argument.startsWith(QLatin1String("--")) && argument != QLatin1String("-h")) {
            positional << argument;
            continue;
        }
        QString name = argument;
        std::optional<QString> inlineValue;
        // "--port=80" splits into name "--port" and value "80"; "--port=" gives an empty value.
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); equals > 0) {
            name = argument.left(equals);
            inlineValue = argument.mid(equals + 1);
        }
        // Without an inline value, the next word is consumed through ++i so the loop does not see
        // it again; a missing word fails.
        const auto value = [&] {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= arguments.size()) usage(QStringLiteral("%1 needs a value").arg(name));
            return arguments.at(++i);
        };
        // A flag written with "=" fails, for example "--yes=1".
        const auto flag = [&](bool &target) {
            if (inlineValue) usage(QStringLiteral("%1 takes no value").arg(name));
            target = true;
        };
        // An option counts only for the actions listed with it, so "set --json" reaches the last
        // branch: "netmodule set has no option '--json'".
        const auto is = [&](const char *option, std::initializer_list<N::Action> actions) {
            return name == QLatin1String(option) &&
                   std::find(actions.begin(), actions.end(), n.action) != actions.end();
        };
        if (name == QLatin1String("--help") || name == QLatin1String("-h"))
            r.help = true;
        else if (is("--json", {N::Search, N::Show}))
            flag(n.json);
        else if (is("--broadcast", {N::Search}))
            n.broadcast = value();
        else if (is("--yes", {N::FactoryReset}))
            flag(n.yes);
        else if (is("--ip", {N::Set}))
            n.setIp = value();
        else if (is("--mask", {N::Set}))
            n.mask = value();
        else if (is("--gateway", {N::Set}))
            n.gateway = value();
        else if (is("--port", {N::Set}))
            n.port = value();
        else if (is("--tcp", {N::Set}))
            setProtocol(n, N::Tcp, name);
        else if (is("--udp-broadcast", {N::Set}))
            setProtocol(n, N::UdpBroadcast, name);
        else if (is("--udp-to", {N::Set})) {
            // The protocol is checked before the value is taken, so a repeated protocol fails even
            // when the address is missing.
            setProtocol(n, N::UdpTo, name);
            n.udpTo = value();
        } else
            usage(n.action == N::NoAction
                      ? QStringLiteral(
                            "netmodule needs search, assign-ip, show, set or factory-reset")
                      : QStringLiteral("netmodule %1 has no option '%2'")
                            .arg(QLatin1String(Actions[n.action - 1].name), name));
    }
    // Help without an action shows the general help and skips every check below.
    if (r.help && positional.isEmpty()) return;
    if (positional.isEmpty())
        usage(QStringLiteral("netmodule needs search, assign-ip, show, set or factory-reset"));
    // The first positional is the action word that the first pass matched; its text is used in the
    // messages below.
    const QString action = positional.takeFirst();
    if (r.help) return;
    // Search takes no operand, assign-ip takes two and the others take one. "show" alone gives
    // "netmodule show needs HOST"; "show a b" gives "unexpected argument 'b'".
    const qsizetype wanted = n.action == N::Search ? 0 : n.action == N::AssignIp ? 2 : 1;
    if (positional.size() != wanted) {
        const char *what = n.action == N::AssignIp ? "MAC and IP" : "HOST";
        usage(positional.size() < wanted
                  ? QStringLiteral("netmodule %1 needs %2").arg(action, QLatin1String(what))
                  : QStringLiteral("unexpected argument '%1'").arg(positional.last()));
    }
    if (n.action == N::AssignIp) {
        n.mac = positional.at(0);
        n.ip = positional.at(1);
    } else if (wanted == 1) {
        n.host = positional.at(0);
        // A host of spaces only is refused like a missing one.
        if (n.host.trimmed().isEmpty())
            usage(QStringLiteral("netmodule %1 needs a HOST").arg(action));
    }
    // Checked last, so errors about operands are reported before the missing confirmation.
    if (n.action == N::FactoryReset && !n.yes)
        usage(QStringLiteral(
            "netmodule factory-reset restores the factory network settings: confirm with --yes"));
}
