// What the table grids and tvlctl show of a record, and how the user's
// commits, toggles and the Delete key change it; the input masks of capture.

#include "common/errors.h"
#include "config/muxconfig.h"
#include "config/routecapture.h"
#include "config/tablecells.h"
#include "nmea/sentence.h"

#include <QTest>

class TestTableCells : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modbusStatus_data();
    void modbusStatus();
    void routeCells();
    void routeColumnsFollowFeatures();
    void routeToggles_data();
    void routeToggles();
    void routeCommitsAndDelete();
    void modbusCells();
    void modbusCommits();
    void mobCells();
    void textThatCannotTravelIsRefused();
    void captureMask_data();
    void captureMask();
    void captureFromTraffic();
};

void TestTableCells::modbusStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    // Bands: 0 is green 'OK'. 1 to 11 are yellow, shown as 'E' plus two upper-case hex digits. 12
    // to 239 and 241 to 249 are orange in the same form. 240 is grey '?'. 250 and 251 are orange
    // named codes, and 252 to 255 are red, with 253 sharing 'SIZE' with 250.
    QTest::newRow("0") << 0 << "OK" << 0 << 192 << 0;
    QTest::newRow("1") << 1 << "E 01" << 255 << 255 << 0;
    QTest::newRow("7") << 7 << "E 07" << 255 << 255 << 0;
    QTest::newRow("11") << 11 << "E 0B" << 255 << 255 << 0;
    QTest::newRow("12") << 12 << "E 0C" << 255 << 128 << 0;
    QTest::newRow("20") << 20 << "E 14" << 255 << 128 << 0;
    QTest::newRow("239") << 239 << "E EF" << 255 << 128 << 0;
    QTest::newRow("240") << 240 << "?" << 240 << 240 << 240;
    QTest::newRow("241") << 241 << "E F1" << 255 << 128 << 0;
    QTest::newRow("249") << 249 << "E F9" << 255 << 128 << 0;
    QTest::newRow("250") << 250 << "SIZE" << 255 << 128 << 0;
    QTest::newRow("251") << 251 << "WSLV" << 255 << 128 << 0;
    QTest::newRow("252") << 252 << "COM" << 255 << 0 << 0;
    QTest::newRow("253") << 253 << "SIZE" << 255 << 0 << 0;
    QTest::newRow("254") << 254 << "CRC" << 255 << 0 << 0;
    QTest::newRow("255") << 255 << "NRSP" << 255 << 0 << 0;
}

void TestTableCells::modbusStatus()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QCOMPARE(ModbusStatusText(uint8_t(status)), text);
    QCOMPARE(ModbusStatusColour(uint8_t(status)), (TRgb{r, g, b}));
}

void TestTableCells::routeCells()
{
    // The lookup tells three cases apart: a model name, an empty string for a device known without
    // a model ID, and nullopt for an unknown NAME.
    const TModelIdLookup lookup = [](uint64_t name) -> std::optional<QString> {
        if (name == 0x00A1B2C3D4E5F601ull) return QStringLiteral("WS310 Wind");
        if (name == 0x00A1B2C3D4E5F602ull) return QString(); // known, without a model ID
        return std::nullopt;
    };
    // Aggregate order: sentence, inputs, divider, outputs, NAME, source address.
    TRoute r{"GPRMC", 0x83, 0, 0x21, 0, 255};
    QCOMPARE(RouteCellText(r, rcSentence, lookup), QStringLiteral("GPRMC"));
    QCOMPARE(RouteCellText(r, rcDiv, lookup), QString()); // no divider: empty
    // NAME 0 means any source, so the device cell is empty and not flagged unknown.
    QCOMPARE(RouteCellText(r, rcDevice, lookup), QString());
    QVERIFY(!RouteDeviceUnknown(r, lookup));
    r.Div = 10;
    QCOMPARE(RouteCellText(r, rcDiv, lookup), QStringLiteral("10"));
    QCOMPARE(RouteEditText(r, rcDiv), QStringLiteral("10"));
    r.N2KSource = 0x00A1B2C3D4E5F601ull;
    QCOMPARE(RouteCellText(r, rcDevice, lookup), QStringLiteral("WS310 Wind"));
    QCOMPARE(RouteDeviceHint(r, lookup), QStringLiteral("WS310 Wind"));
    r.N2KSource = 0x1234;
    QCOMPARE(RouteCellText(r, rcDevice, lookup), QStringLiteral("???"));
    QVERIFY(RouteDeviceUnknown(r, lookup));
    QCOMPARE(RouteDeviceHint(r, lookup), QString());
    // A device the list knows is never "???", even without a model ID.
    r.N2KSource = 0x00A1B2C3D4E5F602ull;
    QCOMPARE(RouteCellText(r, rcDevice, lookup), QString());
    QVERIFY(!RouteDeviceUnknown(r, lookup));
    r.N2KSource = 0x1234;
    // Without a device list every set NAME is unknown.
    QCOMPARE(RouteCellText(r, rcDevice, {}), QStringLiteral("???"));
}

