// tvlctl routes|modbus|mobs show and routes capture against a simulated
// multiplexer: the tables as the grids show them, the routing section a
// capture writes, and the arguments refused before anything connects.

#include "cli/clitest.h"
#include "sim/simhost.h"
#include "sim/simn2kbus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Runs tvlctl's table commands as a separate process against a simulator seeded by deviceTables
// with one Modbus entry, one MOB entry and two routes. The routes differ in inputs, divider and
// device. The show tests compare the text grid and the JSON form with fixed expectations, and
// refusedArguments expects exit code 2 with no simulator at all. captureWritesTheRoutingSection
// keeps feeding sentences carrying tag blocks to a simulator while a two-second capture runs. It
// then checks that the capture rewrote only the [Routing] section of an existing file.
void deviceTables(TMuxConfig &c)
{
    // Inputs 0x03 appear as x under inputs 1 and 2; divider 0 and device 0 leave the Div and
    // Device cells blank in the grid.
    c.AddRoute("GPRMC", 0x03, 0, 0x21, 0, 255);
    // Input 0x80 appears as x under NMEA 2000 Sources N, and divider 10 and the device value
    // appear in their own columns.
    c.AddRoute("IIHDG", 0x80, 10, 0x03, 0x00A1B2C3D4E5F601ull, 255);
    // The 7 passed here reappears in the Status column as E 07.
    c.AddModbus(1, 100, 7, "ENGINE", 'C', 'C', 1, 0, 'I', 'H');
    // The flag 'A' appears as x in the AL column.
    c.AddMob("972123456", 'A');
}

} // namespace

class TestCliTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showPrintsTheGridColumns_data();
    void showPrintsTheGridColumns();
    void showJson();
    void refusedArguments_data();
    void refusedArguments();
    void captureWritesTheRoutingSection();
};

void TestCliTables::showPrintsTheGridColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("expected");
    // A device with NMEA 2000 and free inputs and outputs, no SeaTalk, no WiFi.
    QTest::newRow("routes")
        << "routes"
        << QByteArray("#   Inputs 1  Inputs 2  Inputs 3  Inputs 4  Inputs C  Inputs H  "
                      "NMEA 2000 Sources N  Device            Sentence  Div  Outputs 1  "
                      "Outputs 2  Outputs ST  Outputs PC  Outputs W\n"
                      "1   x         x         -         -         -         -         "
                      "-                                      GPRMC          x          "
                      "-                      x\n"
                      "2   -         -         -         -         -         -         "
                      "x                    00A1B2C3D4E5F601  IIHDG     10   x          "
                      "x                      -\n");
    // Each column is as wide as its widest cell, header included, plus two spaces; a changed
    // header or value moves every cell after it.
    QTest::newRow("modbus")
        << "modbus"
        << QByteArray("#   Modbus Slave Slv  Modbus Slave Reg  Modbus Slave T  Modbus Slave D  "
                      "Modbus Slave R  Modbus Slave P  XDR Sentence T  XDR Sentence Transducer ID  "
                      "XDR Sentence U  Status\n"
                      "1   1                 100               H               I               "
                      "                1               C               ENGINE                      "
                      "C               E 07\n");
    // The MMSI column is eleven wide because its nine-digit value is longer than the header.
    QTest::newRow("mobs") << "mobs" << QByteArray("#   MMSI       AL\n1   972123456  x\n");
}

void TestCliTables::showPrintsTheGridColumns()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, expected);
    TSimHost sim;
    sim.run([](TSimDevice &d) { deviceTables(d.config()); });
    const CliResult r = runTvlctl(
        {QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), table, QStringLiteral("show")});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    // Prints the whole output when it differs, so the full grid can be seen beside the failed
    // comparison.
    if (r.out != expected) qWarning().noquote() << r.out;
    QCOMPARE(r.out, expected);
}

