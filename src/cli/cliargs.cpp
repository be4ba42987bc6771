/*
 * Turns the tool's arguments into one TCliRequest, or throws ECliUsage with the reason for the
 * first mistake it finds. ParseArguments walks the arguments with a Cursor. The first plain word
 * picks the command from Commands, and later plain words go to that command's argument handler.
 * Connection options are taken anywhere, and every other option goes to takesOption for the chosen
 * command. Once the arguments run out, checkRequest rejects the combinations that single arguments
 * can't reveal, such as a missing action or connection. A leading "netmodule" is handed whole to
 * ParseNetModuleArguments.
 */
#include "cli/cliargs.h"
#include "cli/cliio.h"
#include "common/convert.h"
#include "common/errors.h"
#include "link/address.h"
#include "link/portchoices.h"
#include "network/wifisettings.h"
#include "nmea/sentence.h"

#include <cmath>

namespace {

struct CommandEntry {
    const char *name;
    TCliRequest::Command command;
};

// ParseArguments looks entries up by name and CommandName looks them up by command. NetModule has
// no entry because ParseArguments takes it before any lookup and CommandName names it itself.
constexpr CommandEntry Commands[] = {
    {"ports", TCliRequest::Ports},       {"monitor", TCliRequest::Monitor},
    {"identify", TCliRequest::Identify}, {"read", TCliRequest::Read},
    {"write", TCliRequest::Write},       {"send", TCliRequest::Send},
    {"firmware", TCliRequest::Firmware}, {"wifi", TCliRequest::WiFi}, {"n2k", TCliRequest::N2K},
    {"routes", TCliRequest::Routes},     {"modbus", TCliRequest::Modbus},
    {"mobs", TCliRequest::Mobs},
};

struct ConnectionOption {
    const char *name;
    int choice;
};

// Names must match exactly, so "--udp" never takes "--udp-all". The serial option uses
// ccFirstSerial and carries the port name in serialPort instead of address.
constexpr ConnectionOption ConnectionOptions[] = {
    {"--udp-all", ccUdpAll}, {"--udp", ccUdp}, {"--tcp", ccTcp}, {"--serial", ccFirstSerial}};

// The view filter box's values by their command-line names.
struct FilterEntry {
    const char *name;
    int value;
};

// filterValue matches these names case-insensitively, so "ALL" and "Conv" work. -1 stands for all
// sentences, and the rest are the box's positions.
constexpr FilterEntry Filters[] = {{"all", -1}, {"mux", 0}, {"1", 1},    {"2", 2},
                                   {"3", 3},    {"4", 4},   {"conv", 5}, {"n2k", 6}};

// Every check ends here. The throw leaves ParseArguments at once, so only the first mistake found
// is ever reported.
[[noreturn]] void usage(const QString &text)
{
    throw ECliUsage(text);
}

// Walks the arguments; an option's value is either "--name=value" or the
// next argument.
class Cursor
{
public:
    explicit Cursor(const QStringList &arguments) : m_arguments(arguments) {}

    bool atEnd() const { return m_next >= m_arguments.size(); }
    QString take() { return m_arguments.at(m_next++); }

    // An inline value is returned even when empty, so "--log=" gives an empty string for the
    // caller to refuse. Without one, the next argument is consumed whatever it looks like, so
    // "--log --tag" takes "--tag" as the file name.
    QString value(const QString &name, const std::optional<QString> &inlineValue)
    {
        if (inlineValue)
            return *inlineValue;
        if (atEnd())
            usage(QStringLiteral("%1 needs a value").arg(name));
        return take();
    }

private:
    // Only a reference is held, so the Cursor must not outlive the list it was given.
    const QStringList &m_arguments;
    qsizetype m_next = 0;
};

// toInt fails on empty or non-numeric text and on values outside int, so "", "abc" and
// "99999999999" are refused. "0" and "-3" parse but are refused by the range check.
int positiveInteger(const QString &name, const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1)
        usage(QStringLiteral("%1 needs a whole number above 0, not '%2'").arg(name, text));
    return value;
}

