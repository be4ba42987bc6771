/*
 * Tests how TMuxConfig saves and loads its sectioned configuration file. fillSample builds a
 * model, and SaveToFile must write exactly sampleFile from it. The other tests load crafted text
 * through the load helper and check the fields, the three tables and the change callbacks. The
 * save tests cover existing foreign sections, an empty name, a write stopped part-way and unusable
 * paths. The load tests cover missing keys, number formats, hex groups, incomplete rows, texts
 * unfit to send, large tables, arbitrary bytes and unreadable files.
 */
#include "common/errors.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Written as the TVL-Config value of [Information]; it must match that line of sampleFile.
const QString toolTitle = QStringLiteral("Trevalo-3 Configuration Tool V1.0.0");

// Fields left unset here, such as Mode In3, Priority In1, Talker ID2/ID4, Device Function Host and
// Device Instance Conv, rely on a fresh TMuxConfig giving the zero or empty values sampleFile
// shows. SAHost is set but sampleFile has no key for it, so it never reaches the file.
void fillSample(TMuxConfig &c)
{
    c.BaudIn1 = 1;
    c.BaudIn2 = 2;
    c.BaudIn3 = 3;
    c.BaudIn4Out1 = 4;
    c.BaudOut2 = 5;
    c.PrioTimeout = 2;
    c.TalkID1 = "GP";
    c.TalkID3 = "II";
    c.TalkIDConv = "YD";
    c.UniqueID = "BRIDGE";
    c.RouteOut1 = 0x1B;
    c.RouteOut2 = 0x105;
    c.ModeIn1 = 6;
    c.ModeIn2 = 1;
    c.ModeIn4 = 2;
    c.ModeOut1 = 1;
    c.ModeOut2 = 2;
    c.PrioIn2 = 1;
    c.PrioIn3 = 2;
    c.PrioIn4 = 3;
    c.PrioN2K = 4;
    c.Options = 0x281;
    c.Conversions = 0xDEADBEEF;
    c.N2KOptions = 5;
    c.DevFuncIn1 = 1;
    c.DevFuncIn2 = 2;
    c.DevFuncIn3 = 3;
    c.DevFuncIn4 = 33;
    c.DevFuncConv = 5;
    c.SAHost = 12;
    c.DIHost = 7;
    c.DIIn1 = 8;
    c.DIIn2 = 9;
    c.DIIn3 = 10;
    c.DIIn4 = 255;
    c.AddRoute("GPRMC", 1, 0, 1, 0, 255);
    // Only the first five arguments appear in the file: 0xA3, 5 and 0x30 become "A3,05,30" and the
    // 64-bit value 16 hex digits; the final 10 is not saved.
    c.AddRoute("YDGGA", 0xA3, 5, 0x30, 0x00A1B2C3D4E5F607ull, 10);
    // The file orders the arguments differently: this entry becomes "1,100,H,I,0,1,C,C,ENGINE",
    // with the last two letters first, then the eighth and seventh numbers; the third argument is
    // not written.
    c.AddModbus(1, 100, 0, "ENGINE", 'C', 'C', 1, 0, 'I', 'H');
    // Zero letters are written as empty fields, and the text holding a space is quoted.
    c.AddModbus(247, 40001, 3, "T1 A", 0, 0, 9, 1, 'F', 'I');
    // Only the MMSI is written; the alarm letter is not.
    c.AddMob("972000001", 'A');
}

