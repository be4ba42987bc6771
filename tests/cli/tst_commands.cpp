// ports, identify and send, run as a program against the simulated
// multiplexer over loopback TCP.

#include "cli/clitest.h"
#include "cli/scripteddevice.h"
#include "link/comm.h"
#include "sim/simhost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portsListsThePortBox();
    void identify_data();
    void identify();
    void identifyOfUnsupportedDeviceStillTells();
    void identifyOfABareVersionReply();
    void sendAndWait_data();
    void sendAndWait();
    void sendWritesEachTextInOrder();
};

void TestCommands::portsListsThePortBox()
{
    const CliResult r = runTvlctl({QStringLiteral("ports")});
    QCOMPARE(r.exitCode, 0);
    QStringList shown;
    for (const QByteArray &line : r.outLines())
        shown << QString::fromLocal8Bit(line);
    QCOMPARE(shown, TComm().PortCaptions);
    QCOMPARE(shown.mid(0, 3), QStringList({"UDP All", "UDP", "TCP"}));
}

void TestCommands::identify_data()
{
    QTest::addColumn<TSimModel>("model");
    QTest::addColumn<bool>("oldFirmware");
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("modelName");

    QTest::newRow("USB") << TSimModel::Usb << false << "A001" << "Trevalo-3 USB";
    QTest::newRow("USB with NMEA 2000") << TSimModel::UsbN2K << false << "A011" << "Trevalo-3 USB with NMEA 2000";
    QTest::newRow("Ethernet") << TSimModel::Ethernet << false << "A002" << "Trevalo-3E";
    QTest::newRow("WiFi") << TSimModel::WiFi << false << "A013" << "Trevalo-3Wi";
    // Identification works whatever the firmware; only reading needs 3.10.
    QTest::newRow("old firmware") << TSimModel::Usb << true << "A001" << "Trevalo-3 USB";
}

