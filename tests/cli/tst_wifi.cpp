// tvlctl wifi, in-process, against the simulated Trevalo-3Wi on a
// pseudo-terminal: show, set with the dialog's checks before connecting,
// factory settings, and what the command line refuses.

#include "cli/cliargs.h"
#include "cli/clitest.h"
#include "sim/simhost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Tests the wifi command in-process through runTvlctlHere, against a TSimHost that serves a
// pseudo-terminal for --serial. Device builds the simulator for a model, opens the pseudo-terminal
// and seeds known WiFi settings, so that set can be seen keeping the values it is not given.
// Besides output and exit code, each test checks the sentences the device received, with
// keep-alives and checksums removed by received. That trace begins with the two sentences in
// ConnectWire and then shows the command's queries and writes in order. Argument errors exit with
// 2 and a help hint; checks made after parsing exit with 1, and in the rows shown send nothing to
// the device.
Q_DECLARE_METATYPE(TSimModel)

namespace
{

// The sentences the device received, keep-alives and checksums left out.
QList<QByteArray> received(TSimHost &sim)
{
    QList<QByteArray> out;
    for (const QByteArray &s : sim.receivedSentences()) {
        // Only this exact keep-alive is dropped, since the comparison includes its checksum; left
        // cuts at the last '*', and with no '*' lastIndexOf gives -1 and left returns the whole
        // sentence.
        if (s != "$PKLVCF,A*69") out << s.left(s.lastIndexOf('*'));
    }
    return out;
}

// What connecting sends before the command's own sentences.
const QList<QByteArray> ConnectWire = {"$PKLVVER", "$PKLVCFQ"};

TSimWiFi deviceWiFi(TSimHost &sim)
{
    return sim.run([](TSimDevice &d) { return d.auxiliary().wifi(); });
}

struct Device {
    TSimHost sim;
    QString path;

    // settings is static so it can build the simulator's settings in the initialiser list, before
    // any member exists; the default model is the one with WiFi.
    explicit Device(TSimModel model = TSimModel::WiFi) : sim(settings(model))
    {
        path = sim.openPty();
        // Known starting values: set must keep "Boat", "sea breeze 7" and channel 11 for any field
        // it is not given.
        sim.run([](TSimDevice &d) { d.auxiliary().setWiFi({"Boat", "sea breeze 7", 11}); });
    }
    static TSimSettings settings(TSimModel model)
    {
        TSimSettings s;
        s.model = model;
        return s;
    }
    CliResult wifi(const QStringList &arguments)
    {
        // Every call runs tvlctl in this process over the serial path, with wifi as the command.
        return runTvlctlHere(QStringList{"--serial", path, "wifi"} + arguments);
    }
};

} // namespace

class TestWiFiCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void usageErrors_data();
    void usageErrors();
    void show_data();
    void show();
    void refusedBeforeConnecting_data();
    void refusedBeforeConnecting();
    void setWritesAndReadsBack_data();
    void setWritesAndReadsBack();
    void factory();
    void otherModelsHaveNoWiFi();
};

void TestWiFiCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The serial port named here is never opened; no simulator exists for these rows.
    const QStringList serial{"--serial", "/dev/ttyUSB0", "wifi"};
    QTest::newRow("no action") << serial << "wifi needs show, set or factory";
    QTest::newRow("unknown action")
        << serial + QStringList{"list"} << "wifi: unknown action 'list' (show, set or factory)";
    QTest::newRow("set without values")
        << serial + QStringList{"set"} << "wifi set needs --ssid, --passphrase or --channel";
    // Channels run from 1 to 11; both the spaced form and the = form are checked at each bound.
    QTest::newRow("channel 12") << serial + QStringList{"set", "--channel", "12"}
                                << "--channel takes 1 to 11, not '12'";
    QTest::newRow("channel 0") << serial + QStringList{"set", "--channel=0"}
                               << "--channel takes 1 to 11, not '0'";
    QTest::newRow("factory without --yes")
        << serial + QStringList{"factory"}
        << "wifi factory needs --yes: it gives the WiFi interface its factory "
           "name and pass phrase";
    QTest::newRow("values with show") << serial + QStringList{"show", "--ssid", "Boat"}
                                      << "--ssid, --passphrase and --channel go with wifi set";
    QTest::newRow("json with set")
        << serial + QStringList{"set", "--channel", "3", "--json"} << "--json goes with wifi show";
    // wifi is refused over TCP whether or not anything listens there.
    QTest::newRow("over TCP") << QStringList{"--tcp", "127.0.0.1", "wifi", "show"}
                              << "wifi works over the serial port only: --serial PORT";
    QTest::newRow("no connection")
        << QStringList{"wifi", "show"}
        << "wifi needs a connection: --tcp, --udp, --udp-all or --serial";
}

void TestWiFiCommand::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CliResult r = runTvlctlHere(arguments);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QByteArray());
    // Argument errors add the help hint as a second line on standard error.
    QCOMPARE(
        QString::fromUtf8(r.err),
        QStringLiteral("tvlctl: %1\nTry 'tvlctl --help' for more information.\n").arg(message));
}

void TestWiFiCommand::show_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << false;
    QTest::newRow("json") << true;
}

