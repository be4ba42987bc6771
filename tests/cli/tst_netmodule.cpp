// tvlctl netmodule against tvlsim's network module on a free loopback port:
// search, assign-ip, show, set and factory-reset, the checks before anything
// is sent, and the program itself once.

#include "cli/clitest.h"
#include "network/moduleformat.h"
#include "network/xport_link.h"
#include "sim/simhost.h"
#include "support/goldenbytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTest>

// Each test gets a fresh simulated Ethernet host whose network module listens on a free loopback
// port. It points tvlctl at that port through the environment, runs the netmodule subcommand, and
// then judges three things: the exit code and text, the message codes the module recorded, and the
// bytes of its setup record.
class TestNetModuleCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void search();
    void searchFindsNothing();
    void assignIp();
    void assignIpRefused_data();
    void assignIpRefused();
    void show();
    void setRoundTrip_data();
    void setRoundTrip();
    void setRefused_data();
    void setRefused();
    void factoryReset();
    void moduleNotAnswering();
    void usage_data();
    void usage();
    void programSearches();

private:
    // Sets the port through the process environment, so every later netmodule run uses it until it
    // is changed again. init puts the simulator's port back before each test, so a test that sends
    // to its own socket does not affect the next one.
    void usePort(quint16 port) { qputenv("TVL_NETMODULE_PORT", QByteArray::number(port)); }
    // Collects the message codes the simulated module has taken in so far, read on the module's
    // side through runNetModule. An empty list proves that a refused command sent nothing.
    QList<uint8_t> codes()
    {
        return m_sim->runNetModule([](TSimNetModule &m) { return m.messageCodes(); });
    }
    // Returns the module's current setup record. setRoundTrip and factoryReset compare byte ranges
    // of it against expected values.
    QByteArray record()
    {
        return m_sim->runNetModule([](TSimNetModule &m) { return m.setupRecord(); });
    }

    // Made in init and destroyed in cleanup, so each test starts with a new module, an empty code
    // list and the default record.
    std::unique_ptr<TSimHost> m_sim;
    // Kept so that a test can switch to another socket and then come back to the module, as
    // assignIp does.
    quint16 m_port = 0;
};

namespace
{
// Prepends the subcommand, so each test names only the action and its options.
CliResult netmodule(const QStringList &arguments)
{
    return runTvlctlHere(QStringList{QStringLiteral("netmodule")} + arguments);
}
} // namespace

void TestNetModuleCli::initTestCase()
{
    // Sends search broadcasts to loopback, so they reach the simulated module on this host and not
    // the real network.
    qputenv("TVL_BROADCAST_ADDRESS", "127.0.0.1");
    qputenv("TVL_NETMODULE_STEP_MS", "2");
    // Short waits for the commands run here: a search ends soon after the answers.
    TXPort::setDefaultTiming({100, 500, 50, 50});
}

// Runs before every test function and before every data row.
void TestNetModuleCli::init()
{
    TSimSettings s;
    s.model = TSimModel::Ethernet;
    m_sim = std::make_unique<TSimHost>(s);
    m_port = m_sim->startNetModule();
    // Zero means the module could not start; the test stops here rather than sending to port 0.
    QVERIFY(m_port != 0);
    // A fixed MAC, so search output and assign-ip can name the module exactly.
    m_sim->runNetModule([](TSimNetModule &m) { m.setMac(QByteArray::fromHex("00204AC91908")); });
    usePort(m_port);
}

void TestNetModuleCli::cleanup()
{
    m_sim.reset();
}

