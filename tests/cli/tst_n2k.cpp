// tvlctl n2k list and n2k set against tvlsim's NMEA 2000 bus over loopback.

#include "clitest.h"
#include "n2k/devicelist.h"
#include "n2k/manufacturers.h"
#include "sim/simhost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Sentences = QList<QByteArray>;

namespace
{

// Keeps, in the order the simulated device received them, only the sentences that change a bus
// device: `$PKLVNC` (address) and `$PKLVNI` (instances). `set()` compares this list with the
// expected wire traffic, so any other traffic, such as the connect handshake, does not matter.
Sentences busChanges(TSimHost &sim)
{
    Sentences out;
    for (const QByteArray &s : sim.receivedSentences()) {
        if (s.startsWith("$PKLVNC") || s.startsWith("$PKLVNI")) out << s;
    }
    return out;
}

} // namespace

// Qt Test runs `initTestCase` once before the other slots, so the shortened scan timing holds for
// every test below.
class TestN2KCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void listJsonGivesEveryDevice();
    void listLines();
    void set_data();
    void set();
    void usageErrors_data();
    void usageErrors();
    void deviceWithoutN2K();
};

void TestN2KCommand::initTestCase()
{
    // Short waits: a scan over loopback is over at once.
    TN2KDeviceList::setDefaultTiming({50, 5});
}

// Builds a bus with the converter added and checks every JSON entry field by field against the
// simulator's own device list.
void TestN2KCommand::listJsonGivesEveryDevice()
{
    TSimSettings settings;
    settings.stngConverter = true;
    TSimHost sim(settings);
    const CliResult r =
        runTvlctlHere({"--tcp", tcpAddress(sim.listenTcp()), "n2k", "list", "--json"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    const QJsonArray devices = QJsonDocument::fromJson(r.out).array();
    QList<TSimN2KDevice> bus = sim.run([](TSimDevice &d) { return d.bus().devices(); });
    // The comparison below pairs entries by index. Sorting the simulated devices by address
    // therefore also requires tvlctl to print them in ascending address order.
    std::sort(bus.begin(), bus.end(),
              [](const auto &a, const auto &b) { return a.address < b.address; });
    QCOMPARE(devices.size(), bus.size());
    for (qsizetype i = 0; i < bus.size(); ++i) {
        const TSimN2KDevice &d = bus[i];
        const QJsonObject o = devices[i].toObject();
        QCOMPARE(o["address"].toInt(), int(d.address));
        // The NAME must be exactly 16 uppercase hex digits, zero-padded on the left, as in
        // C0F082002FA1A7E2.
        QCOMPARE(o["name"].toString(),
                 QStringLiteral("%1").arg(d.name, 16, 16, QLatin1Char('0')).toUpper());
        QCOMPARE(o["manufacturerCode"].toInt(), int(d.manufacturer()));
        QCOMPARE(o["manufacturer"].toString(), ManufacturerNames().at(d.manufacturer()));
        QVERIFY(!o["manufacturer"].toString().isEmpty());
        // The converter goes by its model version.
        const QByteArray model = d.productCode == SimStngProductCode ? d.modelVersion : d.modelId;
        QCOMPARE(o["modelId"].toString(), QString::fromLatin1(model).trimmed());
        QCOMPARE(o["serialCode"].toString(), QString::fromLatin1(d.serialCode));
        QCOMPARE(o["deviceInstance"].toInt(), int(d.deviceInstance()));
        QCOMPARE(o["systemInstance"].toInt(), int(d.systemInstance()));
    }
}

// Checks the plain, tab-separated output. The long `--timeout` shows that the scan ends once the
// bus has answered, not when the timeout runs out.
void TestN2KCommand::listLines()
{
    TSimHost sim;
    const CliResult r =
        runTvlctlHere({"--tcp", tcpAddress(sim.listenTcp()), "n2k", "list", "--timeout", "10000"});
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.outLines();
    QCOMPARE(lines.size(), 6);
    // The third output line is the device whose NAME the `set` rows below address as `wind`, found
    // at address 17.
    QCOMPARE(lines[2],
             QByteArray("17\tC0F082002FA1A7E2\tB & G\tWS320\t1100    1000 B000002\t116255\t0\t0"));
}

// Each row gives the command-line options, the expected exit code, the exact standard-error text
// and the bus-change sentences, with checksums, that must reach the device.
void TestN2KCommand::set_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<Sentences>("wire");
    const QStringList wind = {"n2k", "set", "C0F082002FA1A7E2"};
    QTest::newRow("system instance") << wind + QStringList{"--system-instance", "3"} << 0
                                     << QByteArray() << Sentences{"$PKLVNI,17,0,3*2F"};
    QTest::newRow("address") << wind + QStringList{"--address=60"} << 0 << QByteArray()
                             << Sentences{"$PKLVNC,C,C0F082002FA1A7E2,60*6F"};
    // The instance sentence must come first. The address change then names the device by its NAME
    // as it is after that change: C0F082002FA1A7E2 becomes C3F082052FA1A7E2, matching device
    // instance 5 and system instance 3.
    QTest::newRow("all three")
        << wind + QStringList{"--address", "60", "--device-instance", "5", "--system-instance", "3"}
        << 0 << QByteArray() << Sentences{"$PKLVNI,17,5,3*2A", "$PKLVNC,C,C3F082052FA1A7E2,60*69"};
    // 17 is already the device's address, so nothing may be sent.
    QTest::newRow("the value it has")
        << wind + QStringList{"--address", "17"} << 0 << QByteArray() << Sentences{};
    QTest::newRow("address 252") << wind + QStringList{"--address", "252"} << 1
                                 << QByteArray("tvlctl: Illegal Source Address entered (0..251)\n")
                                 << Sentences{};
    // 16 is the first value past the accepted range 0..15.
    QTest::newRow("system instance 16")
        << wind + QStringList{"--system-instance", "16"} << 1
        << QByteArray("tvlctl: Illegal Device Instance entered (0..15)\n") << Sentences{};
    QTest::newRow("no number") << wind + QStringList{"--device-instance", "x"} << 1
                               << QByteArray("tvlctl: 'x' is not a valid integer value\n")
                               << Sentences{};
    // The NAME differs from the real one only in its last digit, so it passes the hexadecimal
    // check and fails only at the bus lookup.
    QTest::newRow("unknown NAME")
        << QStringList{"n2k", "set", "C0F082002FA1A7E3", "--address", "5"} << 1
        << QByteArray("tvlctl: No NMEA 2000 device with the NAME C0F082002FA1A7E3 found\n")
        << Sentences{};
}

void TestN2KCommand::set()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(Sentences, wire);
    TSimHost sim;
    // `options` starts at the `n2k` command, so the link arguments are put in front of it here.
    const CliResult r = runTvlctlHere(QStringList{"--tcp", tcpAddress(sim.listenTcp())} + options);
    QCOMPARE(r.err, err);
    QCOMPARE(r.exitCode, exitCode);
    // Polls until the device's received list matches, so sentences still on their way after tvlctl
    // exits are counted. An empty expected list matches at once.
    QTRY_COMPARE(busChanges(sim), wire);
    // Refused values are refused before anything is connected.
    if (err.contains("Illegal") || err.contains("integer"))
        QCOMPARE(sim.receivedSentences(), Sentences{});
}