double positiveNumber(const QString &name, const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A timer counts milliseconds in an int: about 24 days.
    constexpr double MaxSeconds = 2000000;
    // isfinite keeps out "inf" and "nan". With MaxSeconds, 2000000 s becomes 2e9 ms once
    // multiplied by 1000, which stays under the int limit of 2147483647.
    if (!ok || !std::isfinite(value) || value <= 0 || value > MaxSeconds)
        usage(QStringLiteral("%1 needs a number of seconds above 0 and at most %2, not '%3'")
                  .arg(name).arg(MaxSeconds, 0, 'f', 0).arg(text));
    return value;
}

// The loop falls through only when nothing matches, and usage never returns, so no value is needed
// after it.
int filterValue(const QString &text)
{
    for (const FilterEntry &f : Filters) {
        if (text.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.value;
    }
    usage(QStringLiteral("--filter takes all, mux, 1, 2, 3, 4, conv or n2k, not '%1'").arg(text));
}

ReplyKind replyKind(const QString &text)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    // A number picks a reply kind by position, from 1 to ReplyKindCount. Any other text is taken
    // as an address: " abc" is trimmed and upper-cased, and "$" is added once, giving "$ABC" just
    // as "$abc" would. ReplyKindOf must then know it.
    if (isNumber) {
        if (number < 1 || number > ReplyKindCount)
            usage(QStringLiteral("--wait: reply kind %1 does not exist (1 to %2)").arg(number).arg(ReplyKindCount));
        return ReplyKind(number);
    }
    QByteArray address = text.trimmed().toUpper().toLatin1();
    if (!address.startsWith('$'))
        address.prepend('$');
    const ReplyKind kind = ReplyKindOf(address);
    if (kind == rkNone)
        usage(QStringLiteral("--wait: '%1' is not a reply of the multiplexer").arg(text));
    return kind;
}

TCliConnection connection(const ConnectionOption &option, const QString &value)
{
    TCliConnection c;
    c.choice = option.choice;
    c.option = QLatin1String(option.name);
    // A blank value fails before either path, and the message says "port" or "host" according to
    // the choice.
    if (value.trimmed().isEmpty())
        usage(QStringLiteral("%1 needs a %2").arg(c.option, c.choice == ccFirstSerial ? "port" : "host"));
    if (c.choice == ccFirstSerial) {
        c.serialPort = value;
        return c;
    }
    // SplitAddress's conversion errors become usage errors with the option's name in front. A
    // value such as ":5000" splits but has no host, so it is refused. The original text, not the
    // split, is stored in address.
    try {
        const TNetAddress split = SplitAddress(value);
        if (split.host.trimmed().isEmpty())
            usage(QStringLiteral("%1 needs a host before the port").arg(c.option));
    } catch (const EConvertError &e) {
        usage(QStringLiteral("%1: %2").arg(c.option, e.message()));
    }
    c.address = value;
    return c;
}

// Empty texts are values too: the WiFi checks have a message for them.
bool takesWiFiOption(TCliRequest &r, const QString &name, const std::optional<QString> &inlineValue,
                     Cursor &cursor)
{
    // Returns false for an option it doesn't know, so ParseArguments reports it against the
    // command. --json and --yes are flags and refuse "=value".
    auto is = [&](const char *option) { return name == QLatin1String(option); };
    if (is("--json")) {
        if (inlineValue)
            usage(QStringLiteral("%1 takes no value").arg(name));
        r.json = true;
    } else if (is("--yes") || is("-y")) {
        if (inlineValue)
            usage(QStringLiteral("%1 takes no value").arg(name));
        r.yes = true;
    } else if (is("--ssid")) {
        r.ssid = cursor.value(name, inlineValue);
    } else if (is("--passphrase")) {
        r.passPhrase = cursor.value(name, inlineValue);
    } else if (is("--channel")) {
        const QString text = cursor.value(name, inlineValue);
        bool ok = false;
        const uint channel = text.toUInt(&ok);
        // toUInt refuses a minus sign, so "-1" fails just like "0" or any channel past
        // WiFiChannelCount.
        if (!ok || channel < 1 || channel > WiFiChannelCount)
            usage(QStringLiteral("--channel takes 1 to %1, not '%2'").arg(WiFiChannelCount).arg(text));
        r.channel = channel;
    } else {
        return false;
    }
    return true;
}

