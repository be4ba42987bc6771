/*
 * Checks the helpers behind the PKLV proprietary sentences without any device: fixed value lists
 * and option-bit tables, the exact command texts sent to the multiplexer, firmware version parsing
 * and the compatibility verdict, the hex capability field and the version reply. Data-driven
 * checks split into a _data slot that fills rows and a body slot that fetches and compares them.
 */
#include "nmea/identity.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

#include <QTest>

class TestPklv : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valueLists();
    void optionBitTables();
    void commandTexts_data();
    void commandTexts();
    void parameterErrorText();
    void parseVersion_data();
    void parseVersion();
    void compatibility_data();
    void compatibility();
    void capabilities_data();
    void capabilities();
    void versionReply();
};

void TestPklv::valueLists()
{
    QCOMPARE(SpeedItems().size(), 6);
    QCOMPARE(SpeedItems().at(5), QStringLiteral("115200"));
    QCOMPARE(PrioTimeoutItems().at(4), QStringLiteral("10 sec."));
    // The second argument drops one entry: with first argument 1, true gives 8 items and false
    // gives 7.
    QCOMPARE(InputModeItems(1, true).size(), 8);
    QCOMPARE(InputModeItems(1, false).size(), 7);
    // The mode constants serve as list indices, so these checks also pin their values to list
    // positions.
    QCOMPARE(InputModeItems(1, true).at(ModeSeaTalkSTNG), QStringLiteral("SeaTalk-STNG"));
    QCOMPARE(InputModeItems(2, true).size(), 6);
    QCOMPARE(InputModeItems(4, false).at(ModeVEDirect), QStringLiteral("VE.Direct"));
    QCOMPARE(InputModeItems(4, false).at(6), QStringLiteral("."));
    QCOMPARE(PriorityItems(true).size(), 11);
    QCOMPARE(PriorityItems(false).size(), 5);
    QCOMPARE(PriorityN2KItems().last(), QStringLiteral("DI"));
    QCOMPARE(DeviceFunctionItems().size(), 34);
    QCOMPARE(DeviceFunctionItems().at(9), QStringLiteral("ECDIS ( < V2)"));
    QCOMPARE(DeviceFunctionItems().last(), QStringLiteral("Wind/Pressure/Humidity"));
}

void TestPklv::optionBitTables()
{
    // Every control name and bit is used once per word.
    for (const QList<OptionBit> *table : {&OptionBits, &ConversionBits, &N2KOptionBits}) {
        // The sets start fresh for each table, so one bit or name may appear in two tables; only a
        // repeat inside one table fails.
        QSet<int> bits;
        QSet<QByteArray> names;
        for (const OptionBit &b : *table) {
            // Each entry is checked before it is inserted, so the test stops at the entry that
            // repeats an earlier one.
            QVERIFY(!bits.contains(b.bit));
            QVERIFY(!names.contains(b.control));
            bits.insert(b.bit);
            names.insert(b.control);
        }
    }
    // Only the sizes of ConversionBits and OptionBits are pinned (12 each); N2KOptionBits is only
    // checked for repeats.
    QCOMPARE(ConversionBits.size(), 12);
    // The caption is compared byte for byte, including the two spaces before the parenthesis.
    QCOMPARE(QByteArray(ConversionBits.at(1).caption), QByteArray("Reverse Heading  (HDM/HDG/HDT/THS)"));
    QCOMPARE(OptionBits.size(), 12);
}