void TestTableCells::routeColumnsFollowFeatures()
{
    const TRoute r{"GPRMC", 0xFF, 0, 0x3F, 0, 255};
    // Disconnected: only output 2 free.
    uint8_t f = RouteFeatOut2Free;
    QCOMPARE(RouteGridColumn(rcIn1, f).caption, QStringLiteral("1"));
    QCOMPARE(RouteGridColumn(rcN2K, f).width, 0);
    QCOMPARE(RouteGridColumn(rcDevice, f).width, 0);
    QCOMPARE(RouteCheck(r, rcIn4, f), std::nullopt);
    QCOMPARE(RouteCheck(r, rcOutST, f), std::nullopt);
    QCOMPARE(RouteCheck(r, rcOutW, f), std::nullopt);
    QVERIFY(!RouteGridColumn(rcIn4, f).active);
    QCOMPARE(RouteCheck(r, rcOut2, f), std::optional<bool>(true));
    // With SeaTalk on input 1, the first column's caption becomes 'ST', output 2 loses its box and
    // the ST output gains one.
    f = RouteFeatSeaTalkIn1 | RouteFeatN2K | RouteFeatIn4Free | RouteFeatWiFiOut;
    QCOMPARE(RouteGridColumn(rcIn1, f).caption, QStringLiteral("ST"));
    QCOMPARE(RouteGridColumn(rcN2K, f).width, 16);
    QCOMPARE(RouteGridColumn(rcDevice, f).width, 120);
    QCOMPARE(RouteCheck(r, rcOut2, f), std::nullopt);
    QCOMPARE(RouteCheck(r, rcOutST, f), std::optional<bool>(true));
    QCOMPARE(RouteGridColumn(rcN2K, f).group, QStringLiteral("NMEA 2000 Sources"));
    int width = 0;
    for (int c = 0; c < RouteColumnCount; ++c)
        width += RouteGridColumn(c, RouteFeatOut2Free).width;
    int wide = 0;
    for (int c = 0; c < RouteColumnCount; ++c)
        wide += RouteGridColumn(c, RouteFeatOut2Free | RouteFeatN2K).width;
    // Turning on N2K adds the N column's 16 and the device column's 120, a difference of 136 in
    // total width.
    QCOMPARE(wide - width, 136);

    TMuxConfig c;
    c.ModeIn1 = 7;
    c.Options = (1u << 7) | (1u << 9);
    // The two flags and the model together decide the features: ModeIn1 7 with option bits 7 and 9
    // gives SeaTalk input 1 and N2K, and a zeroed model gives output 2 free, input 4 free and the
    // Wi-Fi output.
    QCOMPARE(RouteFeaturesOf(true, false, c), uint8_t(RouteFeatSeaTalkIn1 | RouteFeatN2K));
    c.ModeIn1 = 0;
    c.Options = 0;
    QCOMPARE(RouteFeaturesOf(false, true, c),
             uint8_t(RouteFeatOut2Free | RouteFeatIn4Free | RouteFeatWiFiOut));
}

