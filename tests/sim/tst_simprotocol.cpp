// The simulated device's host protocol, proven against literal wire text.

#include "nmea/sentence.h"
#include "sim/simauxiliary.h"
#include "sim/simconfig.h"
#include "sim/simdevice.h"
#include "simprobe.h"

#include <QTest>

// Each slot builds a TSimDevice from quickSettings, wraps it in a TSimProbe, sends literal
// sentences and compares the lines taken back, the device counters or the stored configuration.
// Sentences are sent and compared without their CR LF.
class TestSimProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void identification_data();
    void identification();
    void checksumIsChecked_data();
    void checksumIsChecked();
    void tcpFramingAndTagBlock();
    void settingEcho_data();
    void settingEcho();
    void dumpOfFactorySettings_data();
    void dumpOfFactorySettings();
    void routeStore();
    void modbusAndMobStore();
    void emptyStoreGivesTwoReadies();
    void factoryReset();
    void keepAliveIsSilent();
    void noAnswers();
    void lateAnswersKeepTheirOrder();
    void wifi();
    void wifiOnlyOnTheWiFiModel();
    void statisticsStream();
    void navigationDatabase();
    void overflowNotice();
    void receivedLogIsBounded();
};

void TestSimProtocol::identification_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("oldFirmware");
    QTest::addColumn<bool>("badCapability");
    QTest::addColumn<QByteArray>("reply");
    // Reply fields are firmware version, product name, serial 10234 and capability field. Only the
    // model changes the name and the capability digits. The old-firmware row changes the version
    // to 3.6.0, and the bad-capability row changes the capability from A011 to 6011. Each checksum
    // after the * changes to match.
    QTest::newRow("usb") << int(TSimModel::Usb) << false << false << QByteArray("$PKLVVER,3.10.1,Trevalo-3,10234,A001*4E");
    QTest::newRow("usb-n2k") << int(TSimModel::UsbN2K) << false << false
                             << QByteArray("$PKLVVER,3.10.1,Trevalo-3,10234,A011*4F");
    QTest::newRow("3e") << int(TSimModel::Ethernet) << false << false << QByteArray("$PKLVVER,3.10.1,Trevalo-3E,10234,A002*08");
    QTest::newRow("3wi") << int(TSimModel::WiFi) << false << false << QByteArray("$PKLVVER,3.10.1,Trevalo-3Wi,10234,A013*73");
    QTest::newRow("old firmware") << int(TSimModel::UsbN2K) << true << false
                                  << QByteArray("$PKLVVER,3.6.0,Trevalo-3,10234,A011*79");
    QTest::newRow("bad capability") << int(TSimModel::UsbN2K) << false << true
                                    << QByteArray("$PKLVVER,3.10.1,Trevalo-3,10234,6011*38");
}

void TestSimProtocol::identification()
{
    QFETCH(int, model);
    QFETCH(bool, oldFirmware);
    QFETCH(bool, badCapability);
    QFETCH(QByteArray, reply);
    TSimDevice device(quickSettings(TSimModel(model)));
    // The faults are set before the probe is built, so the device holds them for the first
    // command.
    TSimFaults f;
    f.oldFirmware = oldFirmware;
    f.badCapability = badCapability;
    device.setFaults(f);
    TSimProbe probe(device);
    probe.send("$PKLVVER*40");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{reply});
}

void TestSimProtocol::checksumIsChecked_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("good");
    // Hex digits after the * may be lower case. A missing checksum, a single digit or a non-hex
    // digit each counts as an error.
    QTest::newRow("correct") << QByteArray("$PKLVVER*40") << true;
    QTest::newRow("lower-case digits") << QByteArray("$PKLVDR,C,8f,1,3,0*14") << true;
    QTest::newRow("wrong") << QByteArray("$PKLVVER*41") << false;
    QTest::newRow("missing") << QByteArray("$PKLVVER") << false;
    QTest::newRow("one digit") << QByteArray("$PKLVVER*4") << false;
    QTest::newRow("not hex") << QByteArray("$PKLVVER*4G") << false;
}

void TestSimProtocol::checksumIsChecked()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, good);
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    probe.send(line);
    // A bad line is still counted and logged, with checksumOk false. It is only left unanswered.
    QCOMPARE(device.checksumErrors(), good ? 0 : 1);
    QCOMPARE(device.receivedCount(), 1);
    QCOMPARE(device.receivedLines().size(), 1);
    QCOMPARE(device.receivedLines().first().text, line);
    QCOMPARE(device.receivedLines().first().checksumOk, good);
    QCOMPARE(probe.takeLines().isEmpty(), !good); // a bad sentence is not acted on
}