bool takesWiFiArgument(TCliRequest &r, const QString &argument)
{
    using C = TCliRequest;
    // Only the first plain word is an action. Once an action is set, false makes ParseArguments
    // report any further word as unexpected, while an unknown first word fails here.
    if (r.wifiAction != C::NoWiFiAction)
        return false;
    if (argument == QLatin1String("show"))
        r.wifiAction = C::WiFiShow;
    else if (argument == QLatin1String("set"))
        r.wifiAction = C::WiFiSet;
    else if (argument == QLatin1String("factory"))
        r.wifiAction = C::WiFiFactory;
    else
        usage(QStringLiteral("wifi: unknown action '%1' (show, set or factory)").arg(argument));
    return true;
}

// Runs after all arguments, so options are checked against the action whatever their order. "wifi
// --json show" passes, but "wifi --json set --ssid x" is refused.
void checkWiFiRequest(const TCliRequest &r)
{
    using C = TCliRequest;
    if (r.wifiAction == C::NoWiFiAction)
        usage(QStringLiteral("wifi needs show, set or factory"));
    if (r.json && r.wifiAction != C::WiFiShow)
        usage(QStringLiteral("--json goes with wifi show"));
    if (r.yes && r.wifiAction != C::WiFiFactory)
        usage(QStringLiteral("--yes goes with wifi factory"));
    // A given value counts even when empty, since only each optional's presence is tested. channel
    // is never 0 here because takesWiFiOption refuses it.
    const bool values = r.ssid || r.passPhrase || r.channel;
    if (values && r.wifiAction != C::WiFiSet)
        usage(QStringLiteral("--ssid, --passphrase and --channel go with wifi set"));
    if (r.wifiAction == C::WiFiSet && !values)
        usage(QStringLiteral("wifi set needs --ssid, --passphrase or --channel"));
    if (r.wifiAction == C::WiFiFactory && !r.yes)
        usage(QStringLiteral("wifi factory needs --yes: it gives the WiFi interface its factory name and "
                             "pass phrase"));
    // As in the desktop program: the WiFi settings are changed over the
    // serial port, never over the WiFi link they would cut.
    if (r.connection && r.connection->choice != ccFirstSerial)
        usage(QStringLiteral("wifi works over the serial port only: --serial PORT"));
}

// Each command accepts only its own options, and false tells ParseArguments that the command has
// no such option. value() refuses an empty value, while the three N2K set options call
// cursor.value directly so an empty text is kept as given.
bool takesOption(TCliRequest &r, const QString &name, const std::optional<QString> &inlineValue,
                 Cursor &cursor)
{
    using C = TCliRequest;
    auto is = [&](const char *option) { return name == QLatin1String(option); };
    auto value = [&] {
        const QString v = cursor.value(name, inlineValue);
        if (v.isEmpty())
            usage(QStringLiteral("%1 needs a value").arg(name));
        return v;
    };
    // A flag takes no value of its own. "--json=1" is refused instead of being read as true, and
    // the next argument is never consumed.
    auto flag = [&](bool &target) {
        if (inlineValue)
            usage(QStringLiteral("%1 takes no value").arg(name));
        target = true;
    };
    // Ports, NetModule and None have no options here and land in default. None cannot arrive,
    // because ParseArguments refuses command options before a command is given.
    switch (r.command) {
    case C::Monitor:
        if (is("--filter"))
            r.viewFilter = filterValue(value());
        else if (is("--tag"))
            flag(r.tag);
        else if (is("--count"))
            r.count = positiveInteger(name, value());
        else if (is("--seconds"))
            r.seconds = positiveNumber(name, value());
        else if (is("--log"))
            r.logFile = value();
        else if (is("--diagnostic"))
            flag(r.diagnostic);
        else if (is("--reconnect"))
            flag(r.reconnect);
        else
            return false;
        return true;
    case C::Identify:
        if (!is("--json"))
            return false;
        flag(r.json);
        return true;
    case C::Read:
        if (is("-o") || is("--output"))
            r.file = value();
        else if (is("--timeout"))
            r.readTimeout = positiveNumber(name, value());
        else if (is("--keep-going"))
            flag(r.keepGoing);
        else
            return false;
        return true;
    case C::Write:
        if (!is("--partial"))
            return false;
        flag(r.partial);
        return true;
    case C::Firmware:
        if (!is("--yes") && !is("-y"))
            return false;
        flag(r.yes);
        return true;
    case C::WiFi:
        return takesWiFiOption(r, name, inlineValue, cursor);
    case C::N2K:
        if (is("--json"))
            flag(r.json);
        else if (is("--timeout"))
            r.scanTimeoutMs = positiveInteger(name, value());
        else if (is("--address"))
            r.n2kAddress = cursor.value(name, inlineValue);
        else if (is("--device-instance"))
            r.n2kDeviceInstance = cursor.value(name, inlineValue);
        else if (is("--system-instance"))
            r.n2kSystemInstance = cursor.value(name, inlineValue);
        else
            return false;
        return true;
    // The three table commands share options. Which of them fit show or capture is decided later
    // in checkTableRequest.
    case C::Routes:
    case C::Modbus:
    case C::Mobs:
        if (is("--json"))
            flag(r.json);
        else if (is("--seconds"))
            r.seconds = positiveNumber(name, value());
        else if (is("-o") || is("--output"))
            r.file = value();
        else
            return false;
        return true;
    // ParseArguments records "--timeout" in timeoutGiven so that checkRequest can demand --wait
    // with it. timeoutMs alone cannot tell a given 1000 from the default.
    case C::Send:
        if (is("--wait"))
            r.waitKind = replyKind(value());
        else if (is("--timeout"))
            r.timeoutMs = positiveInteger(name, value());
        else
            return false;
        return true;
    default:
        return false;
    }
}

