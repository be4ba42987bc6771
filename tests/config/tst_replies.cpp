// Reading configuration replies into the model, and the commands and command
// sequences made from it.

#include "common/errors.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "config/replies.h"
#include "nmea/sentence.h"

#include <QTest>

namespace {

TReplyResult apply(TMuxConfig &c, const char *line)
{
    // Adds the CRLF a received line carries and hands the parsed sentence to ApplyConfigReply.
    return ApplyConfigReply(c, TSentence(QByteArray(line) + "\r\n"));
}

} // namespace

class TestReplies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settingsReplies();
    void stopsAtFirstBadField();
    void ignoresOtherForms();
    void talkerIdsAndUniqueId();
    void addresses();
    void tableEntries();
    void failuresWithoutMessageAreThrown();
    void commandTexts();
    void settingsRoundTripThroughReplies();
    void storeSequences();
};

void TestReplies::settingsReplies()
{
    TMuxConfig c;
    // handled reports that the reply was recognised; the second field becomes PrioTimeout.
    QVERIFY(apply(c, "$PKLVCF,R,7,4").handled);
    QCOMPARE(c.PrioTimeout, 4);
    apply(c, "$PKLVSP,R,1,2,3,4,5");
    QCOMPARE((QList<int>{c.BaudIn1, c.BaudIn2, c.BaudIn3, c.BaudIn4Out1, c.BaudOut2}), (QList<int>{1, 2, 3, 4, 5}));
    // Route masks arrive as hex in upper or lower case ('93' is 0x93, '0f' is 0x0F), and the modes
    // as decimal.
    apply(c, "$PKLVDR,R,93,2,0f,1");
    QCOMPARE(c.RouteOut1, 0x93u);
    QCOMPARE(c.ModeOut1, 2);
    QCOMPARE(c.RouteOut2, 0x0Fu);
    QCOMPARE(c.ModeOut2, 1);
    apply(c, "$PKLVIN,R,6,1,2,8");
    QCOMPARE((QList<int>{c.ModeIn1, c.ModeIn2, c.ModeIn3, c.ModeIn4}), (QList<int>{6, 1, 2, 8}));
    apply(c, "$PKLVPR,R,1,2,3,4,6");
    QCOMPARE(c.PrioN2K, 6);
    // The lower-case hex digits before the star give 0x1A2B0; the star suffix leaves the value
    // alone.
    apply(c, "$PKLVOP,R,0001a2b0*00");
    QCOMPARE(c.Options, 0x1A2B0u);
    apply(c, "$PKLVCNV,R,00000FFF");
    QCOMPARE(c.Conversions, 0xFFFu);
    apply(c, "$PKLVNO,R,C0010000");
    QCOMPARE(c.N2KOptions, 0xC0010000u);
    apply(c, "$PKLVNF,R,1,2,3,4,5,33");
    QCOMPARE(c.DevFuncConv, 33);
    apply(c, "$PKLVND,R,0,1,2,3,4,255");
    QCOMPARE(c.DIConv, 255);
}

void TestReplies::stopsAtFirstBadField()
{
    TMuxConfig c;
    c.BaudIn3 = 9;
    c.BaudIn4Out1 = 9;
    // Fields are stored left to right until one fails to parse. BaudIn1 and BaudIn2 take 1 and 2,
    // 'x' stops the reply, and BaudIn3 and BaudIn4Out1 keep 9.
    const TReplyResult r = apply(c, "$PKLVSP,R,1,2,x,4,5");
    QVERIFY(r.handled);
    // The message joins a fixed prefix, a CR and the sentence without its CRLF, and handled stays
    // true.
    QCOMPARE(r.error, QStringLiteral("Parameter error in sentence:\r$PKLVSP,R,1,2,x,4,5"));
    QCOMPARE(c.BaudIn1, 1);
    QCOMPARE(c.BaudIn2, 2);
    QCOMPARE(c.BaudIn3, 9);
    QCOMPARE(c.BaudIn4Out1, 9);

    // A reply that ends early still stores the fields it has before reporting the missing ones.
    const TReplyResult missing = apply(c, "$PKLVDR,R,13,2");
    QVERIFY(!missing.error.isEmpty());
    QCOMPARE(c.RouteOut1, 0x13u);
    QCOMPARE(c.ModeOut1, 2);
    // A wider value than 32 bits is no option word.
    QVERIFY(!apply(c, "$PKLVOP,R,100000000").error.isEmpty());
}