void TestSimProtocol::tcpFramingAndTagBlock()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // A TCP write ends every line with an extra CR LF; a line may also carry a
    // TAG block and arrive in pieces.
    probe.sendRaw("$PKLVCF,A*69\r\n\r\n$PKLV");
    probe.sendRaw("VER*40\r\n\r\n\\s:HOST*49\\$PKLVVER*40\r\n");
    QCOMPARE(device.checksumErrors(), 0);
    QCOMPARE(device.receivedSentences(),
             (QList<QByteArray>{"$PKLVCF,A*69", "$PKLVVER*40", "\\s:HOST*49\\$PKLVVER*40"}));
    QCOMPARE(probe.takeLines().size(), 2);
}

void TestSimProtocol::settingEcho_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("echo");
    // Each row's echo is the command with C turned into R and a new checksum. Values the device
    // refuses are replaced: 9 and x become 0 in the speeds, GPS becomes empty, an over-long unique
    // ID falls back to TVL3SIM, a 6 in the input modes becomes 0, and source address 252 becomes
    // 20. Hex comes back upper case and padded, so "3" becomes "03".
    QTest::newRow("speeds") << QByteArray("$PKLVSP,C,1,2,3,4,5*70") << QByteArray("$PKLVSP,R,1,2,3,4,5*61");
    QTest::newRow("speeds, bad fields kept") << QByteArray("$PKLVSP,C,9,1,x,2,5*36") << QByteArray("$PKLVSP,R,0,1,0,2,5*66");
    QTest::newRow("priority time-out") << QByteArray("$PKLVCF,C,3,4*6C") << QByteArray("$PKLVCF,R,3,4*7D");
    QTest::newRow("talker IDs") << QByteArray("$PKLVID,C,GP,HE,,SD,II*42") << QByteArray("$PKLVID,R,GP,HE,,SD,II*53");
    QTest::newRow("talker ID too long") << QByteArray("$PKLVID,C,GPS,HE,,SD,II*11") << QByteArray("$PKLVID,R,,HE,,SD,II*44");
    QTest::newRow("unique ID") << QByteArray("$PKLVUI,C,BOAT1*77") << QByteArray("$PKLVUI,R,BOAT1*66");
    QTest::newRow("unique ID too long") << QByteArray("$PKLVUI,C,ABCDEFGHIJKLM*1F") << QByteArray("$PKLVUI,R,TVL3SIM*65");
    QTest::newRow("default routes") << QByteArray("$PKLVDR,C,13,2,00,0*78") << QByteArray("$PKLVDR,R,13,2,00,0*69");
    QTest::newRow("default routes, lower case") << QByteArray("$PKLVDR,C,8f,1,3,0*14") << QByteArray("$PKLVDR,R,8F,1,03,0*15");
    QTest::newRow("input modes") << QByteArray("$PKLVIN,C,7,5,4,8*67") << QByteArray("$PKLVIN,R,7,5,4,8*76");
    QTest::newRow("input modes, placeholders refused") << QByteArray("$PKLVIN,C,0,6,0,6*69") << QByteArray("$PKLVIN,R,0,0,0,0*78");
    QTest::newRow("priorities") << QByteArray("$PKLVPR,C,10,0,1,2,6*44") << QByteArray("$PKLVPR,R,10,0,1,2,6*55");
    QTest::newRow("options") << QByteArray("$PKLVOP,C,00008001*54") << QByteArray("$PKLVOP,R,00008001*45");
    QTest::newRow("options, lower case") << QByteArray("$PKLVOP,C,ffffffff*5D") << QByteArray("$PKLVOP,R,FFFFFFFF*4C");
    QTest::newRow("conversions") << QByteArray("$PKLVCNV,C,00000FFF*6F") << QByteArray("$PKLVCNV,R,00000FFF*7E");
    QTest::newRow("N2K options") << QByteArray("$PKLVNO,C,C000040B*46") << QByteArray("$PKLVNO,R,C000040B*57");
    QTest::newRow("device functions") << QByteArray("$PKLVNF,C,33,0,5,21,2,1*63") << QByteArray("$PKLVNF,R,33,0,5,21,2,1*72");
    QTest::newRow("source addresses") << QByteArray("$PKLVNA,C,-,12,13,-,15,16*63") << QByteArray("$PKLVNA,R,-,12,13,-,15,16*72");
    QTest::newRow("source address 252 refused") << QByteArray("$PKLVNA,C,252,1,2,3,4,5*65") << QByteArray("$PKLVNA,R,20,1,2,3,4,5*43");
    QTest::newRow("device instances") << QByteArray("$PKLVND,C,0,1,2,3,4,255*62") << QByteArray("$PKLVND,R,0,1,2,3,4,255*73");
}