void checkFirmwareRequest(const TCliRequest &r)
{
    // update may go without a FILE but info may not. --yes is refused only with info, so it stays
    // valid with update.
    if (r.firmwareAction == TCliRequest::NoAction)
        usage(QStringLiteral("firmware needs update or info"));
    if (r.firmwareAction == TCliRequest::Info && r.file.isEmpty())
        usage(QStringLiteral("firmware info needs the firmware FILE"));
    if (r.firmwareAction == TCliRequest::Info && r.yes)
        usage(QStringLiteral("--yes goes with firmware update"));
}

// "firmware update [FILE]", "firmware info FILE".
bool takesFirmwareArgument(TCliRequest &r, const QString &argument)
{
    // The first plain word must be the action and the second, if not empty, is the FILE. A third
    // word, or an empty one, returns false and ends as "unexpected argument".
    if (r.firmwareAction == TCliRequest::NoAction) {
        if (argument == QLatin1String("update"))
            r.firmwareAction = TCliRequest::Update;
        else if (argument == QLatin1String("info"))
            r.firmwareAction = TCliRequest::Info;
        else
            usage(QStringLiteral("firmware: unknown action '%1' (update or info)").arg(argument));
        return true;
    }
    if (!r.file.isEmpty() || argument.isEmpty())
        return false;
    r.file = argument;
    return true;
}

// "n2k list", "n2k set NAME".
bool takesN2KArgument(TCliRequest &r, const QString &argument)
{
    if (r.n2kAction == TCliRequest::NoN2KAction) {
        if (argument == QLatin1String("list"))
            r.n2kAction = TCliRequest::N2KList;
        else if (argument == QLatin1String("set"))
            r.n2kAction = TCliRequest::N2KSet;
        else
            usage(QStringLiteral("n2k: unknown action '%1' (list or set)").arg(argument));
        return true;
    }
    // Only set takes a NAME, and only one. A zero n2kName means none has been taken yet, which is
    // why zero is refused as a NAME below.
    if (r.n2kAction != TCliRequest::N2KSet || r.n2kName != 0)
        return false;
    uint64_t name = 0;
    // The length is checked on the text, so leading zeros count. The seventeen digits
    // "00000000000000001" fail even though their value is 1.
    if (argument.size() > 16 || !tryHexToUInt64(argument.toLatin1(), name) || name == 0)
        usage(QStringLiteral("n2k set: '%1' is no NAME (up to 16 hexadecimal digits)").arg(argument));
    r.n2kName = name;
    return true;
}