void TestCliTables::showJson()
{
    TSimHost sim;
    sim.run([](TSimDevice &d) { deviceTables(d.config()); });
    const CliResult r =
        runTvlctl({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("routes"),
                   QStringLiteral("show"), QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    // JSON output is an array with one object per row, keyed by the grid's column headers.
    const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(rows.size(), 2);
    const QJsonObject second = rows.at(1).toObject();
    QCOMPARE(second.value(QStringLiteral("Sentence")).toString(), QStringLiteral("IIHDG"));
    QCOMPARE(second.value(QStringLiteral("Device")).toString(), QStringLiteral("00A1B2C3D4E5F601"));
    QCOMPARE(second.value(QStringLiteral("Div")).toString(), QStringLiteral("10"));
    // Cells that are ticks in the grid are JSON booleans, not strings.
    QCOMPARE(second.value(QStringLiteral("NMEA 2000 Sources N")), QJsonValue(true));
    QCOMPARE(second.value(QStringLiteral("Outputs ST")),
             QJsonValue(QJsonValue::Null)); // no SeaTalk input
    // A zero device value is null in JSON, as it is blank in the grid, rather than sixteen zeros.
    QCOMPARE(rows.at(0).toObject().value(QStringLiteral("Device")), QJsonValue(QJsonValue::Null));
}

void TestCliTables::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    // No simulator is started for any of these rows; every expected result is a refusal based on
    // the arguments.
    const QStringList tcp{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1")};
    QTest::newRow("no action") << tcp + QStringList{"routes"}
                               << QByteArray("tvlctl: routes needs show or capture\n");
    QTest::newRow("modbus capture")
        << tcp + QStringList{"modbus", "capture"}
        << QByteArray("tvlctl: modbus: unknown action 'capture' (show)\n");
    QTest::newRow("capture without seconds")
        << tcp + QStringList{"routes", "capture"}
        << QByteArray("tvlctl: routes capture needs --seconds S\n");
    QTest::newRow("show with a file") << tcp + QStringList{"mobs", "show", "-o", "x.ini"}
                                      << QByteArray("tvlctl: mobs show takes only --json\n");
    // The seconds value must be from 1 to 2000000, so 0 is refused with the value quoted.
    QTest::newRow("bad seconds")
        << tcp + QStringList{"routes", "capture", "--seconds", "0"}
        << QByteArray("tvlctl: --seconds needs a number of seconds above 0 and at most "
                      "2000000, not '0'\n");
    // --udp-all on its own is not enough for a table command, which needs one of the other
    // connection options.
    QTest::newRow("monitoring only")
        << QStringList{"--udp-all", "127.0.0.1:1", "routes", "show"}
        << QByteArray("tvlctl: --udp-all only monitors; routes needs --udp, --tcp or "
                      "--serial\n");
}

void TestCliTables::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const CliResult r = runTvlctl(arguments);
    // Exit code 2 marks an argument error, here as in the wifi command.
    QCOMPARE(r.exitCode, 2);
    // Only the first line of standard error is compared; value(0) gives an empty array when there
    // are no lines, and the comparison then fails.
    QCOMPARE(r.errLines().value(0) + '\n', message);
    QCOMPARE(r.out, QByteArray());
}

void TestCliTables::captureWritesTheRoutingSection()
{
    TSimSettings settings;
    // Tag blocks are enabled in the simulator's settings, and the sentences sent below begin with
    // a \s: source field.
    settings.tagBlocks = true;
    TSimHost sim(settings);
    // The device starts with one route: GPRMC from input 1 (0x01) to outputs 0x03.
    sim.run([](TSimDevice &d) { d.config().AddRoute("GPRMC", 0x01, 0, 0x03, 0, 255); });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("boat.ini"));
    {
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // An older file with an unrelated section and a stale route; the capture must keep the one
        // and replace the other.
        existing.write("[Other]\r\nkey=kept\r\n[Routing]\r\nR01=OLD,01,00,01,0000000000000000\r\n");
    }
    const auto process =
        startTvlctl({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("routes"),
                     QStringLiteral("capture"), QStringLiteral("--seconds"), QStringLiteral("2"),
                     QStringLiteral("-o"), file});
    // The traffic goes on while the tool captures; what came before its
    // read is simply not captured.
    while (process->state() != QProcess::NotRunning) {
        // Each pass sends GPRMC tagged as from input 2 and IIHDG tagged with NMEA 2000 sources 0A
        // and 0B (10 and 11), so traffic continues for the whole capture.
        sim.sendSentence(
            "\\s:TVL3SIM-2*7C\\$GPRMC,120000,A,5230.000,N,01320.000,E,5.2,90.0,010124,,");
        sim.sendSentence("\\s:TVL3SIM#0A*31\\$IIHDG,90.0,,,,");
        sim.sendSentence("\\s:TVL3SIM#0B*32\\$IIHDG,91.0,,,,");
        // Waits at most 50 ms per pass, so the sentences keep flowing until the process exits.
        process->waitForFinished(50);
    }
    const CliResult r = finishTvlctl(*process);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    QVERIFY2(content.contains("[Other]\r\nkey=kept\r\n"), content);
    // The stale R01=OLD route is gone: the capture's [Routing] replaces the old section rather
    // than adding to it.
    QVERIFY2(!content.contains("OLD"), content);
    // The device's route widened by input 2, one entry per NMEA 2000 source;
    // the bus's device at 10 gives its NAME, nothing claimed 11.
    const uint64_t nameAt10 = sim.run(
        [](TSimDevice &d) { return d.bus().devices().at(d.bus().indexOfAddress(10)).name; });
    // Formats the NAME as the file does: upper-case hex padded to sixteen digits, so 0xA1B2 would
    // become 000000000000A1B2.
    const QByteArray nameText = QByteArray::number(nameAt10, 16).toUpper().rightJustified(16, '0');
    // R01 goes from inputs 01 to 03 because GPRMC was also seen from input 2; source 10 gives an
    // IIHDG entry with its NAME, and source 11 one with sixteen zeros.
    QVERIFY2(content.contains("[Routing]\r\nR01=GPRMC,03,00,03,0000000000000000\r\n"
                              "R02=IIHDG,80,00,30," +
                              nameText +
                              "\r\n"
                              "R03=IIHDG,80,00,30,0000000000000000\r\n"),
             content);
    // A capture writes only the routing table and adds no [Configuration] section to the file.
    QVERIFY2(!content.contains("[Configuration]"), content);
}

QTEST_MAIN(TestCliTables)
#include "tst_tables.moc"
