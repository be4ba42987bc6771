// The host protocol against hand-written transcripts in tests/data/pklv: every
// sentence the tool sends, built from model values, and every sentence it
// reads, with what reading it must give. The transcripts are the oracle; the
// simulator shares our code and cannot be one.

#include "common/errors.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "config/replies.h"
#include "network/wifisettings.h"
#include "nmea/identity.h"
#include "nmea/navdatabase.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "support/golden.h"

#include <QMap>
#include <QSet>
#include <QTest>
#include <functional>

namespace
{

// What a host case hands to its command.
struct HostCase {
    // Model values for commands that are built from the configuration.
    TMuxConfig config;
    // The command's own arguments by name, for commands that list some.
    QMap<QByteArray, QByteArray> args;
    // Filled from the block's "route", "modbus" and "mob" lines, when present.
    TRoute route;
    TModbus modbus;
    TMob mob;

    // The parse result is not checked here; hostSentences instead requires every listed argument
    // to be given.
    qulonglong number(const char *name) const
    {
        qulonglong n = 0;
        parseGoldenNumber(args.value(name), n);
        return n;
    }
    QString text(const char *name) const { return QString::fromLatin1(args.value(name)); }
};

struct Command {
    // Matched exactly by findCommand, so "RESET,1" and "RESET", or "MB" and "MB,DELETE", are
    // separate entries.
    const char *name;       // as the golden files name it: address and form
    // When `args` is not empty, a case's "set" lines fill these arguments instead of the model.
    QList<QByteArray> args; // its own arguments; none: built from the model
    std::function<QByteArray(const HostCase &)> build;
};

const QList<Command> &commands()
{
    using H = HostCase;
    // Built once on first use. Builders for commands without values ignore the case they are
    // handed.
    static const QList<Command> list = {
        {"CF,A", {}, [](const H &) { return CmdKeepAlive(); }},
        {"CF,C", {}, [](const H &h) { return CmdPrioTimeout(h.config); }},
        {"SP", {}, [](const H &h) { return CmdSpeeds(h.config); }},
        {"ID", {}, [](const H &h) { return CmdTalkerIds(h.config); }},
        {"UI", {}, [](const H &h) { return CmdUniqueId(h.config); }},
        {"DR", {}, [](const H &h) { return CmdDefaultRoutes(h.config); }},
        {"IN", {}, [](const H &h) { return CmdInputModes(h.config); }},
        {"PR", {}, [](const H &h) { return CmdPriorities(h.config); }},
        {"OP", {}, [](const H &h) { return CmdOptions(h.config); }},
        {"CNV", {}, [](const H &h) { return CmdConversions(h.config); }},
        {"NO", {}, [](const H &h) { return CmdN2KOptions(h.config); }},
        {"NF", {}, [](const H &h) { return CmdDeviceFunctions(h.config); }},
        {"NA", {}, [](const H &h) { return CmdSourceAddresses(h.config); }},
        {"ND", {}, [](const H &h) { return CmdDeviceInstances(h.config); }},
        {"CFQ", {}, [](const H &) { return CmdConfigQuery(); }},
        {"RESET,1", {}, [](const H &) { return CmdFactoryReset(); }},
        {"RESET", {}, [](const H &) { return CmdBootloader(); }},
        {"RTE,DELETE", {}, [](const H &) { return CmdRouteDelete(); }},
        {"RTE", {}, [](const H &h) { return CmdRoute(h.route); }},
        {"MB,DELETE", {}, [](const H &) { return CmdModbusDelete(); }},
        {"MB", {}, [](const H &h) { return CmdModbus(h.modbus); }},
        {"MOB,DELETE", {}, [](const H &) { return CmdMobDelete(); }},
        {"MOB", {}, [](const H &h) { return CmdMob(h.mob); }},
        {"VER", {}, [](const H &) { return CmdVersion(); }},
        {"STAT,1", {}, [](const H &) { return CmdStatistics(true); }},
        {"STAT,0", {}, [](const H &) { return CmdStatistics(false); }},
        {"DB", {}, [](const H &) { return CmdNavDatabase(); }},
        {"WI,A", {}, [](const H &) { return CmdWiFiFactory(); }},
        {"WI,Q", {}, [](const H &) { return CmdWiFiQuery(); }},
        {"WI,W",
         {"SSID", "PassPhrase", "Channel"},
         [](const H &h) {
             return CmdWiFiWrite(h.text("SSID"), h.text("PassPhrase"),
                                 unsigned(h.number("Channel")));
         }},
        {"NR",
         {"PGN", "Destination"},
         [](const H &h) {
             return CmdN2KRequest(unsigned(h.number("PGN")), unsigned(h.number("Destination")));
         }},
        {"NC",
         {"Name", "Address"},
         [](const H &h) { return CmdN2KAddress(h.number("Name"), unsigned(h.number("Address"))); }},
        {"text", {"Text"}, [](const H &h) { return h.args.value("Text"); }},
        {"NI",
         {"Address", "DeviceInstance", "SystemInstance"},
         [](const H &h) {
             return CmdN2KInstance(unsigned(h.number("Address")),
                                   unsigned(h.number("DeviceInstance")),
                                   unsigned(h.number("SystemInstance")));
         }},
    };
    return list;
}

// A linear search over commands(); an unknown name gives nullptr, which hostSentences reports with
// the name.
const Command *findCommand(const QByteArray &name)
{
    for (const Command &c : commands()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

QString capabilityStatusName(TCapabilityReading::Status status)
{
    switch (status) {
    case TCapabilityReading::Absent:
        return QStringLiteral("absent");
    case TCapabilityReading::Unreadable:
        return QStringLiteral("unreadable");
    case TCapabilityReading::Unsupported:
        return QStringLiteral("unsupported");
    case TCapabilityReading::Ok:
        return QStringLiteral("ok");
    }
    // Reached only for a value outside the four named statuses.
    return {};
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// "Name=value ..." of the names the golden line lists, the values taken from `actual`.
QString pick(const GoldenAssignments &wanted, const QMap<QByteArray, QString> &actual)
{
    QStringList parts;
    for (const auto &[name, value] : wanted) {
        // Only the wanted names are used; their golden values are ignored here. A name the test
        // does not read shows "<unknown>", so the comparison with golden() fails and shows it.
        Q_UNUSED(value)
        parts << QString::fromLatin1(name) + QLatin1Char('=') +
                     actual.value(name, QStringLiteral("<unknown>"));
    }
    return parts.join(QLatin1Char(' '));
}

// The expected side of a pick() comparison, in the same "Name=value" form and order, so a golden
// line checks just the subset of values it lists.
QString golden(const GoldenAssignments &values)
{
    QStringList parts;
    for (const auto &[name, value] : values)
        parts << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(value);
    return parts.join(QLatin1Char(' '));
}

// Example: 255 gives "0xFF".
QString hex(uint32_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

// Reads the file again on each call and keeps only blocks that have a line with the keyword.
QList<GoldenBlock> blocksWith(const QString &file, const QByteArray &keyword)
{
    QList<GoldenBlock> result;
    for (const GoldenBlock &b : readGoldenBlocks(goldenDataPath(file))) {
        if (b.has(keyword)) result << b;
    }
    return result;
}

} // namespace

class TestGoldenWire : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hostSentences_data();
    void hostSentences();
    void everyCommandHasACase();
    void deviceSentences_data();
    void deviceSentences();
    void everyReplyKindHasACase();
};

void TestGoldenWire::hostSentences_data()
{
    QTest::addColumn<GoldenBlock>("block");
    const QList<GoldenBlock> blocks =
        readGoldenBlocks(goldenDataPath(QStringLiteral("pklv/host.txt")));
    QVERIFY(!blocks.isEmpty());
    for (const GoldenBlock &b : blocks)
        QTest::newRow(b.name().constData()) << b;
}

void TestGoldenWire::hostSentences()
{
    QFETCH(GoldenBlock, block);
    QVERIFY2(block.has("send") && block.has("wire"), "a host case has send and wire");
    const Command *command = findCommand(block.value("send"));
    QVERIFY2(command, block.value("send").constData());

    HostCase c;
    QString error;
    // Without own arguments every "set" name goes into the model; otherwise each name must be one
    // of the command's arguments.
    for (const QByteArray &line : block.all("set")) {
        for (const auto &[name, value] : parseAssignments(line)) {
            if (command->args.isEmpty()) {
                QVERIFY2(setModelValue(c.config, name, value, error), qPrintable(error));
            } else {
                QVERIFY2(command->args.contains(name), name.constData());
                c.args.insert(name, value);
            }
        }
    }
    // Every argument the command lists must be given. A repeated name replaces the earlier value
    // and counts only once.
    QCOMPARE(c.args.size(), command->args.size());
    if (block.has("route"))
        QVERIFY2(makeRoute(parseAssignments(block.value("route")), c.route, error, false),
                 qPrintable(error));
    if (block.has("modbus"))
        QVERIFY2(makeModbus(parseAssignments(block.value("modbus")), c.modbus, error, false),
                 qPrintable(error));
    if (block.has("mob"))
        QVERIFY2(makeMob(parseAssignments(block.value("mob")), c.mob, error, false),
                 qPrintable(error));

    // The built sentence is framed and compared with the golden wire line, checksum and line
    // ending included.
    QCOMPARE(FrameSentence(command->build(c)), wireLine(block.value("wire")));
}

// Each entry of commands() must appear in some host.txt case, so a command added without a case
// fails under its name.
void TestGoldenWire::everyCommandHasACase()
{
    QSet<QByteArray> covered;
    for (const GoldenBlock &b : blocksWith(QStringLiteral("pklv/host.txt"), "send"))
        covered.insert(b.value("send"));
    for (const Command &c : commands())
        QVERIFY2(covered.contains(c.name), c.name);
}

void TestGoldenWire::deviceSentences_data()
{
    QTest::addColumn<GoldenBlock>("block");
    const QList<GoldenBlock> blocks =
        readGoldenBlocks(goldenDataPath(QStringLiteral("pklv/device.txt")));
    QVERIFY(!blocks.isEmpty());
    for (const GoldenBlock &b : blocks)
        QTest::newRow(b.name().constData()) << b;
}

void TestGoldenWire::deviceSentences()
{
    QFETCH(GoldenBlock, block);
    QVERIFY2(block.has("read"), "a device case has read");
    QString error;

    // Both models start from the "given" values; "model", "route", "modbus" and "mob" lines change
    // only `expected`, describing what reading the sentence must change.
    TMuxConfig actual;
    TMuxConfig expected;
    for (const QByteArray &line : block.all("given")) {
        for (const auto &[name, value] : parseAssignments(line)) {
            QVERIFY2(setModelValue(actual, name, value, error), qPrintable(error));
            QVERIFY2(setModelValue(expected, name, value, error), qPrintable(error));
        }
    }
    for (const QByteArray &line : block.all("model")) {
        for (const auto &[name, value] : parseAssignments(line))
            QVERIFY2(setModelValue(expected, name, value, error), qPrintable(error));
    }
    for (const QByteArray &line : block.all("route")) {
        TRoute r;
        QVERIFY2(makeRoute(parseAssignments(line), r, error, true), qPrintable(error));
        expected.Routes << r;
    }
    for (const QByteArray &line : block.all("modbus")) {
        TModbus m;
        QVERIFY2(makeModbus(parseAssignments(line), m, error, true), qPrintable(error));
        expected.ModbusTable << m;
    }
    for (const QByteArray &line : block.all("mob")) {
        TMob m;
        QVERIFY2(makeMob(parseAssignments(line), m, error, true), qPrintable(error));
        expected.Mobs << m;
    }

    // The dispatcher passes the configured unique ID, for the TAG source.
    const TSentence s(wireLine(block.value("read")), actual.UniqueID.toLatin1());

    if (block.has("kind")) QCOMPARE(int(s.Kind), block.value("kind").toInt());
    if (block.has("address")) {
        const QByteArray address = block.value("address");
        // A golden address written as "" stands for an empty address.
        QCOMPARE(s.Address, address == "\"\"" ? QByteArray() : address);
    }
    if (block.has("fields")) {
        const QByteArray fields = block.value("fields");
        // "(none)" requires the sentence to have no fields; otherwise the fields are compared with
        // the golden list split at '|'.
        if (fields == "(none)") {
            QVERIFY(!s.hasFields());
        } else {
            QVERIFY(s.hasFields());
            QCOMPARE(*s.Fields, fields.split('|'));
        }
    }
    if (block.has("source")) {
        const GoldenAssignments wanted = parseAssignments(block.value("source"));
        const QMap<QByteArray, QString> got = {{"kind", QString::number(s.SourceKind)},
                                               {"channel", QString::number(s.SourceChannel)},
                                               {"number", QString::number(s.SourceNumber)}};
        QCOMPARE(pick(wanted, got), golden(wanted));
    }

    // "version fails" requires reading the version reply to throw EError; then no version parts
    // are checked.
    if (block.value("version") == "fails") {
        bool failed = false;
        try {
            ReadVersionReply(s);
        } catch (const EError &) {
            failed = true;
        }
        QVERIFY2(failed, "reading the version reply fails");
    } else if (block.has("version") || block.has("capabilities") || block.has("firmware")) {
        // The reply is read once and shared by the version, capability and firmware checks.
        const TVersionReply reply = ReadVersionReply(s);
        if (block.has("version")) {
            const GoldenAssignments wanted = parseAssignments(block.value("version"));
            const QMap<QByteArray, QString> got = {{"VersionText", reply.VersionText},
                                                   {"DeviceName", reply.DeviceName},
                                                   {"DeviceSerial", reply.DeviceSerial}};
            QCOMPARE(pick(wanted, got), golden(wanted));
        }
        if (block.has("capabilities")) {
            const GoldenAssignments wanted = parseAssignments(block.value("capabilities"));
            // Capabilities come from the reply's capability field; a golden line may check any
            // subset of status, raw value, host interface and N2K support.
            const TCapabilityReading caps = ReadCapabilities(reply.CapabilityField);
            const QMap<QByteArray, QString> got = {
                {"status", capabilityStatusName(caps.status)},
                {"value", hex(caps.value)},
                {"HostInterface", QString::number(HostInterfaceOf(caps.value))},
                {"N2K", yesNo(HasN2K(caps.value))}};
            QCOMPARE(pick(wanted, got), golden(wanted));
        }
        if (block.has("firmware")) {
            const GoldenAssignments wanted = parseAssignments(block.value("firmware"));
            const TFirmwareVersion v = ParseVersion(reply.VersionText);
            const QMap<QByteArray, QString> got = {{"major", QString::number(v.major)},
                                                   {"minor", QString::number(v.minor)},
                                                   {"build", QString::number(v.build)},
                                                   {"compatible", yesNo(IsFirmwareCompatible(v))}};
            QCOMPARE(pick(wanted, got), golden(wanted));
        }
    }

    if (block.has("wifi")) {
        const TWiFiReply reply = ReadWiFiReply(s);
        // The parts are collected in a fixed order (SSID, PassPhrase, Channel), so a golden "wifi"
        // line must list them in that order.
        QStringList taken;
        if (reply.ssid)
            taken << QStringLiteral("SSID=") + *reply.ssid;
        if (reply.passPhrase)
            taken << QStringLiteral("PassPhrase=") + *reply.passPhrase;
        if (reply.channel)
            taken << QStringLiteral("Channel=") + QString::number(*reply.channel);
        const QByteArray wanted = block.value("wifi");
        // "(none)" requires that no part be read and that accessPoint be false.
        QCOMPARE(taken.join(QLatin1Char(' ')), wanted == "(none)" ? QString() : golden(parseAssignments(wanted)));
        QCOMPARE(reply.accessPoint, wanted != "(none)");
        QCOMPARE(reply.error, unescapeMessage(block.value("wifierror")));
    }
    if (block.has("navdb")) {
        const std::optional<TNavDBEntry> entry = ReadNavDBEntry(s);
        const QByteArray wanted = block.value("navdb");
        // "(none)" requires that no database entry be read; otherwise the listed parts are
        // compared.
        QCOMPARE(entry.has_value(), wanted != "(none)");
        if (entry) {
            const QMap<QByteArray, QString> got = {
                {"Parameter", entry->parameter}, {"Value", entry->value}, {"Source", entry->source}};
            QCOMPARE(pick(parseAssignments(wanted), got), golden(parseAssignments(wanted)));
        }
    }

    // Every sentence goes through the configuration reader: sentences that are
    // not configuration replies must leave the model alone.
    if (block.has("throws")) {
        // A "throws" case must make the reader throw EError; otherwise its error text must equal
        // the unescaped "error" value.
        QVERIFY_THROWS_EXCEPTION(EError, ApplyConfigReply(actual, s));
    } else {
        const TReplyResult result = ApplyConfigReply(actual, s);
        QCOMPARE(result.error, unescapeMessage(block.value("error")));
    }
    // The whole model and its tables are compared, so any change the golden does not expect fails.
    QCOMPARE(modelValues(actual), modelValues(expected));
    QCOMPARE(tableEntries(actual), tableEntries(expected));
}

void TestGoldenWire::everyReplyKindHasACase()
{
    QSet<int> covered;
    for (const GoldenBlock &b : blocksWith(QStringLiteral("pklv/device.txt"), "kind"))
        covered.insert(b.value("kind").toInt());
    // Each reply kind from 1 to ReplyKindCount must appear in device.txt; a missing kind fails,
    // named by its entry in ReplyAddressTable.
    for (int kind = 1; kind <= ReplyKindCount; ++kind)
        QVERIFY2(covered.contains(kind), ReplyAddressTable[kind]);
}

QTEST_APPLESS_MAIN(TestGoldenWire)
#include "tst_goldenwire.moc"