void TestSimProtocol::settingEcho()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, echo);
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    probe.send(command);
    QCOMPARE(probe.takeLines(), QList<QByteArray>{echo});
    // The device holds what it echoed: the dump says the same.
    probe.send("$PKLVCFQ*55");
    QVERIFY(probe.takeLines().contains(echo));
}

void TestSimProtocol::dumpOfFactorySettings_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QList<QByteArray>>("dump");
    // The factory dump order is CF, SP, ID, UI, DR, IN, PR, OP, CNV, NO, NF, NA, ND, closed by
    // RDY. The plain USB model differs only at indices 6, 9 and 11 (PR, NO and NA), and its source
    // addresses are all dashes.
    const QList<QByteArray> n2k = {
        "$PKLVCF,R,3,1*78",        "$PKLVSP,R,0,0,0,3,0*63",       "$PKLVID,R,,,,,II*5E",
        "$PKLVUI,R,TVL3SIM*65",    "$PKLVDR,R,1F,1,01,0*1E",       "$PKLVIN,R,0,0,0,0*78",
        "$PKLVPR,R,1,0,0,0,2*62",  "$PKLVOP,R,00000000*4C",        "$PKLVCNV,R,00000001*09",
        "$PKLVNO,R,0000000B*20",   "$PKLVNF,R,1,0,0,0,0,0*76",     "$PKLVNA,R,20,21,22,23,24,25*71",
        "$PKLVND,R,0,0,0,0,0,0*75", "$PKLVRDY*4E"};
    QList<QByteArray> plain = n2k;
    plain[6] = "$PKLVPR,R,1,0,0,0,0*60";
    plain[9] = "$PKLVNO,R,00000000*52";
    plain[11] = "$PKLVNA,R,-,-,-,-,-,-*70";
    QTest::newRow("usb-n2k") << int(TSimModel::UsbN2K) << n2k;
    QTest::newRow("usb") << int(TSimModel::Usb) << plain;
}

void TestSimProtocol::dumpOfFactorySettings()
{
    QFETCH(int, model);
    QFETCH(QList<QByteArray>, dump);
    TSimDevice device(quickSettings(TSimModel(model)));
    TSimProbe probe(device);
    probe.send("$PKLVCFQ*55");
    QCOMPARE(probe.takeLines(), dump);
}

void TestSimProtocol::routeStore()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // DELETE answers RDY at once and opens a store. The entries after it get no answer. The store
    // stays open until a second, later RDY, which QTRY_COMPARE waits for.
    probe.send("$PKLVRTE,C,DELETE*18");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{"$PKLVRDY*4E"});
    probe.send("$PKLVRTE,C,GPRMC,03,0,21,0000000000000000*7A");
    probe.send("$PKLVRTE,C,WIMWV,80,5,01,C0F082002FA1A7E2*65");
    QVERIFY(probe.takeLines().isEmpty()); // no answer per entry
    QVERIFY(device.configHandler().storeOpen());
    QTRY_COMPARE(probe.lines(), QList<QByteArray>{"$PKLVRDY*4E"});
    probe.clear();
    QCOMPARE(device.config().Routes.size(), 2);

    probe.send("$PKLVCFQ*55");
    const QList<QByteArray> dump = probe.takeLines();
    // Stored routes appear in the dump as R lines, after other lines and in the order they were
    // sent.
    const qsizetype first = dump.indexOf("$PKLVRTE,R,GPRMC,03,0,21,0000000000000000*6B");
    QVERIFY(first > 0);
    QCOMPARE(dump.value(first + 1), QByteArray("$PKLVRTE,R,WIMWV,80,5,01,C0F082002FA1A7E2*74"));
    QCOMPARE(dump.last(), QByteArray("$PKLVRDY*4E"));
}