void TestTableCells::routeToggles_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    // Each column owns one bit: inputs 1 and 4 are 0x01 and 0x08, C 0x10, H 0x20 and N 0x80. On
    // the output side, 1 and 2 are 0x01 and 0x02, ST 0x04, W 0x10 and PC 0x20.
    QTest::newRow("input 1") << int(rcIn1) << 0x01 << 0;
    QTest::newRow("input 4") << int(rcIn4) << 0x08 << 0;
    QTest::newRow("C") << int(rcConv) << 0x10 << 0;
    QTest::newRow("H") << int(rcHost) << 0x20 << 0;
    QTest::newRow("N") << int(rcN2K) << 0x80 << 0;
    QTest::newRow("output 1") << int(rcOut1) << 0 << 0x01;
    QTest::newRow("output 2") << int(rcOut2) << 0 << 0x02;
    QTest::newRow("ST") << int(rcOutST) << 0 << 0x04;
    QTest::newRow("PC") << int(rcOutPC) << 0 << 0x20;
    QTest::newRow("W") << int(rcOutW) << 0 << 0x10;
}

void TestTableCells::routeToggles()
{
    QFETCH(int, column);
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    TRoute r;
    // A toggle flips one bit and returns true; the second call clears it again.
    QVERIFY(RouteToggle(r, column));
    QCOMPARE(int(r.Inputs), inputs);
    QCOMPARE(int(r.Outputs), outputs);
    QVERIFY(RouteToggle(r, column));
    QCOMPARE(int(r.Inputs | r.Outputs), 0);
}

void TestTableCells::routeCommitsAndDelete()
{
    TRoute r{"GPRMC", 0x81, 5, 0x21, 0x00A1B2C3D4E5F601ull, 10};
    // Unchecking N clears the source device; another input does not bring it back.
    QVERIFY(RouteToggle(r, rcN2K));
    QCOMPARE(r.N2KSource, 0u);
    QCOMPARE(r.SourceAddress, uint8_t(255));
    r.N2KSource = 0x55;
    // Toggling input 2 while N is off also clears a NAME set by hand, here 0x55.
    QVERIFY(RouteToggle(r, rcIn2));
    QCOMPARE(r.N2KSource, 0u);

    // A sentence commit keeps the first five characters.
    RouteCommit(r, rcSentence, QStringLiteral("IIHDGT"));
    QCOMPARE(r.Sentence, "IIHDG");
    RouteCommit(r, rcDiv, QStringLiteral("42"));
    QCOMPARE(r.Div, uint8_t(42));
    // A bad divider throws EConvertError and leaves the old 42.
    QVERIFY_THROWS_EXCEPTION(EConvertError, RouteCommit(r, rcDiv, QStringLiteral("4x")));
    QCOMPARE(r.Div, uint8_t(42));
    // The editor of an empty divider starts empty; confirming it keeps none.
    RouteCommit(r, rcDiv, QString());
    QCOMPARE(r.Div, uint8_t(0));
    r.Div = 3;
    QVERIFY(RouteClear(r, rcDiv));
    QCOMPARE(r.Div, uint8_t(0));

    r.Inputs = 0x80;
    r.N2KSource = 0x77;
    r.SourceAddress = 11;
    // Delete on the device cell resets NAME and address to 0 and 255 but keeps input bit 0x80.
    QVERIFY(RouteClear(r, rcDevice));
    QCOMPARE(r.N2KSource, 0u);
    QCOMPARE(r.SourceAddress, uint8_t(255));
    QCOMPARE(r.Inputs, uint16_t(0x80)); // bit 7 stays
    // Cells with nothing to clear or toggle return false.
    QVERIFY(!RouteClear(r, rcSentence));
    QVERIFY(!RouteToggle(r, rcSentence));
}

