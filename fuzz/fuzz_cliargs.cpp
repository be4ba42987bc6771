// The command line as a user or a script may type it, and HOST:PORT alone.
// ParseArguments either refuses with a usage error that gives its reason, or
// returns a request that the commands can run as it stands: a command (or
// help), a connection where the command talks to a device, a network
// address that splits into a host and a port from 1 to 65535, and option
// values in their ranges. SplitAddress takes the port after the first ":"
// only when it is a decimal number from 1 to 65535, and never changes the
// host text.
// First byte: 0 to 63 HOST:PORT, otherwise arguments separated by NUL bytes.

#include "cli/cliargs.h"
#include "cli/cliio.h"
#include "common/errors.h"
#include "fuzzsupport.h"
#include "link/address.h"
#include "link/portchoices.h"
#include "nmea/sentence.h"

#include <optional>

namespace {

// A strict signed 32-bit decimal, as received numbers are read.
std::optional<int64_t> decimal(const QString &text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        ++i;
    if (i >= text.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
        if (v > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    return negative ? -v : v;
}

void checkAddress(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    std::optional<int64_t> port;
    if (colon >= 0)
        port = decimal(text.mid(colon + 1));
    const bool valid = colon < 0 || (port && *port >= 1 && *port <= 65535);
    try {
        const TNetAddress a = SplitAddress(text);
        FUZZ_CHECK(valid);
        FUZZ_CHECK(a.host == (colon < 0 ? text : text.left(colon)));
        FUZZ_CHECK(a.port == (colon < 0 ? DefaultNetPort : int(*port)));
    } catch (const EConvertError &e) {
        FUZZ_CHECK(!valid && !e.message().isEmpty());
    }
}

void checkRequest(const TCliRequest &r)
{
    using C = TCliRequest;
    if (r.help)
        return;
    FUZZ_CHECK(r.command != C::None);
    const bool offline = r.command == C::Ports || (r.command == C::Firmware && r.firmwareAction == C::Info);
    FUZZ_CHECK(offline || r.connection);
    if (r.connection) {
        const TCliConnection &c = *r.connection;
        FUZZ_CHECK(c.choice >= ccUdpAll && c.choice <= ccFirstSerial && !c.option.isEmpty());
        if (c.choice == ccFirstSerial) {
            FUZZ_CHECK(!c.serialPort.trimmed().isEmpty());
        } else {
            const TNetAddress a = SplitAddress(c.address); // must not throw
            FUZZ_CHECK(!a.host.trimmed().isEmpty() && a.port >= 1 && a.port <= 65535);
        }
    }
    FUZZ_CHECK(r.viewFilter >= -1 && r.viewFilter <= 6);
    FUZZ_CHECK(r.count >= 0);
    FUZZ_CHECK(r.seconds >= 0 && r.seconds <= 2000000);
    FUZZ_CHECK(r.waitKind >= 0 && r.waitKind <= ReplyKindCount);
    FUZZ_CHECK(r.timeoutMs >= 1);
    FUZZ_CHECK(!r.diagnostic || !r.logFile.isEmpty());
    if (r.command == C::Write)
        FUZZ_CHECK(!r.file.isEmpty());
    if (r.command == C::Send) {
        FUZZ_CHECK(!r.texts.isEmpty());
        for (const QString &t : r.texts)
            FUZZ_CHECK(!t.isEmpty());
    }
    if (r.command == C::Firmware) {
        FUZZ_CHECK(r.firmwareAction != C::NoAction);
        FUZZ_CHECK(r.firmwareAction != C::Info || !r.file.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Arguments arrive in the locale's encoding; UTF-8 here, with whatever
    // bytes a script may pass.
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] < 64) {
        checkAddress(QString::fromUtf8(rest));
        return 0;
    }
    QStringList arguments;
    for (const QByteArray &a : rest.split('\0'))
        arguments << QString::fromUtf8(a);
    try {
        checkRequest(ParseArguments(arguments));
    } catch (const ECliUsage &e) {
        FUZZ_CHECK(!e.message().isEmpty());
    }
    return 0;
}