// Exact expected bytes: CRLF line ends, upper-case hex, Options-style values padded to eight
// digits, route keys two digits wide but ModBus and MOB keys not.
const QByteArray sampleFile = "[Information]\r\n"
                              "TVL-Config=Trevalo-3 Configuration Tool V1.0.0\r\n"
                              "Device=Trevalo-3\r\n"
                              "Firmware Version=3.10.1\r\n"
                              "Serial Number=123456\r\n"
                              "[Configuration]\r\n"
                              "Config Version=1\r\n"
                              "Baud In1=1\r\n"
                              "Baud In2=2\r\n"
                              "Baud In3=3\r\n"
                              "Baud In4/Out1=4\r\n"
                              "Baud Out2=5\r\n"
                              "Priority Timeout=2\r\n"
                              "Talker ID1=GP\r\n"
                              "Talker ID2=\r\n"
                              "Talker ID3=II\r\n"
                              "Talker ID4=\r\n"
                              "Talker ID Conversions=YD\r\n"
                              "Unique ID=BRIDGE\r\n"
                              "Route Inputs to Out1=1B\r\n"
                              "Route Inputs to Out2=105\r\n"
                              "Mode In1=6\r\n"
                              "Mode In2=1\r\n"
                              "Mode In3=0\r\n"
                              "Mode In4=2\r\n"
                              "Mode Out1=1\r\n"
                              "Mode Out2=2\r\n"
                              "Priority In1=0\r\n"
                              "Priority In2=1\r\n"
                              "Priority In3=2\r\n"
                              "Priority In4=3\r\n"
                              "Priority NMEA 2000=4\r\n"
                              "Options=00000281\r\n"
                              "Conversions=DEADBEEF\r\n"
                              "NMEA 2000 Options=00000005\r\n"
                              "Device Function Host=0\r\n"
                              "Device Function In1=1\r\n"
                              "Device Function In2=2\r\n"
                              "Device Function In3=3\r\n"
                              "Device Function In4=33\r\n"
                              "Device Function Conv=5\r\n"
                              "Device Instance Host=7\r\n"
                              "Device Instance In1=8\r\n"
                              "Device Instance In2=9\r\n"
                              "Device Instance In3=10\r\n"
                              "Device Instance In4=255\r\n"
                              "Device Instance Conv=0\r\n"
                              "[Routing]\r\n"
                              "R01=GPRMC,01,00,01,0000000000000000\r\n"
                              "R02=YDGGA,A3,05,30,00A1B2C3D4E5F607\r\n"
                              "[ModBus]\r\n"
                              "R1=1,100,H,I,0,1,C,C,ENGINE\r\n"
                              "R2=247,40001,I,F,1,9,,,\"T1 A\"\r\n"
                              "[AIS MOB]\r\n"
                              "R1=972000001\r\n";

// The fixed device name, firmware and serial fill the [Information] section of sampleFile.
void save(const TMuxConfig &c, const QString &path)
{
    c.SaveToFile(path, toolTitle, "Trevalo-3", "3.10.1", "123456");
}

} // namespace

class TestConfigFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void savesTheExactFormat();
    void roundTripKeepsTheModel();
    void savingTwiceKeepsForeignSections();
    void emptyFileNameSavesNothing();
    void failedSaveKeepsTheOldFile();
    void unwritablePathFails_data();
    void unwritablePathFails();
    void missingKeysGiveDefaults_data();
    void missingKeysGiveDefaults();
    void numberRules();
    void hexGroupsStopAtFirstBadValue_data();
    void hexGroupsStopAtFirstBadValue();
    void incompleteEntriesAreSkipped();
    void tablesLoadBeyondDeviceLimits();
    void textsThatCannotTravelDoNotLoad();
    void anyFileLoads_data();
    void anyFileLoads();
    void unreadableFileChangesNothing();

private:
    // Joins the name onto the temporary directory that init empties before each test.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A failed write marks the test failed and returns from this helper without loading.
    void load(TMuxConfig &c, const QByteArray &text)
    {
        QVERIFY(writeFile(path("in.ini"), text));
        c.LoadFromFile(path("in.ini"));
    }

    QTemporaryDir m_dir;
};