void TestTableCells::modbusCells()
{
    TModbus m;
    m.RegisterKind = 'H';
    m.DataType = 'I';
    // A default entry shows its numbers as '0', an empty letter as empty text, and its status as
    // '?', the text for 240.
    QCOMPARE(ModbusCellText(m, mcSlave), QStringLiteral("0"));
    QCOMPARE(ModbusCellText(m, mcRegister), QStringLiteral("0"));
    QCOMPARE(ModbusCellText(m, mcKind), QStringLiteral("H"));
    QCOMPARE(ModbusCellText(m, mcType), QStringLiteral("I"));
    QCOMPARE(ModbusCellText(m, mcP), QStringLiteral("0"));
    QCOMPARE(ModbusCellText(m, mcXdrType), QString());
    QCOMPARE(ModbusCellText(m, mcStatus), QStringLiteral("?"));
    QCOMPARE(ModbusCheck(m, mcR), std::nullopt); // only for two-register values
    QVERIFY(!ModbusToggle(m, mcR));
    // 'L' counts as a two-register type, so the R box appears and toggling sets it.
    m.DataType = 'L';
    QVERIFY(ModbusToggle(m, mcR));
    QCOMPARE(ModbusCheck(m, mcR), std::optional<bool>(true));
    // Back to a one-register type: the box goes, the flag stays.
    ModbusChoose(m, mcType, 0);
    QCOMPARE(m.DataType, 'I');
    QCOMPARE(ModbusCheck(m, mcR), std::nullopt);
    QCOMPARE(m.RFlag, uint8_t(1));
    // Item 0 of the type list is 'I' and item 1 of the kind list is 'I'; a type missing from the
    // list gives -1.
    QCOMPARE(ModbusChosenItem(m, mcType), 0);
    ModbusChoose(m, mcKind, 1);
    QCOMPARE(m.RegisterKind, 'I');
    QCOMPARE(ModbusChosenItem(m, mcKind), 1);
    m.DataType = 'Q';
    QCOMPARE(ModbusChosenItem(m, mcType), -1);
    // Each list text starts with the letter, then ' - ' and its description.
    QCOMPARE(ModbusTypeItems().at(3), QStringLiteral("F - Floating point (32-bit/2 registers)"));
    QCOMPARE(ModbusKindItems().at(0), QStringLiteral("H - Holding register"));
}

void TestTableCells::modbusCommits()
{
    TModbus m;
    // No range check: the field keeps its low bits.
    ModbusCommit(m, mcSlave, QStringLiteral("300"));
    // 300 mod 256 = 44, and 70000 mod 65536 = 4464.
    QCOMPARE(m.Slave, uint8_t(44));
    ModbusCommit(m, mcRegister, QStringLiteral("70000"));
    QCOMPARE(m.Register, uint16_t(4464));
    ModbusCommit(m, mcP, QStringLiteral("7"));
    QCOMPARE(m.PDigit, uint8_t(7));
    // An empty number throws and keeps the previous Slave.
    QVERIFY_THROWS_EXCEPTION(EConvertError, ModbusCommit(m, mcSlave, QString()));
    QCOMPARE(m.Slave, uint8_t(44));
    ModbusCommit(m, mcXdrType, QStringLiteral("C"));
    // Letters are kept in the case typed, so 'b' stays lower case.
    ModbusCommit(m, mcXdrUnit, QStringLiteral("b"));
    QCOMPARE(m.XdrType, 'C');
    QCOMPARE(m.XdrUnit, 'b');
    ModbusCommit(m, mcXdrUnit, QString()); // an emptied letter cell does not fail
    QCOMPARE(m.XdrUnit, char(0));
    // The transducer ID is cut to fifteen characters: 'ENGINE ROOM TEM'.
    ModbusCommit(m, mcTransducer, QStringLiteral("ENGINE ROOM TEMP 1"));
    QCOMPARE(m.TransducerId, "ENGINE ROOM TEM");
    // Clearing a text or letter cell empties it, while a numeric cell refuses with false.
    QVERIFY(ModbusClear(m, mcTransducer));
    QVERIFY(m.TransducerId.isEmpty());
    QVERIFY(ModbusClear(m, mcXdrType));
    QCOMPARE(m.XdrType, char(0));
    QVERIFY(!ModbusClear(m, mcSlave));
}

void TestTableCells::mobCells()
{
    // 'A' reads as alarm on and 'V' as off.
    TMob m{"972123456", 'A'};
    QCOMPARE(MobCellText(m, ocMmsi), QStringLiteral("972123456"));
    QVERIFY(MobAlarmOn(m));
    m.AlarmState = 'V';
    QVERIFY(!MobAlarmOn(m));
    // Of the ten digits typed, the MMSI keeps the first nine.
    MobCommit(m, ocMmsi, QStringLiteral("2111234567"));
    QCOMPARE(m.Mmsi, "211123456");
    QVERIFY(MobClear(m, ocMmsi));
    QVERIFY(m.Mmsi.isEmpty());
    QVERIFY(!MobClear(m, ocAlarm));
}