// The host `h` is never reachable. Each row must therefore end with its usage message and exit
// code 2, not a connection failure.
void TestN2KCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no action") << QStringList{"--tcp", "h", "n2k"}
                               << QByteArray("n2k needs list or set");
    QTest::newRow("unknown action") << QStringList{"--tcp", "h", "n2k", "scan"}
                                    << QByteArray("n2k: unknown action 'scan' (list or set)");
    QTest::newRow("set without NAME") << QStringList{"--tcp", "h", "n2k", "set", "--address", "3"}
                                      << QByteArray("n2k set needs the device's NAME");
    QTest::newRow("set without a value")
        << QStringList{"--tcp", "h", "n2k", "set", "C0F082002FA1A7E2"}
        << QByteArray("n2k set needs --address, --device-instance or --system-instance");
    QTest::newRow("NAME not hexadecimal")
        << QStringList{"--tcp", "h", "n2k", "set", "wind", "--address", "3"}
        << QByteArray("n2k set: 'wind' is no NAME (up to 16 hexadecimal digits)");
    QTest::newRow("values with list")
        << QStringList{"--tcp", "h", "n2k", "list", "--address", "3"}
        << QByteArray("--address, --device-instance and --system-instance go with n2k set");
    QTest::newRow("UDP All") << QStringList{"--udp-all", "h", "n2k", "list"}
                             << QByteArray(
                                    "--udp-all only monitors; n2k needs --udp, --tcp or --serial");
}

// Only the first line of standard error is checked. `value(0)` yields an empty line when nothing
// was written, which makes the comparison fail.
void TestN2KCommand::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const CliResult r = runTvlctlHere(arguments);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.errLines().value(0), "tvlctl: " + message);
}

// A device without an NMEA 2000 port is refused only after connecting. That is why this ends with
// exit code 1 and not the usage code 2.
void TestN2KCommand::deviceWithoutN2K()
{
    TSimSettings settings;
    settings.model = TSimModel::Usb;
    TSimHost sim(settings);
    const CliResult r = runTvlctlHere({"--tcp", tcpAddress(sim.listenTcp()), "n2k", "list"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("tvlctl: The multiplexer has no NMEA 2000 port\n"));
}

QTEST_MAIN(TestN2KCommand)
#include "tst_n2k.moc"