void TestConfigFile::init()
{
    QVERIFY(m_dir.isValid());
    // removeRecursively deletes the directory itself, so mkpath must recreate it; tests that check
    // the directory is empty depend on this reset.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

void TestConfigFile::savesTheExactFormat()
{
    TMuxConfig c;
    fillSample(c);
    save(c, path("new.ini"));
    QCOMPARE(readFile(path("new.ini")), sampleFile);
}

void TestConfigFile::roundTripKeepsTheModel()
{
    TMuxConfig loaded;
    int routes = 0, modbus = 0, mobs = 0;
    loaded.OnRoutesChanged = [&] { ++routes; };
    loaded.OnModbusChanged = [&] { ++modbus; };
    loaded.OnMobsChanged = [&] { ++mobs; };
    // The load clears and refills all three tables, and each change fires its callback.
    load(loaded, sampleFile);
    // Cleared once, then filled once.
    QCOMPARE(routes, 2);
    QCOMPARE(modbus, 2);
    QCOMPARE(mobs, 2);

    save(loaded, path("again.ini"));
    // Saving the loaded model must reproduce sampleFile, so every written key reads back to the
    // same value.
    QCOMPARE(readFile(path("again.ini")), sampleFile);

    QCOMPARE(loaded.Conversions, 0xDEADBEEFu);
    QCOMPARE(loaded.Routes[1].N2KSource, uint64_t(0x00A1B2C3D4E5F607ull));
    // SourceAddress has no field in the file, so the route loads 255 instead of the 10 fillSample
    // gave.
    QCOMPARE(loaded.Routes[1].SourceAddress, uint8_t(255));
    const TModbus &m = loaded.ModbusTable[1];
    QCOMPARE(m.TransducerId.text(), QStringLiteral("T1 A"));
    // The empty letter fields of R2 load as zero characters.
    QCOMPARE(m.XdrType, char(0));
    QCOMPARE(m.XdrUnit, char(0));
    QCOMPARE(m.RFlag, uint8_t(1));
    // Status is not in the file; the load sets 240 whatever AddModbus received.
    QCOMPARE(m.Status, uint8_t(240));
    // The file holds only the MMSI, so the 'A' from fillSample comes back as 'V'.
    QCOMPARE(loaded.Mobs[0].AlarmState, 'V');
    // No key carries SAHost, so the fresh model keeps 0.
    QCOMPARE(loaded.SAHost, 0);
}

void TestConfigFile::savingTwiceKeepsForeignSections()
{
    // Mixed LF and CRLF, a lower-case [routing] section and a last line without a line end.
    const QByteArray foreign = "[Before]\nA=1\n\n[routing]\r\nR01=old\r\n[After]\r\nB = 2\r\nfree text";
    QVERIFY(writeFile(path("f.ini"), foreign));
    TMuxConfig c;
    fillSample(c);
    save(c, path("f.ini"));
    const QByteArray first = readFile(path("f.ini"));
    // [routing] matches the tool's own section regardless of case and is dropped; the other
    // sections stay in place, "free text" gains a CRLF, and sampleFile follows.
    QCOMPARE(first, "[Before]\nA=1\n\n[After]\r\nB = 2\r\nfree text\r\n" + sampleFile);
    save(c, path("f.ini"));
    // A second save must replace the tool's sections rather than add them again.
    QCOMPARE(readFile(path("f.ini")), first);
}

void TestConfigFile::emptyFileNameSavesNothing()
{
    TMuxConfig c;
    // No try block: an empty name must neither throw nor create any file.
    save(c, QString());
    QVERIFY(QDir(m_dir.path()).isEmpty());
}

void TestConfigFile::failedSaveKeepsTheOldFile()
{
    const QByteArray old = "[Keep]\r\nA=1\r\n";
    QVERIFY(writeFile(path("old.ini"), old));
    TMuxConfig c;
    fillSample(c);

    // A file size limit stops the write part-way even for root.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going past the limit makes the write fail instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 100 bytes is smaller than sampleFile, so the write stops part-way.
    small.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        save(c, path("old.ini"));
    } catch (const EInOutError &e) {
        message = e.message();
    }
    // Restored before any QCOMPARE so that a failing check, which returns early, cannot leave the
    // limit in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // message stays empty if nothing was thrown, so this also checks that the exception happened.
    QCOMPARE(message, "Unable to write to " + path("old.ini"));
    QCOMPARE(readFile(path("old.ini")), old);
    // The old file keeps its bytes and no other file is left behind.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"old.ini"});
}

void TestConfigFile::unwritablePathFails_data()
{
    QTest::addColumn<QString>("name");
    // "plain" is created as a regular file by the test, so no directory can be made under it.
    QTest::newRow("parent is a file") << QStringLiteral("plain/config.ini");
    QTest::newRow("a directory") << QStringLiteral("folder");
}