void TestNetModuleCli::search()
{
    // The plain form prints one line per module: the address, two spaces, then the MAC in
    // parentheses with dashes.
    CliResult r = netmodule({QStringLiteral("search")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("127.0.0.1  (00-20-4A-C9-19-08)\n"));
    // The JSON form gives an array with one object per module. Here the broadcast address comes
    // from --broadcast and not the environment.
    r = netmodule({QStringLiteral("search"), QStringLiteral("--json"),
                   QStringLiteral("--broadcast=127.0.0.1")});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray modules = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(modules.size(), 1);
    QCOMPARE(modules.at(0).toObject().value(QLatin1String("mac")).toString(),
             QStringLiteral("00-20-4A-C9-19-08"));
    QCOMPARE(modules.at(0).toObject().value(QLatin1String("ip")).toString(),
             QStringLiteral("127.0.0.1"));
}

void TestNetModuleCli::searchFindsNothing()
{
    // A bound socket that never replies stands in for a network with no module. Binding to port 0
    // lets the system pick a free port.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    usePort(silent.localPort());
    const CliResult r = netmodule({QStringLiteral("search")});
    // Finding nothing is a failure: exit code 1, one line on stderr and nothing on stdout.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("tvlctl: No Trevalo-3E found\n"));
    QVERIFY(r.out.isEmpty());
}

void TestNetModuleCli::assignIp()
{
    // The first run sends to a plain socket, so the raw datagram can be checked byte for byte
    // without the simulator answering.
    QUdpSocket module;
    QVERIFY(module.bind(QHostAddress::LocalHost, 0));
    usePort(module.localPort());
    const CliResult r = netmodule({QStringLiteral("assign-ip"), QStringLiteral("00-20-4A-C9-19-08"),
                                   QStringLiteral("192.168.1.40")});
    QCOMPARE(r.exitCode, 0);
    // The datagram may already be queued when tvlctl returns; if it is not, wait up to one second
    // for it.
    QVERIFY(module.hasPendingDatagrams() || module.waitForReadyRead(1000));
    // Compared as spaced hex, so a mismatch prints readable bytes.
    QCOMPARE(
        module.receiveDatagram().data().toHex(' '),
        parseGoldenBytes("00 00 00 FC 49 50 2D 53 45 54 55 50 00 00 19 08 C0 A8 01 28").toHex(' '));
    // tvlsim's module takes the address when the MAC is its own.
    usePort(m_port);
    QCOMPARE(netmodule({QStringLiteral("assign-ip"), QStringLiteral("00-20-4A-C9-19-08"),
                        QStringLiteral("10.0.0.1")})
                 .exitCode,
             0);
    // Polled with QTRY, because the module may apply the address only after tvlctl has exited.
    QTRY_COMPARE(m_sim->runNetModule([](TSimNetModule &m) { return m.ipAddress(); }),
                 QHostAddress("10.0.0.1"));
}

void TestNetModuleCli::assignIpRefused_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    // Each row must be refused before anything is sent. The rows are a MAC with colons instead of
    // dashes, an address ending in 255, a first octet of 255, and a MAC with a non-hex digit.
    QTest::newRow("colons") << "00:20:4A:C9:19:08"
                            << "10.0.0.1";
    QTest::newRow("10.0.0.255") << "00-20-4A-C9-19-08"
                                << "10.0.0.255";
    QTest::newRow("255.1.1.1") << "00-20-4A-C9-19-08"
                               << "255.1.1.1";
    QTest::newRow("not hex") << "00-20-4A-C9-19-0Z"
                             << "10.0.0.1";
}

void TestNetModuleCli::assignIpRefused()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    const CliResult r = netmodule({QStringLiteral("assign-ip"), mac, ip});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("tvlctl: Invalid MAC or IP address entered\n"));
    // Gives any stray datagram time to arrive. Without the wait, an empty code list could pass
    // only because the message was still in flight.
    QTest::qWait(50);
    QCOMPARE(codes(), QList<uint8_t>{});
}