void TestReplies::ignoresOtherForms()
{
    TMuxConfig c;
    // Only the reply form, with an upper-case 'R' as its first field, is applied. The command
    // form, lower case, a bare header, the ready notice and a foreign talker all come back
    // unhandled, and the model stays as it was.
    QVERIFY(!apply(c, "$PKLVSP,C,1,2,3,4,5").handled);
    QVERIFY(!apply(c, "$PKLVSP,r,1,2,3,4,5").handled);
    QVERIFY(!apply(c, "$PKLVSP").handled);
    QVERIFY(!apply(c, "$PKLVRDY").handled);
    QVERIFY(!apply(c, "$GPRMC,R,1").handled);
    QCOMPARE(c.BaudIn1, 0);
    // IsConfigDumpKind accepts kinds such as rkRTE and rkCNV and rejects rkNA and rkRDY.
    QVERIFY(IsConfigDumpKind(rkRTE) && IsConfigDumpKind(rkCNV));
    QVERIFY(!IsConfigDumpKind(rkNA) && !IsConfigDumpKind(rkRDY));
}

void TestReplies::talkerIdsAndUniqueId()
{
    TMuxConfig c;
    c.TalkID2 = "XX";
    // 'ABC', three characters long, leaves the earlier XX in place, while the two-character fields
    // are stored and the empty third field leaves TalkID3 empty.
    apply(c, "$PKLVID,R,GP,ABC,,HC,II");
    QCOMPARE(c.TalkID1, QStringLiteral("GP"));
    QCOMPARE(c.TalkID2, QStringLiteral("XX")); // three characters: kept
    QCOMPARE(c.TalkID3, QString());
    QCOMPARE(c.TalkID4, QStringLiteral("HC"));
    QCOMPARE(c.TalkIDConv, QStringLiteral("II"));

    apply(c, "$PKLVUI,R,BOAT12345678");
    QCOMPARE(c.UniqueID, QStringLiteral("BOAT12345678"));
    apply(c, "$PKLVUI,R,BOAT123456789");
    QCOMPARE(c.UniqueID, QStringLiteral("BOAT12345678"));
}

void TestReplies::addresses()
{
    TMuxConfig c;
    // A '-' in an address field stands for 255.
    apply(c, "$PKLVNA,R,-,12,13,-,15,16");
    QCOMPARE((QList<int>{c.SAHost, c.SAIn1, c.SAIn2, c.SAIn3, c.SAIn4, c.SAConv}),
             (QList<int>{255, 12, 13, 255, 15, 16}));
}