void TestSimProtocol::modbusAndMobStore()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    probe.send("$PKLVMB,C,DELETE*54");
    probe.send("$PKLVMB,C,X,1,30001,I,F,R,2,P,B,BARO1*68");
    // Only DELETE's immediate RDY is there at once, even with an entry sent right behind it. The
    // closing RDY comes later.
    QCOMPARE(probe.takeLines(), QList<QByteArray>{"$PKLVRDY*4E"});
    QTRY_COMPARE(probe.lines(), QList<QByteArray>{"$PKLVRDY*4E"});
    probe.clear();

    // The AIS MOB table is stored without answers; an MMSI of 8 digits is refused.
    probe.send("$PKLVMOB,C,DELETE*1B");
    probe.send("$PKLVMOB,C,244123456*37");
    probe.send("$PKLVMOB,C,12345678*0A");
    // Waiting twice the quiet gap gives any late RDY time to come, and none may.
    QTest::qWait(device.settings().quietGapMs * 2);
    QVERIFY(probe.takeLines().isEmpty());
    QCOMPARE(device.checksumErrors(), 0);

    probe.send("$PKLVCFQ*55");
    const QList<QByteArray> dump = probe.takeLines();
    // Stored entries come back with a field the command lacked: 00 on the MB line and V on the MOB
    // line.
    QVERIFY(dump.contains("$PKLVMB,R,X,1,30001,I,F,R,2,P,B,BARO1,00*55"));
    QVERIFY(dump.contains("$PKLVMOB,R,244123456,V*5C"));
    QCOMPARE(device.config().Mobs.size(), 1);
}

void TestSimProtocol::emptyStoreGivesTwoReadies()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // A route sent without DELETE still opens a store. The test waits for it to close and drops
    // its lines. A DELETE with no entries then still gives both RDYs and leaves Routes empty.
    probe.send("$PKLVRTE,C,GPRMC,03,0,21,0000000000000000*7A");
    QTRY_VERIFY(!device.configHandler().storeOpen());
    probe.takeLines();
    probe.send("$PKLVRTE,C,DELETE*18");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{"$PKLVRDY*4E"});
    QTRY_COMPARE(probe.lines(), QList<QByteArray>{"$PKLVRDY*4E"});
    probe.clear();
    QVERIFY(device.config().Routes.isEmpty());
}

void TestSimProtocol::factoryReset()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    probe.send("$PKLVCFQ*55");
    const QList<QByteArray> factory = probe.takeLines();
    probe.send("$PKLVSP,C,1,2,3,4,5*70");
    probe.send("$PKLVMOB,C,244123456*37");
    // RESET,1 restores the whole factory dump, including speeds and the MOB table, and leaves the
    // device out of the bootloader.
    probe.send("$PKLVRESET,1*49");
    probe.takeLines();
    probe.send("$PKLVCFQ*55");
    QCOMPARE(probe.takeLines(), factory);
    QVERIFY(!device.inBootloader());
}

void TestSimProtocol::keepAliveIsSilent()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    probe.send("$PKLVCF,A*69");
    probe.send("$PKLVCF,A*69");
    // Keep-alives are counted but never answered, so nothing is pending.
    QCOMPARE(device.keepAlives(), 2);
    QCOMPARE(probe.pending(), 0);
}

void TestSimProtocol::noAnswers()
{
    TSimDevice device(quickSettings());
    TSimFaults f;
    f.noAnswers = true;
    device.setFaults(f);
    TSimProbe probe(device);
    probe.send("$PKLVVER*40");
    probe.send("$PKLVSP,C,1,2,3,4,5*70");
    QCOMPARE(probe.pending(), 0);
    QCOMPARE(device.receivedSentences().size(), 2);
    // BaudIn2 being 2 comes from the second value of the SP command sent above.
    QCOMPARE(device.config().BaudIn2, 2); // it still acts, it only keeps quiet
}

void TestSimProtocol::lateAnswersKeepTheirOrder()
{
    TSimDevice device(quickSettings());
    TSimFaults f;
    // With a 50 ms delay nothing is pending at once. Both answers come later, in the order the
    // commands were sent.
    f.ackDelayMs = 50;
    device.setFaults(f);
    TSimProbe probe(device);
    probe.send("$PKLVSP,C,1,2,3,4,5*70");
    probe.send("$PKLVVER*40");
    QCOMPARE(probe.pending(), 0);
    QTRY_COMPARE(probe.lines(),
                 (QList<QByteArray>{"$PKLVSP,R,1,2,3,4,5*61", "$PKLVVER,3.10.1,Trevalo-3,10234,A011*4F"}));
}