void TestNetModuleCli::show()
{
    // The values come from the simulator's default record. The JSON form gives the port as a
    // number and the protocol in lower case.
    CliResult r = netmodule({QStringLiteral("show"), QStringLiteral("127.0.0.1")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(
        r.outLines(),
        (QList<QByteArray>{"IP Address:   127.0.0.1", "Netmask:      255.255.255.0",
                           "Gateway IP:   0.0.0.0", "Port Number:  10110", "Protocol:     TCP"}));
    r = netmodule({QStringLiteral("show"), QStringLiteral("127.0.0.1"), QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(o.value(QLatin1String("port")).toInt(), 10110);
    QCOMPARE(o.value(QLatin1String("protocol")).toString(), QStringLiteral("tcp"));
    QCOMPARE(o.value(QLatin1String("mask")).toString(), QStringLiteral("255.255.255.0"));
}

void TestNetModuleCli::setRoundTrip_data()
{
    // Each row gives the set options, the code expected as the second message, and the record
    // bytes 24 to 39 expected after the write.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes24to39");
    QTest::newRow("UDP broadcast, port 70000")
        << QStringList{"--udp-broadcast", "--port", "70000"} << 0xFA
        << parseGoldenBytes("70 11 70 11 FF FF FF FF CC 01 00 00 0D 0A F7 30");
    QTest::newRow("directed") << QStringList{"--udp-to", "127.0.0.9"} << 0xFA
                              << parseGoldenBytes(
                                     "7E 27 7E 27 7F 00 00 09 CC 01 00 00 0D 0A F7 30");
    QTest::newRow("new address") << QStringList{"--ip", "127.0.0.1", "--gateway", "127.0.0.254"}
                                 << 0xFD
                                 << parseGoldenBytes(
                                        "7E 27 7E 27 00 00 00 00 C0 00 00 00 0D 0A F7 00");
}

void TestNetModuleCli::setRoundTrip()
{
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QByteArray, bytes24to39);
    const CliResult r =
        netmodule(QStringList{QStringLiteral("set"), QStringLiteral("127.0.0.1")} + options);
    // Prints tvlctl's stderr if the run fails, so the reason shows in the test log.
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.out, QByteArray("Network settings written\n"));
    // Exactly two messages, in this order: the record read and then the row's write code. Any
    // extra message fails the row.
    QCOMPARE(codes(), (QList<uint8_t>{0xF8, uint8_t(code)}));
    QCOMPARE(record().mid(24, 16).toHex(' '), bytes24to39.toHex(' '));
    // Byte 10 must be 8 after every row, whichever options were written.
    QCOMPARE(record().at(10), char(8));
    if (options.contains(QStringLiteral("--gateway")))
        QCOMPARE(record().mid(16, 4).toHex(), QByteArray("7f0000fe"));
}

void TestNetModuleCli::setRefused_data()
{
    QTest::addColumn<QStringList>("options");
    // True means the options can only be judged against the record read from the module. For
    // example, "host part zero" gives no mask, so the mask comes from the module.
    QTest::addColumn<bool>("readFirst"); // only the record read shows the fault
    // Rows marked false are refused from the arguments alone, before any message is sent.
    QTest::newRow("mask with a gap") << QStringList{"--mask", "255.0.255.0"} << false;
    QTest::newRow("port text") << QStringList{"--port", "x"} << false;
    QTest::newRow("address") << QStringList{"--ip", "127.0.0"} << false;
    QTest::newRow("destination") << QStringList{"--udp-to", "nowhere"} << false;
    QTest::newRow("host part zero") << QStringList{"--ip", "192.168.1.0"} << true;
    QTest::newRow("host part ones")
        << QStringList{"--ip", "192.168.1.255", "--mask", "255.255.255.0"} << true;
}

void TestNetModuleCli::setRefused()
{
    QFETCH(QStringList, options);
    QFETCH(bool, readFirst);
    const CliResult r =
        netmodule(QStringList{QStringLiteral("set"), QStringLiteral("127.0.0.1")} + options);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err,
             QByteArray("tvlctl: Invalid IP address, network mask or port number entered\n"));
    // A refusal that needs the record stops after the read, with exactly one code. The other rows
    // send nothing.
    QCOMPARE(codes(), readFirst ? QList<uint8_t>{0xF8} : QList<uint8_t>{});
}

void TestNetModuleCli::factoryReset()
{
    const CliResult r = netmodule(
        {QStringLiteral("factory-reset"), QStringLiteral("127.0.0.1"), QStringLiteral("--yes")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The expected record is the factory default with byte 3 set to the setup-record value, the
    // same form record() returns.
    QByteArray factory = FactorySetupRecord();
    factory[3] = char(NetModule::SetupRecord);
    QCOMPARE(record().toHex(' '), factory.toHex(' '));
    // The reset is four messages in this exact order; a missing, extra or reordered message fails.
    QCOMPARE(codes(), (QList<uint8_t>{0xE3, 0xC3, 0xC7, 0xFD}));
    // Running show afterwards confirms that the module now reports the factory protocol.
    QCOMPARE(netmodule({QStringLiteral("show"), QStringLiteral("127.0.0.1")}).outLines().last(),
             QByteArray("Protocol:     UDP broadcast"));
}

void TestNetModuleCli::moduleNotAnswering()
{
    // A port where nothing listens. show and set report their own "Cannot connect" text, while
    // factory-reset passes the system's reason through.
    usePort(refusedPort());
    for (const char *action : {"show", "set"}) {
        const CliResult r = netmodule({QLatin1String(action), QStringLiteral("127.0.0.1")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QByteArray("tvlctl: Cannot connect to Trevalo\n"));
    }
    const CliResult r = netmodule(
        {QStringLiteral("factory-reset"), QStringLiteral("127.0.0.1"), QStringLiteral("--yes")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("tvlctl: Connection refused\n"));
}

void TestNetModuleCli::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Every row is wrong on the command line itself. usage expects exit code 2, a reason plus a
    // pointer to --help, and no message sent.
    QTest::newRow("no action") << QStringList{};
    QTest::newRow("unknown action") << QStringList{"find"};
    QTest::newRow("reset without --yes") << QStringList{"factory-reset", "127.0.0.1"};
    QTest::newRow("assign with one value") << QStringList{"assign-ip", "00-20-4A-C9-19-08"};
    QTest::newRow("show without host") << QStringList{"show"};
    QTest::newRow("json with set") << QStringList{"set", "127.0.0.1", "--json"};
    QTest::newRow("two protocols") << QStringList{"set", "127.0.0.1", "--tcp", "--udp-broadcast"};
    QTest::newRow("broadcast with show")
        << QStringList{"show", "127.0.0.1", "--broadcast", "127.0.0.1"};
}

void TestNetModuleCli::usage()
{
    QFETCH(QStringList, arguments);
    const CliResult r = netmodule(arguments);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.errLines().size(), 2); // the reason and the pointer to --help
    QCOMPARE(codes(), QList<uint8_t>{});
}

void TestNetModuleCli::programSearches()
{
    // Unlike the other tests, runTvlctl starts the built program instead of running it in this
    // process. It finds the module through the variables set in this process's environment, which
    // a child started by QProcess inherits by default.
    const CliResult r = runTvlctl({QStringLiteral("netmodule"), QStringLiteral("search"),
                                   QStringLiteral("--broadcast"), QStringLiteral("127.0.0.1")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("127.0.0.1  (00-20-4A-C9-19-08)\n"));
}

QTEST_GUILESS_MAIN(TestNetModuleCli)
#include "tst_netmodule.moc"