void TestReplies::tableEntries()
{
    TMuxConfig c;
    int routeNotes = 0;
    c.OnRoutesChanged = [&] { ++routeNotes; };
    // Route replies take inputs and outputs as hex, an empty divider as 0 and a NAME of sixteen
    // hex digits, and SourceAddress stays 255.
    apply(c, "$PKLVRTE,R,GPRMC,03,,21,00A1B2C3D4E5F601");
    apply(c, "$PKLVRTE,R,GPRMC,03,5,21,ABC");       // short NAME: any source
    apply(c, "$PKLVRTE,R,GPRM,03,0,21,0000000000000000");  // 4 characters: ignored
    apply(c, "$PKLVRTE,R,GPRMCX,03,0,21,0000000000000000"); // 6 characters: ignored
    QCOMPARE(c.Routes.size(), 2);
    // Each stored route fires OnRoutesChanged once; the ignored replies fire nothing.
    QCOMPARE(routeNotes, 2);
    QCOMPARE(c.Routes[0].Sentence, QStringLiteral("GPRMC"));
    QCOMPARE(c.Routes[0].Inputs, uint16_t(3));
    QCOMPARE(c.Routes[0].Div, uint8_t(0));
    QCOMPARE(c.Routes[0].Outputs, uint16_t(0x21));
    QCOMPARE(c.Routes[0].N2KSource, 0x00A1B2C3D4E5F601ull);
    QCOMPARE(c.Routes[0].SourceAddress, uint8_t(255));
    QCOMPARE(c.Routes[1].Div, uint8_t(5));
    QCOMPARE(c.Routes[1].N2KSource, 0ull);

    // Modbus replies need 'X' as the first field. An 'R' sets RFlag to 1, and the last field is
    // the status in hex.
    apply(c, "$PKLVMB,R,X,1,100,H,I,R,1,C,C,ENGINE,0f");
    apply(c, "$PKLVMB,R,Y,1,100,H,I,,1,C,C,ENGINE,00"); // not "X": nothing added
    apply(c, "$PKLVMB,R,X,2,7,I,F,,0,,,,F0");
    QCOMPARE(c.ModbusTable.size(), 2);
    const TModbus &m = c.ModbusTable[0];
    QCOMPARE(m.Slave, uint8_t(1));
    QCOMPARE(m.Register, uint16_t(100));
    QCOMPARE(m.RegisterKind, 'H');
    QCOMPARE(m.DataType, 'I');
    QCOMPARE(m.RFlag, uint8_t(1));
    QCOMPARE(m.PDigit, uint8_t(1));
    QCOMPARE(m.XdrType, 'C');
    QCOMPARE(m.XdrUnit, 'C');
    QCOMPARE(m.TransducerId, QStringLiteral("ENGINE"));
    QCOMPARE(m.Status, uint8_t(0x0F));
    QCOMPARE(c.ModbusTable[1].XdrType, char(0));
    // The empty XDR type field becomes char(0), and status 'F0' is 240.
    QCOMPARE(c.ModbusTable[1].Status, uint8_t(240));

    // MOB replies carry a nine-digit MMSI followed by the alarm state.
    apply(c, "$PKLVMOB,R,211234560,A");
    apply(c, "$PKLVMOB,R,21123456,V"); // 8 digits: ignored
    QCOMPARE(c.Mobs.size(), 1);
    QCOMPARE(c.Mobs[0].Mmsi, QStringLiteral("211234560"));
    QCOMPARE(c.Mobs[0].AlarmState, 'A');

    // A full table drops further entries silently.
    for (int i = 0; i < 60; ++i)
        QVERIFY(apply(c, "$PKLVRTE,R,IIMWV,01,0,01,0000000000000000").error.isEmpty());
    // Sixty replies go into a table already holding two routes: the first 48 fill it to 50, and
    // the rest are dropped without an error.
    QCOMPARE(c.Routes.size(), TMuxConfig::MaxRoutes);
}