void TestSimProtocol::wifi()
{
    TSimDevice device(quickSettings(TSimModel::WiFi));
    TSimProbe probe(device);
    // Q reports the access point settings, and W sets name, pass phrase and channel. In the
    // refused W the new name is taken while the pass phrase and channel from before stay. A gets
    // no answer, and afterwards the settings equal the factory ones.
    probe.send("$PKLVWI,Q*62");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{"$PKLVWI,AP,Trevalo-10234,WaveTrek,6*7B"});
    probe.send("$PKLVWI,W,MyBoat,secret123,11*62");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{"$PKLVWI,AP,MyBoat,secret123,11*24"});
    // A short pass phrase and channel 0 are refused; the answer tells what holds.
    probe.send("$PKLVWI,W,MyBoat2,short,0*34");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{"$PKLVWI,AP,MyBoat2,secret123,11*16"});
    probe.send("$PKLVWI,A*72");
    QCOMPARE(probe.pending(), 0);
    QCOMPARE(device.checksumErrors(), 0);
    QCOMPARE(device.wifi(), TSimAuxiliary::factoryWiFi(device.settings()));
}

void TestSimProtocol::wifiOnlyOnTheWiFiModel()
{
    // On the Ethernet model WI is ignored silently, and it does not count as a checksum error.
    TSimDevice device(quickSettings(TSimModel::Ethernet));
    TSimProbe probe(device);
    probe.send("$PKLVWI,Q*62");
    QCOMPARE(probe.pending(), 0);
    QCOMPARE(device.checksumErrors(), 0);
}

void TestSimProtocol::statisticsStream()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // STAT,C,1 starts a stream of lines, which QTRY_VERIFY collects until there are at least two.
    // STAT,C,0 stops it.
    probe.send("$PKLVSTAT,C,1*61");
    QVERIFY(device.statisticsRunning());
    QList<QByteArray> lines;
    QTRY_VERIFY((lines += probe.takeLines()).size() >= 2);
    for (const QByteArray &line : lines) {
        QVERIFY2(line.startsWith("$PKLVSTAT,R,"), line.constData());
        const TSentence s(line + "\r\n");
        QCOMPARE(s.Kind, rkSTAT);
        QCOMPARE(s.fieldCount(), 8);
        for (int i = 2; i < 8; ++i) {
            bool ok = false;
            s.Fields->at(i).toInt(&ok);
            QVERIFY(ok);
        }
        // The checksum covers all but the last three characters and is written as two upper-case
        // hex digits. A sum of 0x5, for example, is written "*05".
        QCOMPARE(line.right(3), "*" + QByteArray::number(Checksum(line, int(line.size()) - 3), 16).toUpper().rightJustified(2, '0'));
    }
    probe.send("$PKLVSTAT,C,0*60");
    QVERIFY(!device.statisticsRunning());
}

void TestSimProtocol::navigationDatabase()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // DB answers with five-field R lines and closes with RDY.
    probe.send("$PKLVDB*07");
    const QList<QByteArray> lines = probe.takeLines();
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.last(), QByteArray("$PKLVRDY*4E"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const TSentence s(lines[i] + "\r\n");
        QCOMPARE(s.Kind, rkDB);
        QCOMPARE(s.fieldCount(), 5); // R, parameter, value, source
        QCOMPARE(s.Fields->at(1), QByteArray("R"));
    }
}

void TestSimProtocol::overflowNotice()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // Each call sends one OV line with its count at once, in call order.
    device.sendOverflow(3);
    device.sendOverflow(1);
    QCOMPARE(probe.takeLines(), (QList<QByteArray>{"$PKLVOV,3*07", "$PKLVOV,1*05"}));
}

void TestSimProtocol::receivedLogIsBounded()
{
    TSimSettings s = quickSettings();
    // With capacity 3, six sentences are counted but only the last three are kept. The
    // bad-checksum one is the newest of them and is still counted as an error.
    s.receivedLogCapacity = 3;
    TSimDevice device(s);
    TSimProbe probe(device);
    for (int i = 0; i < 5; ++i)
        probe.send("$PKLVCF,A*69");
    probe.send("$PKLVVER*41");
    QCOMPARE(device.receivedCount(), 6);
    QCOMPARE(device.receivedLines().size(), 3);
    QCOMPARE(device.receivedLines().last().text, QByteArray("$PKLVVER*41"));
    QCOMPARE(device.checksumErrors(), 1);
}

QTEST_GUILESS_MAIN(TestSimProtocol)
#include "tst_simprotocol.moc"