void TestPklv::commandTexts_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");
    // Every builder returns the bare body with no checksum or line end, as the exact comparisons
    // show.
    QTest::newRow("keep-alive") << CmdKeepAlive() << QByteArray("$PKLVCF,A");
    QTest::newRow("version") << CmdVersion() << QByteArray("$PKLVVER");
    QTest::newRow("dump") << CmdConfigQuery() << QByteArray("$PKLVCFQ");
    QTest::newRow("factory") << CmdFactoryReset() << QByteArray("$PKLVRESET,1");
    QTest::newRow("boot") << CmdBootloader() << QByteArray("$PKLVRESET");
    QTest::newRow("stat on") << CmdStatistics(true) << QByteArray("$PKLVSTAT,C,1");
    QTest::newRow("stat off") << CmdStatistics(false) << QByteArray("$PKLVSTAT,C,0");
    // The password goes in as it is, space included and unquoted; the channel is written in
    // decimal.
    QTest::newRow("wifi write") << CmdWiFiWrite(QStringLiteral("Boat"), QStringLiteral("secret 1"), 6)
                                << QByteArray("$PKLVWI,W,Boat,secret 1,6");
    QTest::newRow("claim request") << CmdN2KRequest(60928, 255) << QByteArray("$PKLVNR,60928,255");
    // The 64-bit value becomes 16 upper-case hex digits with its leading zeros kept; the address
    // stays decimal.
    QTest::newRow("address") << CmdN2KAddress(0x00A1B2C3D4E5F601ull, 35)
                             << QByteArray("$PKLVNC,C,00A1B2C3D4E5F601,35");
    QTest::newRow("instance") << CmdN2KInstance(35, 2, 1) << QByteArray("$PKLVNI,35,2,1");
    // hexField pads with zeros up to the width and uses upper case, but never cuts digits: 0x1AB
    // at width 2 gives "1AB".
    QTest::newRow("hex width") << hexField(0x13, 2) << QByteArray("13");
    QTest::newRow("hex wider than asked") << hexField(0x1AB, 2) << QByteArray("1AB");
    QTest::newRow("hex pad") << hexField(0x8000, 8) << QByteArray("00008000");
}

void TestPklv::commandTexts()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(actual, expected);
}

void TestPklv::parameterErrorText()
{
    // Fields with a space or a double quote are quoted and inner quotes doubled (a"b becomes
    // "a""b"); empty and plain fields stay bare, the line end is dropped and \r separates heading
    // from sentence.
    const TSentence s("$PKLVSP,R,1,x 2,a\"b,,5\r\n");
    QCOMPARE(ParameterErrorText(s),
             QStringLiteral("Parameter error in sentence:\r$PKLVSP,R,1,\"x 2\",\"a\"\"b\",,5"));
}

void TestPklv::parseVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("build");
    // Up to three dot-separated numbers are read; a missing part stays 0, and a trailing dot
    // changes nothing.
    QTest::newRow("three numbers") << QStringLiteral("3.10.2") << 3 << 10 << 2;
    QTest::newRow("trailing dot") << QStringLiteral("3.10.2.") << 3 << 10 << 2;
    QTest::newRow("two numbers") << QStringLiteral("3.10") << 3 << 10 << 0;
    QTest::newRow("one number") << QStringLiteral("4") << 4 << 0 << 0;
    // A part that fails to parse is 0 along with every later part: "3.x.2" keeps only 3,
    // "3.11.1beta" keeps 3 and 11, empty text gives 0.0.0.
    QTest::newRow("bad minor") << QStringLiteral("3.x.2") << 3 << 0 << 0;
    QTest::newRow("suffix") << QStringLiteral("3.11.1beta") << 3 << 11 << 0;
    QTest::newRow("empty") << QString() << 0 << 0 << 0;
}

void TestPklv::parseVersion()
{
    QFETCH(QString, text);
    const TFirmwareVersion v = ParseVersion(text);
    QTEST(v.major, "major");
    QTEST(v.minor, "minor");
    QTEST(v.build, "build");
}

void TestPklv::compatibility_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("compatible");
    // The verdict follows the parsed numbers: 3.10 counts as 3.10.0 and passes, 3.9.5 and 2.20.1
    // fail, and "V3", whose major part does not parse, fails.
    QTest::newRow("3.10.0") << QStringLiteral("3.10.0") << true;
    QTest::newRow("4.0.0") << QStringLiteral("4.0.0") << true;
    QTest::newRow("3.10") << QStringLiteral("3.10") << true;
    QTest::newRow("3.9.5") << QStringLiteral("3.9.5") << false;
    QTest::newRow("2.20.1") << QStringLiteral("2.20.1") << false;
    QTest::newRow("garbage") << QStringLiteral("V3") << false;
}