void TestWiFiCommand::show()
{
    QFETCH(bool, json);
    Device d;
    QVERIFY(!d.path.isEmpty());
    const CliResult r = d.wifi(json ? QStringList{"show", "--json"} : QStringList{"show"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    if (json) {
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value(QStringLiteral("ssid")).toString(), QStringLiteral("Boat"));
        QCOMPARE(o.value(QStringLiteral("passphrase")).toString(), QStringLiteral("sea breeze 7"));
        QCOMPARE(o.value(QStringLiteral("channel")).toInt(), 11);
    } else {
        QCOMPARE(r.out, QByteArray("ssid: Boat\npassphrase: sea breeze 7\nchannel: 11\n"));
    }
    // show sends one query after connecting and nothing more.
    QCOMPARE(received(d.sim), (ConnectWire + QList<QByteArray>{"$PKLVWI,Q"}));
}

void TestWiFiCommand::refusedBeforeConnecting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The dialog's messages are compared exactly as they are written.
    const QString ssidLength =
        QStringLiteral("No SSID entered or SSID too long (maximum 32 char.)");
    QTest::newRow("empty SSID") << QStringList{"--ssid", ""} << ssidLength;
    // One character above the 32 allowed.
    QTest::newRow("SSID of 33") << QStringList{"--ssid", QString(33, QLatin1Char('s'))}
                                << ssidLength;
    QTest::newRow("comma in SSID")
        << QStringList{"--ssid=Bo,at"} << "Invaid character in SSID (!$*\\^ or ,)";
    // 7 is one below the minimum of 8, and 32 below is one above the maximum of 31.
    QTest::newRow("pass phrase of 7")
        << QStringList{"--passphrase", "1234567"} << "Password must be at least 8 characters";
    QTest::newRow("pass phrase of 32") << QStringList{"--passphrase", QString(32, QLatin1Char('p'))}
                                       << "Password too long (maximum 31 char.)";
    // A valid channel does not rescue a pass phrase holding a caret.
    QTest::newRow("caret in pass phrase")
        << QStringList{"--passphrase", "sea^breeze", "--channel", "3"}
        << "Invaid character in password (!$*\\^ or ,)";
    // The first of the dialog's messages, on one line.
    QTest::newRow("both wrong") << QStringList{"--ssid", "", "--passphrase", "short"} << ssidLength;
}

void TestWiFiCommand::refusedBeforeConnecting()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Device d;
    const CliResult r = d.wifi(QStringList{"set"} + arguments);
    // Exit code 1 with no help hint: the arguments parse, but their values fail the dialog's
    // checks.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("tvlctl: %1\n").arg(message));
    // Not even the connecting sentences were received: the checks run before the port is used.
    QCOMPARE(received(d.sim), QList<QByteArray>{});
}

void TestWiFiCommand::setWritesAndReadsBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<QByteArray>("passPhrase");
    QTest::addColumn<int>("channel");
    // Only the SSID is given, so the write carries the device's existing pass phrase and channel
    // read by the preceding query.
    QTest::newRow("32-character SSID only")
        << QStringList{"--ssid", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}
        << QByteArray("$PKLVWI,W,ABCDEFGHIJKLMNOPQRSTUVWXYZ012345,sea breeze 7,11")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345") << QByteArray("sea breeze 7") << 11;
    QTest::newRow("8-character pass phrase and channel 1")
        << QStringList{"--passphrase=12345678", "--channel", "1"}
        << QByteArray("$PKLVWI,W,Boat,12345678,1") << QByteArray("Boat") << QByteArray("12345678")
        << 1;
    // Every field given, with the pass phrase at its maximum of 31 characters.
    QTest::newRow("everything, 31-character pass phrase")
        << QStringList{"--ssid",    "My Boat", "--passphrase", "a pass phrase of 31 characters.",
                       "--channel", "6"}
        << QByteArray("$PKLVWI,W,My Boat,a pass phrase of 31 characters.,6")
        << QByteArray("My Boat") << QByteArray("a pass phrase of 31 characters.") << 6;
}

void TestWiFiCommand::setWritesAndReadsBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, ssid);
    QFETCH(QByteArray, passPhrase);
    QFETCH(int, channel);
    Device d;
    const CliResult r = d.wifi(QStringList{"set"} + arguments);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    const QByteArray shown = "ssid: " + ssid + "\npassphrase: " + passPhrase +
                             "\nchannel: " + QByteArray::number(channel) + '\n';
    QCOMPARE(r.out, shown);
    // set first queries the current values and then writes all three fields in one sentence.
    QCOMPARE(received(d.sim), (ConnectWire + QList<QByteArray>{"$PKLVWI,Q", sent}));
    QCOMPARE(deviceWiFi(d.sim), (TSimWiFi{ssid, passPhrase, channel}));
    // A separate show prints the same lines, so set's output is what the device now holds.
    QCOMPARE(d.wifi({"show"}).out, shown);
}

void TestWiFiCommand::factory()
{
    Device d;
    const CliResult r = d.wifi({"factory", "--yes"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    // The values shown are those read back by the query that follows the reset, not values the
    // tool assumes.
    QCOMPARE(r.out, QByteArray("ssid: Trevalo-10234\npassphrase: WaveTrek\nchannel: 6\n"));
    // The reset sentence goes first, then the query whose answer is printed.
    QCOMPARE(received(d.sim), (ConnectWire + QList<QByteArray>{"$PKLVWI,A", "$PKLVWI,Q"}));
    QCOMPARE(deviceWiFi(d.sim), (TSimWiFi{"Trevalo-10234", "WaveTrek", 6}));
}

void TestWiFiCommand::otherModelsHaveNoWiFi()
{
    Device d(TSimModel::Usb);
    const CliResult r = d.wifi({"set", "--channel", "3"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.errLines().size(), 1);
    // Only the start of the message is fixed; the rest depends on the model reported.
    QVERIFY2(r.err.startsWith("tvlctl: wifi needs a Trevalo-3Wi; the multiplexer is "),
             r.err.constData());
    // The refusal comes once the model is known, before any WiFi query is sent.
    QVERIFY(!received(d.sim).contains("$PKLVWI,Q"));
}

QTEST_MAIN(TestWiFiCommand)
#include "tst_wifi.moc"
