/*
 * Turns the simulator's command line into a TSimOptions holding device settings, link endpoints
 * and injected faults. Parser defines every option in one place, so SimHelpText and
 * ParseSimOptions describe the same set. ParseSimOptions reads the options in a fixed order and
 * stops at the first invalid value, with an error naming that option. Numbers go through toInt and
 * toNumber, which refuse negative values, and host and port pairs go through ParseSimEndpoint.
 */
#include "sim/simoptions.h"

#include <QCommandLineParser>

namespace {

constexpr quint16 DefaultNetModulePort = 30718;

struct Parser {
    QCommandLineParser p;
    Parser()
    {
        p.setApplicationDescription(QStringLiteral(
            "A simulated Trevalo-3 multiplexer for trying and testing TVL-Config3.\n"
            "It answers the host protocol, sends NMEA 0183 traffic, runs an NMEA 2000 bus,\n"
            "a bootloader and, for the Ethernet model, the network module. It listens on\n"
            "loopback addresses unless told otherwise. At least one of --tcp, --udp, --pty."));
        p.addHelpOption();
        add({"tcp"}, "Serve one TCP client at a time on [HOST:]PORT (host 127.0.0.1; port 0 picks a free one).", "[host:]port");
        add({"udp"}, "Send datagrams to the tool's listener at HOST:PORT and take commands on the device's own address.", "host:port");
        add({"udp-local"}, "The device's own UDP address, HOST[:PORT] (default 127.0.0.2 and the tool's port).", "host[:port]");
        add({"pty"}, "Create a pseudo-terminal; its path is printed. Open it as the serial port.");
        add({"baud"}, "Pace the output like a serial line of BITS bit/s (BITS/10 bytes a second); 0 = unpaced.", "bits", "0");
        add({"model"}, "usb, usb-n2k, 3e or 3wi (capability words A001, A011, A002, A013; default usb-n2k).", "model", "usb-n2k");
        add({"firmware"}, "Firmware version reported (default 3.10.1).", "version", "3.10.1");
        add({"updated-firmware"}, "Version that runs after a successful firmware update (default 3.10.1, the embedded image's).", "version", "3.10.1");
        add({"name"}, "Device name reported (default: the model's).", "text");
        add({"serial"}, "Serial number reported (default 10234).", "text", "10234");
        add({"capability"}, "Capability field reported instead of the model's word (any text).", "text");
        add({"version-fields"}, "Send only the first N fields of the version reply, 0 to 4 (default 4; 3 leaves out the capability word).", "n", "4");
        add({"mux-type"}, "Multiplexer type the bootloader announces, hexadecimal (default 03).", "hex", "03");
        add({"unique-id"}, "Factory unique ID used in TAG block sources (at most 12 characters; default TVL3SIM).", "text", "TVL3SIM");
        add({"tag"}, "Start with the TAG block option on.");
        add({"stng"}, "Put a SeaTalk-STNG converter on the NMEA 2000 bus.");
        add({"no-bus"}, "No devices on the NMEA 2000 bus.");
        add({"traffic"}, "Send generated NMEA 0183 traffic at RATE sentences a second; 0 = as fast as the link takes it.", "rate");
        add({"replay"}, "Send the sentences of a recorded capture file (lines not starting with $, ! or \\ are skipped).", "file");
        add({"loop"}, "Start the capture again at its end.");
        add({"replay-rate"}, "Replay LINES a second (default 10); 0 = as fast as the link takes them.", "lines", "10");
        add({"seed"}, "Seed of the traffic generator (default 1).", "n", "1");
        add({"netmodule"}, "Network module (Ethernet model) on UDP and TCP [HOST:]PORT (default 127.0.0.1:30718).", "[host:]port");
        add({"no-netmodule"}, "No network module, also for the Ethernet model.");
        add({"no-answers"}, "Fault: log commands but never answer.");
        add({"ack-delay"}, "Fault: send every answer MS milliseconds late.", "ms");
        add({"drop-after"}, "Fault: drop the connection after N received sentences.", "n");
        add({"bad-capability"}, "Fault: capability word without its signature.");
        add({"old-firmware"}, "Fault: report firmware " + QString::fromLatin1(SimOldFirmwareVersion) + " until an update.");
        add({"no-bootloader"}, "Fault: $PKLVRESET does not start the bootloader.");
        add({"boot-error"}, "Fault: answer bootloader command CODE with the response bytes HEX, for command 3 optionally only at PAGE.", "code:hex[@page]");
        add({"crc-mismatch"}, "Fault: the bootloader reports a wrong CRC.");
        add({"crc-mismatch-starts"}, "Fault: the bootloader reports a wrong CRC and starts the new firmware all the same.");
        add({"in-bootloader"}, "Start in the bootloader, as a failed programming leaves the device.");
        add({"timeout-page"}, "Fault: the bootloader never answers the programming of page P.", "p");
        add({"verbose"}, "Log every received sentence and the device's decisions.");
    }
    // An empty value name makes the option a flag; def becomes the option's value when it is not
    // given.
    void add(const QStringList &names, const QString &help, const QString &value = {}, const QString &def = {})
    {
        QCommandLineOption o(names, help, value, def);
        p.addOption(o);
    }
};

bool toNumber(const QString &text, double &out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    // Text that is not a number is refused, and so are negative values and NaN (the comparison
    // fails); out is written in every case.
    return ok && out >= 0;
}

bool toInt(const QString &text, int &out, int base = 10)
{
    bool ok = false;
    // base 16 serves --mux-type, where "03" gives 3 and "ff" gives 255.
    out = text.toInt(&ok, base);
    return ok && out >= 0;
}

// Reads "code:hex[@page]"; for example, "3:0102@7" gives command 3, response bytes 01 02 and page
// 7.
bool parseBootError(const QString &text, TSimFaults &f)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A missing colon, or one at the very start (an empty code), is refused.
    if (colon <= 0)
        return false;
    QString bytes = text.mid(colon + 1);
    const qsizetype at = bytes.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        if (!toInt(bytes.mid(at + 1), f.bootErrorPage))
            return false;
        bytes.truncate(at);
    }
    const QByteArray data = QByteArray::fromHex(bytes.toLatin1());
    // fromHex skips characters it cannot read, so comparing twice the byte count with the text
    // length refuses odd-length or non-hex responses; an empty response is refused too.
    if (!toInt(text.left(colon), f.bootErrorCommand) || data.isEmpty() || data.size() * 2 != bytes.size())
        return false;
    f.bootErrorResponse = data;
    return true;
}

} // namespace