void checkN2KRequest(const TCliRequest &r)
{
    // Like the WiFi check, this runs after all arguments, so options given before the action are
    // still checked against it.
    if (r.n2kAction == TCliRequest::NoN2KAction)
        usage(QStringLiteral("n2k needs list or set"));
    const bool values = r.n2kAddress || r.n2kDeviceInstance || r.n2kSystemInstance;
    if (r.n2kAction == TCliRequest::N2KList && values)
        usage(QStringLiteral("--address, --device-instance and --system-instance go with n2k set"));
    if (r.n2kAction == TCliRequest::N2KSet && r.json)
        usage(QStringLiteral("--json goes with n2k list"));
    if (r.n2kAction == TCliRequest::N2KSet && r.n2kName == 0)
        usage(QStringLiteral("n2k set needs the device's NAME"));
    if (r.n2kAction == TCliRequest::N2KSet && !values)
        usage(QStringLiteral("n2k set needs --address, --device-instance or --system-instance"));
}

bool isTableCommand(TCliRequest::Command c)
{
    return c == TCliRequest::Routes || c == TCliRequest::Modbus || c == TCliRequest::Mobs;
}

// "show" for the three tables, "capture" for the routing table.
void takeTableAction(TCliRequest &r, const QString &argument)
{
    // A second action word is unexpected. capture exists only for routes, so "modbus capture" gets
    // the message that lists show alone.
    if (r.tableAction != TCliRequest::NoTableAction)
        usage(QStringLiteral("unexpected argument '%1'").arg(argument));
    if (argument == QLatin1String("show"))
        r.tableAction = TCliRequest::Show;
    else if (argument == QLatin1String("capture") && r.command == TCliRequest::Routes)
        r.tableAction = TCliRequest::Capture;
    else if (r.command == TCliRequest::Routes)
        usage(QStringLiteral("routes: unknown action '%1' (show or capture)").arg(argument));
    else
        usage(QStringLiteral("%1: unknown action '%2' (show)").arg(CommandName(r.command), argument));
}

void checkTableRequest(const TCliRequest &r)
{
    const QString name = CommandName(r.command);
    if (r.tableAction == TCliRequest::NoTableAction)
        usage(r.command == TCliRequest::Routes ? QStringLiteral("routes needs show or capture")
                                               : QStringLiteral("%1 needs show").arg(name));
    // Seconds above 0 or a non-empty file can only come from --seconds or -o, because the defaults
    // are 0 and empty. show refuses both.
    if (r.tableAction == TCliRequest::Show && (r.seconds > 0 || !r.file.isEmpty()))
        usage(QStringLiteral("%1 show takes only --json").arg(name));
    if (r.tableAction == TCliRequest::Capture) {
        if (r.json)
            usage(QStringLiteral("--json goes with show"));
        if (r.seconds <= 0)
            usage(QStringLiteral("routes capture needs --seconds S"));
    }
}

void checkRequest(TCliRequest &r, bool timeoutGiven)
{
    using C = TCliRequest;
    // Help skips every check, so "monitor --help" needs no connection and no other arguments.
    if (r.help)
        return;
    if (r.command == C::None)
        usage(QStringLiteral("no command given"));
    if (r.command == C::Firmware)
        checkFirmwareRequest(r);
    if (r.command == C::WiFi)
        checkWiFiRequest(r);
    if (r.command == C::N2K)
        checkN2KRequest(r);
    if (isTableCommand(r.command))
        checkTableRequest(r);
    // firmware info reads a file only; a connection given with it is not used.
    const bool offline = r.command == C::Ports || (r.command == C::Firmware && r.firmwareAction == C::Info);
    // firmware info is offline, so only update can lack a connection, and the message names it.
    const QString name = r.command == C::Firmware ? QStringLiteral("firmware update") : CommandName(r.command);
    if (!offline && !r.connection)
        usage(QStringLiteral("%1 needs a connection: --tcp, --udp, --udp-all or --serial").arg(name));
    // Of the commands that need a connection, monitor and send are left out of talks, so they are
    // the only ones that may use --udp-all. wifi has already been held to serial.
    const bool talks = r.command == C::Identify || r.command == C::Read || r.command == C::Write ||
                       r.command == C::N2K || isTableCommand(r.command) ||
                       (r.command == C::Firmware && !offline);
    if (r.connection && r.connection->choice == ccUdpAll && talks)
        usage(QStringLiteral("--udp-all only monitors; %1 needs --udp, --tcp or --serial").arg(name));
    if (r.diagnostic && r.logFile.isEmpty())
        usage(QStringLiteral("--diagnostic needs --log FILE"));
    // Only an explicit --timeout is refused without --wait. The default timeoutMs alone passes.
    if (r.command == C::Send && timeoutGiven && r.waitKind == rkNone)
        usage(QStringLiteral("--timeout needs --wait"));
    if (r.command == C::Write && r.file.isEmpty())
        usage(QStringLiteral("write needs the configuration FILE"));
    if (r.command == C::Send && r.texts.isEmpty())
        usage(QStringLiteral("send needs at least one TEXT"));
}

} // namespace