void TestTableCells::textThatCannotTravelIsRefused()
{
    // A comma or star would split or end the sentence that stores the table.
    TRoute r{"GPRMC", 1, 0, 1, 0, 255};
    // The commit throws and leaves the previous text in place.
    QVERIFY_THROWS_EXCEPTION(EConvertError, RouteCommit(r, rcSentence, QStringLiteral("GP,MC")));
    QCOMPARE(r.Sentence, "GPRMC");
    TModbus m;
    m.TransducerId = "OIL";
    QVERIFY_THROWS_EXCEPTION(EConvertError, ModbusCommit(m, mcTransducer, QStringLiteral("A*B")));
    QCOMPARE(m.TransducerId, "OIL");
}

void TestTableCells::captureMask_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("source");
    // A digit n after '-' sets input bit n - 1: 1 is 0x01, 5 is 0x10, 9 is 0x100, and 0 sets no
    // bit. '#' with a hex address sets 0x80 and SourceNumber, here 0x0A = 10. Without a TAG block
    // the mask is 0 and SourceNumber is 255.
    QTest::newRow("input 1") << QByteArray("\\s:TVL3SIM-1*7F\\$GPGSV,1,1,00*79\r\n") << 0x01 << 255;
    QTest::newRow("input 2") << QByteArray("\\s:TVL3SIM-2*7C\\$GPGSV,1,1,00*79\r\n") << 0x02 << 255;
    QTest::newRow("conversions") << QByteArray("\\s:TVL3SIM-5*7B\\$GPGSV,1,1,00*79\r\n") << 0x10
                                 << 255;
    QTest::newRow("host") << QByteArray("\\s:TVL3SIM-6*78\\$GPGSV,1,1,00*79\r\n") << 0x20 << 255;
    QTest::newRow("the multiplexer")
        << QByteArray("\\s:TVL3SIM-0*7E\\$GPGSV,1,1,00*79\r\n") << 0 << 255;
    QTest::newRow("channel 9, no column")
        << QByteArray("\\s:TVL3SIM-9*77\\$GPGSV,1,1,00*79\r\n") << 0x100 << 255;
    QTest::newRow("NMEA 2000 address 10")
        << QByteArray("\\s:TVL3SIM#0A*31\\$IIHDG,90.0,,,,*70\r\n") << 0x80 << 10;
    QTest::newRow("no TAG block") << QByteArray("$GPGSV,1,1,00*79\r\n") << 0 << 255;
}

void TestTableCells::captureMask()
{
    QFETCH(QByteArray, line);
    QFETCH(int, mask);
    QFETCH(int, source);
    const TSentence s(line, "TVL3SIM");
    QCOMPARE(int(CaptureInputMask(s)), mask);
    QCOMPARE(int(s.SourceNumber), source);
}

void TestTableCells::captureFromTraffic()
{
    TMuxConfig c;
    c.n2kNameLookup = [](uint8_t address) { return address == 10 ? 0x00A1B2C3D4E5F601ull : 0; };
    // Inputs 2 and 1 merge into one GPGSV route (2 | 1 = 3) with outputs 48. The sentence from
    // address 10 gets its own route with bit 0x80 and the NAME from n2kNameLookup.
    CaptureSentence(c, TSentence("\\s:TVL3SIM-2*7C\\$GPGSV,1,1,00*79\r\n", "TVL3SIM"));
    CaptureSentence(c, TSentence("\\s:TVL3SIM-1*7F\\$GPGSV,1,1,00*79\r\n", "TVL3SIM"));
    CaptureSentence(c, TSentence("\\s:TVL3SIM#0A*31\\$IIHDG,90.0,,,,*70\r\n", "TVL3SIM"));
    QCOMPARE(c.Routes.size(), 2);
    QCOMPARE(c.Routes[0].Sentence, "GPGSV");
    QCOMPARE(c.Routes[0].Inputs, uint16_t(3));
    QCOMPARE(c.Routes[0].Outputs, uint16_t(48));
    QCOMPARE(c.Routes[0].SourceAddress, uint8_t(255));
    QCOMPARE(c.Routes[1].Inputs, uint16_t(0x80));
    QCOMPARE(c.Routes[1].SourceAddress, uint8_t(10));
    QCOMPARE(c.Routes[1].N2KSource, 0x00A1B2C3D4E5F601ull);
}

QTEST_APPLESS_MAIN(TestTableCells)
#include "tst_tablecells.moc"