bool ParseSimEndpoint(const QString &text, const QHostAddress &defaultHost, bool portRequired, TSimEndpoint &out)
{
    // Text of digits alone is a port for the default host. Otherwise the last colon splits host
    // from port, and text with no colon is a host alone.
    bool allDigits = !text.isEmpty();
    for (QChar c : text)
        allDigits = allDigits && c.isDigit();
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString host, port;
    if (allDigits) {
        port = text;
    } else if (colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
    } else {
        host = text; // a host alone
    }
    // A null default host, which --udp passes, makes a host required: "5000" fails there.
    out.host = host.isEmpty() ? defaultHost : QHostAddress(host);
    if (out.host.isNull())
        return false;
    if (port.isEmpty())
        return !portRequired && colon < 0;
    int n = 0;
    // Ports 0..65535 are accepted here; callers decide whether 0 is allowed.
    if (!toInt(port, n) || n > 65535)
        return false;
    out.port = quint16(n);
    return true;
}

QString SimHelpText()
{
    // A fresh Parser gives the same option set that ParseSimOptions parses.
    return Parser().p.helpText();
}

bool ParseSimOptions(const QStringList &arguments, TSimOptions &o, QString &error)
{
    Parser parser;
    QCommandLineParser &p = parser.p;
    if (!p.parse(arguments)) {
        error = p.errorText();
        return false;
    }
    if (!p.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument: %1").arg(p.positionalArguments().first());
        return false;
    }
    o.helpRequested = p.isSet(QStringLiteral("help"));
    // --help returns before any other value is checked.
    if (o.helpRequested)
        return true;
    auto fail = [&](const char *option) {
        error = QStringLiteral("Invalid value for --%1").arg(QLatin1String(option));
        return false;
    };
    auto value = [&](const char *option) { return p.value(QLatin1String(option)); };
    auto isSet = [&](const char *option) { return p.isSet(QLatin1String(option)); };
    const QHostAddress loopback(QHostAddress::LocalHost);

    TSimSettings &s = o.settings;
    const auto model = SimModelFromKey(value("model"));
    if (!model)
        return fail("model");
    s.model = *model;
    s.firmwareVersion = value("firmware");
    s.updatedFirmwareVersion = value("updated-firmware");
    s.deviceName = value("name");
    s.serialNumber = value("serial");
    s.capabilityField = value("capability").toLatin1();
    // n is scratch space, reused for --mux-type and --seed.
    int n = 0;
    // Accepts 0..4 fields.
    if (!toInt(value("version-fields"), s.versionFields) || s.versionFields > 4)
        return fail("version-fields");
    if (!toInt(value("mux-type"), n, 16) || n > 255)
        return fail("mux-type");
    s.muxType = uint8_t(n);
    s.uniqueId = value("unique-id");
    if (s.uniqueId.size() > 12)
        return fail("unique-id");
    s.tagBlocks = isSet("tag");
    s.stngConverter = isSet("stng");
    s.emptyBus = isSet("no-bus");
    if (!toInt(value("seed"), n))
        return fail("seed");
    // The seed must be a non-negative int, so it cannot exceed INT_MAX.
    s.seed = uint32_t(n);

    o.tcp = isSet("tcp");
    if (o.tcp && !ParseSimEndpoint(value("tcp"), loopback, true, o.tcpListen))
        return fail("tcp");
    o.udp = isSet("udp");
    if (o.udp) {
        // The tool's address needs a host and a nonzero port.
        if (!ParseSimEndpoint(value("udp"), QHostAddress(), true, o.udpTool) || o.udpTool.port == 0)
            return fail("udp");
        o.udpDevice = {QHostAddress(QStringLiteral("127.0.0.2")), o.udpTool.port};
        if (isSet("udp-local") &&
            !ParseSimEndpoint(value("udp-local"), o.udpDevice.host, false, o.udpDevice))
            return fail("udp-local");
        // An explicit port 0 in --udp-local falls back to the tool's port; a host given alone
        // already kept that port.
        if (o.udpDevice.port == 0)
            o.udpDevice.port = o.udpTool.port;
    }
    o.pty = isSet("pty");
    // This check comes after the endpoints, so an invalid --tcp or --udp value is reported first.
    if (!o.tcp && !o.udp && !o.pty) {
        error = QStringLiteral("Choose at least one of --tcp, --udp and --pty (see --help)");
        return false;
    }
    if (!toInt(value("baud"), o.baud))
        return fail("baud");
    // Without --traffic, trafficRate keeps the value it had.
    if (isSet("traffic") && !toNumber(value("traffic"), o.trafficRate))
        return fail("traffic");
    o.replayFile = value("replay");
    o.replayLoop = isSet("loop");
    // --replay-rate is always read, because it has the default "10".
    if (!toNumber(value("replay-rate"), o.replayRate))
        return fail("replay-rate");

    // The module is on for the Ethernet model or with --netmodule; --no-netmodule overrides both.
    o.netModule = (s.model == TSimModel::Ethernet || isSet("netmodule")) && !isSet("no-netmodule");
    o.netModuleListen = {loopback, DefaultNetModulePort};
    if (isSet("netmodule") && !ParseSimEndpoint(value("netmodule"), loopback, false, o.netModuleListen))
        return fail("netmodule");

    TSimFaults &f = o.faults;
    f.noAnswers = isSet("no-answers");
    if (isSet("ack-delay") && !toInt(value("ack-delay"), f.ackDelayMs))
        return fail("ack-delay");
    if (isSet("drop-after") && !toInt(value("drop-after"), f.dropAfterSentences))
        return fail("drop-after");
    f.badCapability = isSet("bad-capability");
    f.oldFirmware = isSet("old-firmware");
    f.noBootloader = isSet("no-bootloader");
    if (isSet("boot-error") && !parseBootError(value("boot-error"), f))
        return fail("boot-error");
    // --crc-mismatch-starts also makes the CRC wrong, so it needs no second flag.
    f.crcMismatch = isSet("crc-mismatch") || isSet("crc-mismatch-starts");
    f.startAfterCrcMismatch = isSet("crc-mismatch-starts");
    // This one is stored in the settings rather than in the faults.
    s.startInBootloader = isSet("in-bootloader");
    if (isSet("timeout-page") && !toInt(value("timeout-page"), f.timeoutAtPage))
        return fail("timeout-page");
    o.verbose = isSet("verbose");
    return true;
}