void TestCommands::identify()
{
    QFETCH(TSimModel, model);
    QFETCH(bool, oldFirmware);
    QFETCH(QString, capabilities);
    QFETCH(QString, modelName);
    TSimSettings settings;
    settings.model = model;
    TSimHost sim(settings);
    TSimFaults faults;
    faults.oldFirmware = oldFirmware;
    sim.setFaults(faults);
    QCOMPARE(QStringLiteral("%1").arg(SimCapabilityWord(model), 4, 16, QLatin1Char('0')).toUpper(), capabilities);
    const QString address = tcpAddress(sim.listenTcp());
    const QString firmware = oldFirmware ? QString::fromLatin1(SimOldFirmwareVersion) : QStringLiteral("3.10.1");

    const CliResult text = runTvlctl({QStringLiteral("--tcp"), address, QStringLiteral("identify")});
    QCOMPARE(text.err, QByteArray());
    QCOMPARE(text.exitCode, 0);
    const QByteArray expected = QStringLiteral("device: %1\nfirmware: %2\nserial: 10234\ncapabilities: %3\nmodel: %4\n")
                                    .arg(SimDefaultDeviceName(model), firmware, capabilities, modelName)
                                    .toUtf8();
    QCOMPARE(text.out, expected);

    const CliResult json = runTvlctl({QStringLiteral("--tcp"), address, QStringLiteral("identify"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.size(), 5);
    QCOMPARE(object.value(QStringLiteral("device")).toString(), SimDefaultDeviceName(model));
    QCOMPARE(object.value(QStringLiteral("firmware")).toString(), firmware);
    QCOMPARE(object.value(QStringLiteral("serial")).toString(), QStringLiteral("10234"));
    QCOMPARE(object.value(QStringLiteral("capabilities")).toString(), capabilities);
    QCOMPARE(object.value(QStringLiteral("model")).toString(), modelName);
}

void TestCommands::identifyOfUnsupportedDeviceStillTells()
{
    TSimHost sim;
    TSimFaults faults;
    faults.badCapability = true;
    sim.setFaults(faults);
    const CliResult r = runTvlctl({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("identify")});
    // What it is gets printed; that tvlctl cannot work with it is a failure.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("tvlctl: This version of TVLConfig does not support the connected multiplexer.\n"));
    QVERIFY(r.out.contains("\nserial: 10234\n"));
}

void TestCommands::identifyOfABareVersionReply()
{
    TScriptedDevice device({"$PKLVVER", {}, 0, {}});
    const CliResult r = runTvlctl({QStringLiteral("--tcp"), tcpAddress(device.port()), QStringLiteral("identify")});
    QCOMPARE(r.exitCode, 1);
    // The one line names the sentence that lacked the field.
    QCOMPARE(r.err, "tvlctl: Missing field 1 in sentence: " + FrameSentence("$PKLVVER").chopped(2) + "\n");
    QCOMPARE(r.out, QByteArray());
}

void TestCommands::sendAndWait_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("wait");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<QByteArray>>("replies");

    QTest::newRow("by address") << QStringList{"PKLVSP,C,1,2,3,4,5"} << "PKLVSP" << 0
                                << QList<QByteArray>{FrameSentence("$PKLVSP,R,1,2,3,4,5").chopped(2)};
    QTest::newRow("by kind, one reply each")
        << QStringList{"$PKLVCF,C,3,2", "PKLVCF,C,3,3"} << "6" << 0
        << QList<QByteArray>{FrameSentence("$PKLVCF,R,3,2").chopped(2), FrameSentence("$PKLVCF,R,3,3").chopped(2)};
    QTest::newRow("ready after a dump") << QStringList{"PKLVCFQ"} << "$PKLVRDY" << 0
                                        << QList<QByteArray>{FrameSentence("$PKLVRDY").chopped(2)};
    // The read's own "$PKLVRDY" has come and gone before anything is sent.
    QTest::newRow("no ready for a keep-alive") << QStringList{"PKLVCF,A"} << "PKLVRDY" << 1 << QList<QByteArray>{};
}

void TestCommands::sendAndWait()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, wait);
    QFETCH(int, exitCode);
    QFETCH(QList<QByteArray>, replies);
    TSimHost sim;
    const QStringList arguments = QStringList{QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("send")} +
                                  texts + QStringList{QStringLiteral("--wait"), wait, QStringLiteral("--timeout"), QStringLiteral("500")};
    const CliResult r = runTvlctl(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.outLines(), replies);
    QCOMPARE(r.err, exitCode ? QByteArray("tvlctl: Multiplexer does not respond\n") : QByteArray());
}

void TestCommands::sendWritesEachTextInOrder()
{
    TSimHost sim;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bad or missing checksum")));
    const CliResult r = runTvlctl({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("send"),
                                   QStringLiteral("PKLVCF,C,3,2"), QStringLiteral("$PKLVUI,C,NEWID"),
                                   QStringLiteral("$PKLVCF,A*00")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, QByteArray());

    // "$" and the checksum are added; a text with its own "*" goes as it is.
    QList<TSimLine> lines = sim.run([](TSimDevice &d) { return d.receivedLines(); });
    while (!lines.isEmpty() && !lines.first().text.startsWith("$PKLVCFQ"))
        lines.removeFirst();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(1).text, FrameSentence("$PKLVCF,C,3,2").chopped(2));
    QCOMPARE(lines.at(2).text, FrameSentence("$PKLVUI,C,NEWID").chopped(2));
    QCOMPARE(lines.at(3).text, QByteArray("$PKLVCF,A*00"));
    QVERIFY(!lines.at(3).checksumOk);
    QCOMPARE(sim.run([](TSimDevice &d) { return d.config().PrioTimeout; }), 2);
    QCOMPARE(sim.run([](TSimDevice &d) { return d.config().UniqueID.text(); }), QStringLiteral("NEWID"));
}

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