void TestConfigFile::unwritablePathFails()
{
    QFETCH(QString, name);
    QVERIFY(writeFile(path("plain"), "x"));
    QVERIFY(QDir(m_dir.path()).mkdir("folder"));
    TMuxConfig c;
    // The second save below only reads the message; the first proves the throw.
    QVERIFY_THROWS_EXCEPTION(EInOutError, save(c, path(name)));
    try {
        save(c, path(name));
    } catch (const EInOutError &e) {
        QCOMPARE(e.message(), "Unable to write to " + path(name));
    }
    QCOMPARE(readFile(path("plain")), QByteArray("x"));
    QVERIFY(QDir(path("folder")).isEmpty());
}

void TestConfigFile::missingKeysGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("key");
    // A pointer-to-member column lets one test body check a different int field in each row.
    QTest::addColumn<int TMuxConfig::*>("field");
    QTest::addColumn<int>("expected");
    // Defaults differ per key: a missing Baud Out2 gives 3 and Priority In2 gives 1, while Baud
    // In1 gives 0.
    QTest::newRow("Baud Out2") << QByteArray("Baud Out2") << &TMuxConfig::BaudOut2 << 3;
    QTest::newRow("Priority In2") << QByteArray("Priority In2") << &TMuxConfig::PrioIn2 << 1;
    QTest::newRow("Priority NMEA 2000") << QByteArray("Priority NMEA 2000") << &TMuxConfig::PrioN2K << 1;
    QTest::newRow("Device Function In3") << QByteArray("Device Function In3") << &TMuxConfig::DevFuncIn3 << 1;
    QTest::newRow("Device Function Conv") << QByteArray("Device Function Conv") << &TMuxConfig::DevFuncConv << 1;
    QTest::newRow("Device Function Host") << QByteArray("Device Function Host") << &TMuxConfig::DevFuncHost << 0;
    QTest::newRow("Baud In1") << QByteArray("Baud In1") << &TMuxConfig::BaudIn1 << 0;
    QTest::newRow("Device Instance In4") << QByteArray("Device Instance In4") << &TMuxConfig::DIIn4 << 0;
}

void TestConfigFile::missingKeysGiveDefaults()
{
    QFETCH(QByteArray, key);
    QFETCH(int TMuxConfig::*, field);
    QFETCH(int, expected);
    QByteArray text = sampleFile;
    // indexOf returns -1 when the key is absent, which makes at equal 1; a found key gives at
    // least 2, hence the check below.
    const qsizetype at = text.indexOf("\r\n" + key + '=') + 2;
    QVERIFY(at > 1);
    // Removes the key's line up to and including its LF.
    text.remove(at, text.indexOf('\n', at) + 1 - at);
    TMuxConfig c;
    // Preset to 77 so the check shows that the load writes the default rather than leaving the old
    // value.
    c.*field = 77;
    load(c, text);
    QCOMPARE(c.*field, expected);
    // The rest of the file still loads around the removed line.
    QCOMPARE(c.Routes.size(), 2);

    // A value that does not convert counts as missing.
    text.insert(at, key + "=seven\r\n");
    load(c, text);
    QCOMPARE(c.*field, expected);
}

void TestConfigFile::numberRules()
{
    TMuxConfig c;
    c.TalkID1 = "XX";
    // Section and key names ignore case, and spaces around the key and value are trimmed. The '$'
    // and '0x'/'0X' prefixes mean hex, so $A gives 10, 0x0b gives 11 and 0X0C gives 12, and a
    // signed decimal like -2 is kept.
    load(c, "[configuration]\r\nbaud in1=$A\r\nMode In1=0x0b\r\nMode In2=0X0C\r\nBaud Out2 = 4 \r\n"
            "Talker ID1=GPS\r\nUnique ID=ABCDEFGHIJKLMNOP\r\nPriority In1=-2\r\n");
    QCOMPARE(c.BaudIn1, 10);
    QCOMPARE(c.ModeIn1, 11);
    QCOMPARE(c.ModeIn2, 12);
    QCOMPARE(c.BaudOut2, 4);
    QCOMPARE(c.PrioIn1, -2);
    // A three-letter talker ID is cut to two characters, and the 16-character unique ID to 12.
    QCOMPARE(c.TalkID1.text(), QStringLiteral("GP"));
    QCOMPARE(c.UniqueID.text(), QStringLiteral("ABCDEFGHIJKL"));
    // A key missing from the file empties the text even in a section that is present.
    QVERIFY(c.TalkID2.isEmpty());
}