void TestPklv::compatibility()
{
    QFETCH(QString, version);
    QTEST(IsFirmwareCompatible(ParseVersion(version)), "compatible");
}

void TestPklv::capabilities_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("hostInterface");
    QTest::addColumn<bool>("n2k");
    // The field is read as four hex digits in either case; "8013" still yields interface 3 and N2K
    // but as Unsupported, three characters give Absent and a non-hex digit Unreadable.
    QTest::newRow("WiFi with N2K") << QByteArray("A013") << int(TCapabilityReading::Ok) << 3 << true;
    QTest::newRow("lower case") << QByteArray("a013") << int(TCapabilityReading::Ok) << 3 << true;
    QTest::newRow("Ethernet") << QByteArray("A002") << int(TCapabilityReading::Ok) << 2 << false;
    QTest::newRow("no signature") << QByteArray("8013") << int(TCapabilityReading::Unsupported) << 3 << true;
    QTest::newRow("three chars") << QByteArray("A01") << int(TCapabilityReading::Absent) << 0 << false;
    QTest::newRow("not hex") << QByteArray("A0G3") << int(TCapabilityReading::Unreadable) << 0 << false;
}

void TestPklv::capabilities()
{
    QFETCH(QByteArray, field);
    QFETCH(int, status);
    const TCapabilityReading r = ReadCapabilities(field);
    QCOMPARE(int(r.status), status);
    // The value is read only for Ok and Unsupported, so the 0/false columns of the other rows are
    // never compared.
    if (r.status == TCapabilityReading::Ok || r.status == TCapabilityReading::Unsupported) {
        QTEST(HostInterfaceOf(r.value), "hostInterface");
        QTEST(HasN2K(r.value), "n2k");
    }
    // message() depends only on the status, so it is checked on freshly built readings in every
    // row; \r is the line break inside the text.
    QCOMPARE(TCapabilityReading{TCapabilityReading::Unsupported}.message(),
             QStringLiteral("This version of TVLConfig does not support\rthe connected multiplexer."));
    QCOMPARE(TCapabilityReading{TCapabilityReading::Unreadable}.message(),
             QStringLiteral("Unable to read Trevalo capabilities!"));
}

void TestPklv::versionReply()
{
    // The fields after the sentence name are, in order, version, name, serial (leading zeros kept
    // as text) and capability field; the *5A checksum is cut off the last field.
    const TVersionReply r = ReadVersionReply(TSentence("$PKLVVER,3.10.1,Trevalo-3E,0012345,A002*5A\r\n"));
    QCOMPARE(r.VersionText, QStringLiteral("3.10.1"));
    QCOMPARE(r.DeviceName, QStringLiteral("Trevalo-3E"));
    QCOMPARE(r.DeviceSerial, QStringLiteral("0012345"));
    QCOMPARE(r.CapabilityField, QByteArray("A002"));
    // With three fields the capability field is simply empty, but a reply with only the version
    // throws, so name and serial are required.
    QVERIFY(ReadVersionReply(TSentence("$PKLVVER,3.10.1,Mux,1\r\n")).CapabilityField.isEmpty());
    QVERIFY_THROWS_EXCEPTION(std::exception, ReadVersionReply(TSentence("$PKLVVER,3.10.1\r\n")));
    // ModelName takes the numeric capability value, the same four hex digits as the field above.
    QCOMPARE(ModelName(0xA002), QStringLiteral("Trevalo-3E"));
    QCOMPARE(ModelName(0xA011), QStringLiteral("Trevalo-3 USB with NMEA 2000"));
}

QTEST_APPLESS_MAIN(TestPklv)
#include "tst_pklv.moc"