void TestReplies::failuresWithoutMessageAreThrown()
{
    TMuxConfig c;
    // An ID reply with a single field throws EConvertError, but TalkID1 has already been stored
    // from it.
    QVERIFY_THROWS_EXCEPTION(EConvertError, apply(c, "$PKLVID,R,GP"));
    QCOMPARE(c.TalkID1, QStringLiteral("GP"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, apply(c, "$PKLVUI,R"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, apply(c, "$PKLVMOB,R,211234560"));
    // The table readers that report do so without adding anything.
    QVERIFY(!apply(c, "$PKLVRTE,R,GPRMC,zz,0,01,0000000000000000").error.isEmpty());
    QVERIFY(!apply(c, "$PKLVMB,R,X,1,100,H,I,,1,C,C,ENGINE").error.isEmpty());
    QVERIFY(c.Routes.isEmpty());
    QVERIFY(c.ModbusTable.isEmpty());
}

void TestReplies::commandTexts()
{
    TMuxConfig c;
    c.Options = 1;
    // Options go out as eight upper-case hex digits, padded with zeros.
    QCOMPARE(CmdOptions(c), QByteArray("$PKLVOP,C,00000001"));
    c.Options = 0x8000;
    QCOMPARE(CmdOptions(c), QByteArray("$PKLVOP,C,00008000"));
    c.RouteOut1 = 0x13;
    c.ModeOut1 = 2;
    // Route masks go out as two hex digits and modes as decimal, with 00 and 0 for the unset
    // second output.
    QCOMPARE(CmdDefaultRoutes(c), QByteArray("$PKLVDR,C,13,2,00,0"));
    c.PrioTimeout = 4;
    // The CF command writes 3 before the timeout, although the reply in settingsReplies carried 7
    // there.
    QCOMPARE(CmdPrioTimeout(c), QByteArray("$PKLVCF,C,3,4"));
    c.TalkID2 = "GP";
    // Each empty talker ID, TalkIDConv included, leaves an empty field.
    QCOMPARE(CmdTalkerIds(c), QByteArray("$PKLVID,C,,GP,,,"));
    c.SAIn1 = 255;
    // Source addresses go out in decimal: a new model holds 0, and 255 is written as 255 rather
    // than '-'.
    QCOMPARE(CmdSourceAddresses(c), QByteArray("$PKLVNA,C,0,255,0,0,0,0"));

    TRoute r;
    r.Sentence = "GPRMC";
    r.Inputs = 3;
    r.Outputs = 0x21;
    // Inputs and outputs go out as two hex digits, the divider in decimal and the NAME as sixteen
    // hex digits.
    QCOMPARE(CmdRoute(r), QByteArray("$PKLVRTE,C,GPRMC,03,0,21,0000000000000000"));

    TModbus m;
    m.Slave = 1;
    m.Register = 100;
    m.RegisterKind = 'H';
    m.DataType = 'I';
    m.PDigit = 1;
    m.XdrType = 'C';
    m.XdrUnit = 'C';
    m.TransducerId = "ENGINE";
    // The command has no status field. RFlag 0 writes an empty field, and so does XdrType 0, as
    // the second form shows.
    QCOMPARE(CmdModbus(m), QByteArray("$PKLVMB,C,X,1,100,H,I,,1,C,C,ENGINE"));
    m.RFlag = 1;
    m.XdrType = 0;
    QCOMPARE(CmdModbus(m), QByteArray("$PKLVMB,C,X,1,100,H,I,R,1,,C,ENGINE"));

    // A default MOB gives only an empty MMSI field, with no alarm state.
    QCOMPARE(CmdMob(TMob{}), QByteArray("$PKLVMOB,C,"));
}

void TestReplies::settingsRoundTripThroughReplies()
{
    // What the commands write, read back as the device would echo it, gives
    // the same model.
    TMuxConfig a;
    a.BaudIn1 = 1, a.BaudIn2 = 2, a.BaudIn3 = 3, a.BaudIn4Out1 = 4, a.BaudOut2 = 5;
    a.PrioTimeout = 5;
    a.TalkID1 = "GP", a.TalkIDConv = "II";
    a.UniqueID = "MYBOAT";
    a.RouteOut1 = 0x9F, a.ModeOut1 = 2, a.RouteOut2 = 0x11, a.ModeOut2 = 1;
    a.ModeIn1 = 7, a.ModeIn4 = 8;
    a.PrioIn1 = 10, a.PrioN2K = 6;
    a.Options = 0xFFFFFFFF, a.Conversions = 0x80000FFF, a.N2KOptions = 0xC001FFFF;
    a.DevFuncHost = 1, a.DevFuncConv = 33;
    a.DIHost = 200, a.DIConv = 7;

    TMuxConfig b;
    for (const TCommandStep &step : SettingsWriteSteps(a)) {
        QByteArray echo = step.text;
        // Turning the first ',C' into ',R' makes each command look like the device's echo, and
        // FrameSentence frames it for TSentence.
        echo.replace(echo.indexOf(",C"), 2, ",R");
        const TReplyResult r = ApplyConfigReply(b, TSentence(FrameSentence(echo)));
        QVERIFY2(r.handled && r.error.isEmpty(), echo.constData());
    }
    // Most groups are compared through their command text, which covers every field the command
    // writes.
    QCOMPARE(CmdSpeeds(b), CmdSpeeds(a));
    QCOMPARE(CmdTalkerIds(b), CmdTalkerIds(a));
    QCOMPARE(CmdUniqueId(b), CmdUniqueId(a));
    QCOMPARE(CmdDefaultRoutes(b), CmdDefaultRoutes(a));
    QCOMPARE(CmdInputModes(b), CmdInputModes(a));
    QCOMPARE(CmdPriorities(b), CmdPriorities(a));
    QCOMPARE(b.Options, a.Options);
    QCOMPARE(b.Conversions, a.Conversions);
    QCOMPARE(b.N2KOptions, a.N2KOptions);
    QCOMPARE(CmdDeviceFunctions(b), CmdDeviceFunctions(a));
    QCOMPARE(CmdDeviceInstances(b), CmdDeviceInstances(a));
    QCOMPARE(b.PrioTimeout, a.PrioTimeout);
}

void TestReplies::storeSequences()
{
    TMuxConfig c;
    const QList<TCommandStep> settings = SettingsWriteSteps(c);
    QByteArrayList heads;
    QList<int> acks;
    for (const TCommandStep &s : settings) {
        heads << s.text.left(s.text.indexOf(','));
        acks << s.ackKind;
    }
    QCOMPARE(heads, (QByteArrayList{"$PKLVCF", "$PKLVSP", "$PKLVID", "$PKLVUI", "$PKLVDR", "$PKLVIN",
                                    "$PKLVPR", "$PKLVOP", "$PKLVCNV", "$PKLVNO", "$PKLVNF", "$PKLVND"}));
    // The ack kinds, compared as plain ints, follow the same fixed order as the heads.
    QCOMPARE(acks, (QList<int>{6, 9, 8, 17, 7, 14, 12, 11, 26, 22, 21, 20}));

    // Empty tables: the clear commands and the ready waits only.
    QCOMPARE(RouteStoreSteps(c), (QList<TCommandStep>{{"$PKLVRTE,C,DELETE", rkRDY}, {{}, rkRDY}}));
    QCOMPARE(MobStoreSteps(c), (QList<TCommandStep>{{"$PKLVMOB,C,DELETE", rkNone, 100}}));

    c.AddRoute(QStringLiteral("GPRMC"), 1, 0, 1, 0, 255);
    c.AddRoute(QStringLiteral("GPGGA"), 1, 2, 1, 0, 255);
    c.AddModbus(1, 100, 7, QStringLiteral("ENGINE"), 'C', 'C', 1, 0, 'I', 'H');
    c.AddMob(QStringLiteral("211234560"), 'A');
    const QList<TCommandStep> routes = RouteStoreSteps(c);
    // DELETE, one step per route with no ack and 5 as the third member, then the final ready wait.
    QCOMPARE(routes.size(), 4);
    QCOMPARE(routes[1], (TCommandStep{"$PKLVRTE,C,GPRMC,01,0,01,0000000000000000", rkNone, 5}));
    QCOMPARE(routes[2].text, QByteArray("$PKLVRTE,C,GPGGA,01,2,01,0000000000000000"));
    const QList<TCommandStep> modbus = ModbusStoreSteps(c);
    QCOMPARE(modbus.size(), 3);
    // The last of the three Modbus steps carries no text, waits for rkRDY and requests the Modbus
    // status reset.
    QVERIFY(modbus.last().resetModbusStatus && modbus.last().ackKind == rkRDY && modbus.last().text.isEmpty());
    QCOMPARE(MobStoreSteps(c).last(), (TCommandStep{"$PKLVMOB,C,211234560", rkNone, 5}));
    // 12 settings steps, 4 route steps, 3 Modbus steps and 2 MOB steps make up the full
    // submission.
    QCOMPARE(SubmitAllSteps(c).size(), 12 + 4 + 3 + 2);
}

QTEST_APPLESS_MAIN(TestReplies)
#include "tst_replies.moc"