void TestConfigFile::hexGroupsStopAtFirstBadValue_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QList<uint32_t>>("expected"); // RouteOut1, RouteOut2, Options, Conversions, N2KOptions
    // k marks a value the load left untouched.
    const uint32_t k = 0xAA;
    // Each group, the two route masks or the three option words, is parsed in order; the first bad
    // value stops its group and leaves it and the later ones in that group unchanged.
    QTest::newRow("first route mask bad")
        << QByteArray("Route Inputs to Out1=ZZ\r\nRoute Inputs to Out2=03\r\n")
        << QList<uint32_t>{k, k, 0, 0, 0};
    QTest::newRow("second route mask bad")
        << QByteArray("Route Inputs to Out1=0f\r\nRoute Inputs to Out2=\r\n")
        << QList<uint32_t>{0xF, k, 0, 0, 0};
    // An absent key reads as 0 and is not bad, so Out1 becomes 0 before the bad Out2 stops the
    // group.
    QTest::newRow("missing key reads as 0")
        << QByteArray("Route Inputs to Out2=ZZ\r\nOptions=1\r\nConversions=2\r\nNMEA 2000 Options=3\r\n")
        << QList<uint32_t>{0, k, 1, 2, 3};
    // In this group '$' is not accepted, so Conversions and N2KOptions keep k while Options,
    // before them, loads.
    QTest::newRow("options group: prefix is not hex")
        << QByteArray("Options=FFFFFFFF\r\nConversions=$2\r\nNMEA 2000 Options=3\r\n")
        << QList<uint32_t>{0, 0, 0xFFFFFFFF, k, k};
    // Nine hex digits exceed 32 bits, so the whole options group keeps k.
    QTest::newRow("options group: too wide")
        << QByteArray("Options=100000000\r\n") << QList<uint32_t>{0, 0, k, k, k};
}

void TestConfigFile::hexGroupsStopAtFirstBadValue()
{
    QFETCH(QByteArray, lines);
    QFETCH(QList<uint32_t>, expected);
    TMuxConfig c;
    c.RouteOut1 = c.RouteOut2 = c.Options = c.Conversions = c.N2KOptions = 0xAA;
    load(c, "[Configuration]\r\n" + lines);
    QCOMPARE((QList<uint32_t>{c.RouteOut1, c.RouteOut2, c.Options, c.Conversions, c.N2KOptions}), expected);
}