// The reverse of the lookup in ParseArguments. NetModule is named here, and None has no entry, so
// it gives an empty string.
QString CommandName(TCliRequest::Command command)
{
    if (command == TCliRequest::NetModule)
        return QStringLiteral("netmodule");
    for (const CommandEntry &c : Commands) {
        if (c.command == command)
            return QLatin1String(c.name);
    }
    return {};
}

TCliRequest ParseArguments(const QStringList &arguments)
{
    TCliRequest r;
    // The network module has no multiplexer connection, and options of its own.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("netmodule")) {
        ParseNetModuleArguments(arguments.mid(1), r);
        return r;
    }
    Cursor cursor(arguments);
    bool optionsEnded = false;
    bool timeoutGiven = false;
    while (!cursor.atEnd()) {
        const QString argument = cursor.take();
        // A lone "-" is not an option, so it can be a write FILE meaning standard output. Every
        // word after "--" is plain, so a send TEXT may begin with a dash.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
        if (!isOption) {
            if (r.command == TCliRequest::None) {
                for (const CommandEntry &c : Commands) {
                    if (argument == QLatin1String(c.name))
                        r.command = c.command;
                }
                if (r.command == TCliRequest::None)
                    usage(QStringLiteral("unknown command '%1'").arg(argument));
            } else if (r.command == TCliRequest::Send) {
                if (argument.isEmpty())
                    usage(QStringLiteral("send: an empty TEXT sends nothing"));
                r.texts << argument;
            } else if (r.command == TCliRequest::Write && r.file.isEmpty() && !argument.isEmpty()) {
                r.file = argument;
            } else if (r.command == TCliRequest::Firmware && takesFirmwareArgument(r, argument)) {
            } else if (r.command == TCliRequest::WiFi && takesWiFiArgument(r, argument)) {
            } else if (r.command == TCliRequest::N2K && takesN2KArgument(r, argument)) {
            } else if (isTableCommand(r.command)) {
                takeTableAction(r, argument);
            } else {
                usage(QStringLiteral("unexpected argument '%1'").arg(argument));
            }
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        std::optional<QString> inlineValue;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only long options split at the first "=". "--log=a=b" gives the name "--log" and the
        // value "a=b", while "-o=x" stays whole and is reported as unknown.
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            name = argument.left(equals);
            inlineValue = argument.mid(equals + 1);
        }
        // Help is taken anywhere, before or after the command, and any "=value" on it is ignored.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            r.help = true;
            continue;
        }
        bool handled = false;
        // Connection options are taken before or after the command. The loop does not stop at a
        // match, but the names differ, so at most one matches.
        for (const ConnectionOption &option : ConnectionOptions) {
            if (name != QLatin1String(option.name))
                continue;
            if (r.connection)
                usage(QStringLiteral("one connection only: %1 and %2 given").arg(r.connection->option, name));
            r.connection = connection(option, cursor.value(name, inlineValue));
            handled = true;
        }
        if (handled)
            continue;
        // Any other option before the command fails, since its meaning depends on the command.
        if (r.command == TCliRequest::None)
            usage(QStringLiteral("unknown option '%1' (command options follow the command)").arg(name));
        if (!takesOption(r, name, inlineValue, cursor))
            usage(QStringLiteral("%1 has no option '%2'").arg(CommandName(r.command), name));
        timeoutGiven = timeoutGiven || name == QLatin1String("--timeout");
    }
    // Checks that need the whole request run only here, after the last argument.
    checkRequest(r, timeoutGiven);
    return r;
}