void TestConfigFile::incompleteEntriesAreSkipped()
{
    TMuxConfig c;
    load(c, "[Routing]\r\n"
            "R01=GPRMC,01,00,01\r\n"
            "R02=GPGGAX,1,$10,20,1\r\n"
            "R03=GPVTG,0G,00,01,0\r\n"
            "R04=GPGLL,01,00,01,10000000000000000\r\n"
            "anything=\"\" 80 99 3 FFFFFFFFFFFFFFFF\r\n"
            "[ModBus]\r\n"
            "R1=1,100,H,I,0,1,C,C\r\n"
            "R2=1,x,H,I,0,1,C,C,ID\r\n"
            "R3=2,200,Hold,Int,1,3,PT,Bar,0123456789ABCDEFG\r\n"
            "R4=3,300,,,0,0,,,\r\n"
            "[AIS MOB]\r\n"
            "R1=9720000011\r\n"
            "X=\r\n");
    // Only R02 and the line keyed "anything" load. R01 has four fields, R03's 0G is not hex and
    // R04 has seventeen hex digits. Key names are not checked.
    QCOMPARE(c.Routes.size(), 2);
    QCOMPARE(c.Routes[0].Sentence.text(), QStringLiteral("GPGGA"));
    // Div reads $10 as 16 and the "anything" line's 99 as 99, while Outputs reads 20 as 0x20: Div
    // is decimal with the $ hex prefix, and the masks are hex.
    QCOMPARE(c.Routes[0].Div, uint8_t(16));
    QCOMPARE(c.Routes[0].Outputs, uint16_t(0x20));
    QCOMPARE(c.Routes[0].SourceAddress, uint8_t(255));
    QCOMPARE(c.Routes[1].Sentence.text(), QString());
    // Spaces also separate fields, and a quoted empty sentence is accepted.
    QCOMPARE(c.Routes[1].Inputs, uint16_t(0x80));
    QCOMPARE(c.Routes[1].Div, uint8_t(99));
    QCOMPARE(c.Routes[1].N2KSource, ~uint64_t(0));

    // R1 has only eight fields and R2's register x is not a number, so both are skipped.
    QCOMPARE(c.ModbusTable.size(), 2);
    const TModbus &m = c.ModbusTable[0];
    // Longer words keep their first letter, and the ID is cut to 15 characters.
    QCOMPARE(m.RegisterKind, 'H');
    QCOMPARE(m.DataType, 'I');
    QCOMPARE(m.XdrType, 'P');
    QCOMPARE(m.XdrUnit, 'B');
    QCOMPARE(m.TransducerId.text(), QStringLiteral("0123456789ABCDE"));
    QCOMPARE(m.Status, uint8_t(240));
    // Empty letters are letters not set, as a new entry is saved.
    QCOMPARE(c.ModbusTable[1].RegisterKind, char(0));
    QCOMPARE(c.ModbusTable[1].XdrUnit, char(0));
    QVERIFY(c.ModbusTable[1].TransducerId.isEmpty());

    QCOMPARE(c.Mobs.size(), 2);
    // The ten-digit MMSI is cut to nine, and the empty X line still adds an entry.
    QCOMPARE(c.Mobs[0].Mmsi.text(), QStringLiteral("972000001"));
    QVERIFY(c.Mobs[1].Mmsi.isEmpty());
    QCOMPARE(c.Mobs[1].AlarmState, 'V');
}

// Found by fuzzing the whole write: a text holding "*", "," or a control
// character would go out inside a command and break its framing.
void TestConfigFile::textsThatCannotTravelDoNotLoad()
{
    TMuxConfig c;
    // A talker or unique ID holding '*', a comma, '^' or a control byte loads as empty. A route,
    // ModBus or MOB row with such a text, or with a non-ASCII letter, is dropped whole.
    load(c, "[Configuration]\r\n"
            "Talker ID1=*A\r\n"
            "Talker ID2=,,\r\n"
            "Talker ID3=G^\r\n"
            "Talker ID4=GP\r\n"
            "Unique ID=BOAT\x1b[2J\r\n"
            "[Routing]\r\n"
            "R01=GP$MC,01,00,01,0\r\n"
            "R02=GPRMC,01,00,01,0\r\n"
            "[ModBus]\r\n"
            "R1=1,100,H,\xff,0,1,,,T1\r\n"
            "R2=1,100,H,I,0,1,,,T*1\r\n"
            "R3=1,100,H,I,0,1,,,T1\r\n"
            "[AIS MOB]\r\n"
            "R1=1,100,H,I\r\n"
            "R2=211234560\r\n");
    QCOMPARE(c.TalkID1.text(), QString());
    QCOMPARE(c.TalkID2.text(), QString());
    QCOMPARE(c.TalkID3.text(), QString());
    QCOMPARE(c.TalkID4.text(), QStringLiteral("GP"));
    QCOMPARE(c.UniqueID.text(), QString());
    QCOMPARE(c.Routes.size(), 1);
    QCOMPARE(c.Routes[0].Sentence.text(), QStringLiteral("GPRMC"));
    QCOMPARE(c.ModbusTable.size(), 1);
    QCOMPARE(c.ModbusTable[0].TransducerId.text(), QStringLiteral("T1"));
    QCOMPARE(c.Mobs.size(), 1);
    QCOMPARE(c.Mobs[0].Mmsi.text(), QStringLiteral("211234560"));
    // Past the first character, no command built from the loaded model may contain '*' or '$'.
    for (const TCommandStep &step : SubmitAllSteps(c)) {
        const QByteArray fields = step.text.mid(1);
        QVERIFY2(!fields.contains('*') && !fields.contains('$'), step.text.constData());
    }
}

void TestConfigFile::tablesLoadBeyondDeviceLimits()
{
    QByteArray text = "[Routing]\r\n";
    // Larger tables than the device holds: the load applies no cap of its own.
    for (int i = 1; i <= 60; ++i)
        text += QByteArray("R") + QByteArray::number(i) + "=GP" + QByteArray::number(i) + ",01,00,01,0\r\n";
    text += "[ModBus]\r\n";
    for (int i = 1; i <= 31; ++i)
        text += QByteArray("R") + QByteArray::number(i) + "=1,2,H,I,0,0,,,\r\n";
    text += "[AIS MOB]\r\n";
    for (int i = 1; i <= 9; ++i)
        text += QByteArray("R") + QByteArray::number(i) + "=97200000" + QByteArray::number(i) + "\r\n";
    TMuxConfig c;
    int routes = 0;
    c.OnRoutesChanged = [&] { ++routes; };
    load(c, text);
    QCOMPARE(c.Routes.size(), 60);
    QCOMPARE(c.Routes[59].Sentence.text(), QStringLiteral("GP60"));
    QCOMPARE(c.ModbusTable.size(), 31);
    QCOMPARE(c.Mobs.size(), 9);
    // Sixty rows still fire the route callback only twice, not once per row.
    QCOMPARE(routes, 2);
}

void TestConfigFile::anyFileLoads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no sections") << QByteArray("Baud Out2=1\r\nR01=GPRMC,01,00,01,0\r\n");
    static const char binary[] = "\x00\xff[Routing\x00]\r\n=\x01\x02\n\x80\x81=\"";
    QTest::newRow("binary") << QByteArray(binary, sizeof binary - 1);
    // A 1 MiB key and a 1 MiB value of bare commas must neither crash the load nor load anything.
    QTest::newRow("huge key") << "[Configuration]\r\n" + QByteArray(1 << 20, 'K') + "=1\r\n";
    QTest::newRow("huge value") << "[Routing]\r\nR01=" + QByteArray(1 << 20, ',') + "\r\n";
    QTest::newRow("brackets only") << QByteArray("[\r\n]\r\n[]\r\n[[]]\r\n=\r\n");
    QTest::newRow("lone quote") << QByteArray("[ModBus]\r\nR1=\"\r\n[Routing]\r\nR1=\"GPRMC,\r\n");
}

void TestConfigFile::anyFileLoads()
{
    QFETCH(QByteArray, content);
    TMuxConfig c;
    fillSample(c);
    load(c, content);
    // Whatever the content, the load resets scalars to their defaults and empties the tables; keys
    // outside a section and malformed section headers load nothing.
    QCOMPARE(c.BaudOut2, 3);
    QCOMPARE(c.PrioIn1, 1);
    QCOMPARE(c.Options, 0u);
    QVERIFY(c.Routes.isEmpty());
    QVERIFY(c.ModbusTable.isEmpty());
    QVERIFY(c.Mobs.isEmpty());
}

void TestConfigFile::unreadableFileChangesNothing()
{
    TMuxConfig c;
    fillSample(c);
    int notified = 0;
    c.OnRoutesChanged = [&] { ++notified; };
    // A missing file, a directory and an empty name all throw before any field, table or callback
    // is touched.
    QVERIFY_THROWS_EXCEPTION(EInOutError, c.LoadFromFile(path("missing.ini")));
    QVERIFY(QDir(m_dir.path()).mkdir("dir.ini"));
    QVERIFY_THROWS_EXCEPTION(EInOutError, c.LoadFromFile(path("dir.ini")));
    QVERIFY_THROWS_EXCEPTION(EInOutError, c.LoadFromFile(QString()));
    QCOMPARE(c.Routes.size(), 2);
    QCOMPARE(c.BaudOut2, 5);
    QCOMPARE(notified, 0);
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
