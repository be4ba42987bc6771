// The decisions behind the configuration pages, without widgets: what a
// configuration shows, how control values reach the model, which talker IDs,
// source addresses and instances are taken.

#include "common/errors.h"
#include "config/muxconfig.h"
#include "mainwindow/pagerules.h"
#include "nmea/identity.h"
#include "nmea/pklv.h"

#include <QTest>

using Texts = std::array<QString, 6>;

// Each slot checks free functions on a bare TMuxConfig, and no QApplication is created; slots
// ending in _data supply rows for their partner.
class TestPageRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inputsView_data();
    void inputsView();
    void seaTalkSpeedShownAsZero();
    void routeFeatures_data();
    void routeFeatures();
    void speedsCoupleInput4AndOutput1_data();
    void speedsCoupleInput4AndOutput1();
    void routeMaskKeepsOtherBits();
    void talkerIdRules_data();
    void talkerIdRules();
    void talkerIdsStopAtTheFirstRefusal();
    void sourceAddresses_data();
    void sourceAddresses();
    void deviceInstances_data();
    void deviceInstances();
    void noNumberChangesNothing_data();
    void noNumberChangesNothing();
};

namespace {

constexpr uint32_t Modbus = 1u << obModbus;
constexpr uint32_t Mob = 1u << obAisMobAlarm;

// Flags of a view as one text, so a failing row shows all of them.
QString flags(const TInputsView &v)
{
    // Only the flags that are set are named, each followed by a space, and the last space is
    // trimmed, so a view with no flags gives an empty text.
    QString out;
    auto put = [&out](const char *name, bool on) {
        if (on)
            out += QLatin1String(name) + QLatin1Char(' ');
    };
    put("baudIn1", v.baudIn1Enabled);
    put("input4", v.input4Shown);
    put("mobLabel", v.mobLabelShown);
    for (int i = 0; i < 4; ++i)
        put(QByteArray("talk" + QByteArray::number(i + 1)).constData(), v.talkIdShown[i]);
    put("out2", v.output2Shown);
    put("modbusLabel", v.modbusLabelShown);
    put("in4out2", v.routeIn4Out2Shown);
    put("n2kout2", v.routeN2KOut2Shown);
    return out.trimmed();
}

} // namespace

// The rows encode these rules: mode 6 or 7 on input 1 hides its speed; mode 5 on an input hides
// its talker ID; capability bit 0x10 adds the NMEA 2000 route to output 2; Modbus takes output 2
// and its routes; AIS MOB takes input 4 and talker 4.
void TestPageRules::inputsView_data()
{
    QTest::addColumn<uint>("options");
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<uint>("capabilities");
    QTest::addColumn<QString>("shown");
    const QList<int> nmea{0, 0, 0, 0};
    const QString all = QStringLiteral("baudIn1 input4 talk1 talk2 talk3 talk4 out2 in4out2");
    QTest::newRow("plain, no NMEA 2000") << 0u << nmea << 0xA001u << all;
    QTest::newRow("plain, NMEA 2000") << 0u << nmea << 0xA011u << all + QStringLiteral(" n2kout2");
    QTest::newRow("SeaTalk") << 0u << QList<int>{6, 0, 0, 0} << 0xA001u
                             << QString(all).remove(QStringLiteral("baudIn1 "));
    QTest::newRow("SeaTalk-STNG") << 0u << QList<int>{7, 0, 0, 0} << 0xA011u
                                  << QString(all).remove(QStringLiteral("baudIn1 ")) + QStringLiteral(" n2kout2");
    // With inputs 1, 3 and 4 in mode 5, only talker 2 is left, while input 4 and its route stay
    // shown.
    QTest::newRow("plain text inputs") << 0u << QList<int>{5, 0, 5, 5} << 0xA001u
                                       << QStringLiteral("baudIn1 input4 talk2 out2 in4out2");
    QTest::newRow("Modbus") << Modbus << nmea << 0xA011u
                            << QStringLiteral("baudIn1 input4 talk1 talk2 talk3 talk4 modbusLabel");
    QTest::newRow("AIS MOB") << Mob << nmea << 0xA011u
                             << QStringLiteral("baudIn1 mobLabel talk1 talk2 talk3 out2 n2kout2");
    QTest::newRow("Modbus and AIS MOB") << (Modbus | Mob) << nmea << 0xA013u
                                        << QStringLiteral("baudIn1 mobLabel talk1 talk2 talk3 modbusLabel");
}

void TestPageRules::inputsView()
{
    QFETCH(uint, options);
    QFETCH(QList<int>, modes);
    QFETCH(uint, capabilities);
    QFETCH(QString, shown);
    TMuxConfig c;
    c.Options = options;
    c.ModeIn1 = modes[0];
    c.ModeIn2 = modes[1];
    c.ModeIn3 = modes[2];
    c.ModeIn4 = modes[3];
    QCOMPARE(flags(InputsViewOf(c, capabilities)), shown);
}

// The stored speed 3 is kept for mode 0 and cleared to 0 once input 1 is in mode 6.
void TestPageRules::seaTalkSpeedShownAsZero()
{
    TMuxConfig c;
    c.BaudIn1 = 3;
    NormaliseForDisplay(c);
    QCOMPARE(c.BaudIn1, 3);
    c.ModeIn1 = 6;
    NormaliseForDisplay(c);
    QCOMPARE(c.BaudIn1, 0);
}

void TestPageRules::routeFeatures_data()
{
    // The grid's bit values: 1 SeaTalk on input 1, 2 NMEA 2000, 4 output 2
    // free, 8 input 4 free, 16 WiFi output.
    QTest::addColumn<uint>("before");
    QTest::addColumn<uint>("options");
    QTest::addColumn<int>("modeIn1");
    QTest::addColumn<uint>("after");
    // With nothing in use, bits 4 and 8 are set, since output 2 and input 4 are both free.
    QTest::newRow("nothing on") << 0u << 0u << 0 << 12u;
    QTest::newRow("other bits stay") << (2u | 16u) << 0u << 0 << (2u | 16u | 12u);
    QTest::newRow("Modbus") << 12u << Modbus << 0 << 8u;
    QTest::newRow("AIS MOB") << 12u << Mob << 0 << 4u;
    QTest::newRow("SeaTalk") << 12u << 0u << 6 << 13u;
    // 15 minus bit 4 for Modbus and bit 8 for AIS MOB leaves 3; bit 1 stays because mode 7 counts
    // as SeaTalk like mode 6, and bit 2 is never touched by these rules.
    QTest::newRow("SeaTalk-STNG, both functions") << 15u << (Modbus | Mob) << 7 << 3u;
}

void TestPageRules::routeFeatures()
{
    QFETCH(uint, before);
    QFETCH(uint, options);
    QFETCH(int, modeIn1);
    QFETCH(uint, after);
    TMuxConfig c;
    c.Options = options;
    c.ModeIn1 = modeIn1;
    QCOMPARE(RouteFeaturesFor(TRouteFeatures::fromInt(before), c).toInt(), after);
}

void TestPageRules::speedsCoupleInput4AndOutput1_data()
{
    QTest::addColumn<int>("sender");
    QTest::addColumn<QList<int>>("boxes");
    QTest::addColumn<QList<int>>("shown");
    // Index 4 is the output 1 box and index 3 the input 4 box; whichever one sends the change, its
    // value is copied to the other.
    QTest::newRow("output 1 sets input 4") << int(sbOut1) << QList<int>{0, 1, 2, 3, 1, 5}
                                           << QList<int>{0, 1, 2, 1, 1, 5};
    QTest::newRow("input 4 sets output 1") << int(sbIn4) << QList<int>{0, 1, 2, 4, 3, 5}
                                           << QList<int>{0, 1, 2, 4, 4, 5};
    QTest::newRow("others leave them") << int(sbIn2) << QList<int>{0, 2, 2, 4, 3, 5}
                                       << QList<int>{0, 2, 2, 4, 3, 5};
}

void TestPageRules::speedsCoupleInput4AndOutput1()
{
    QFETCH(int, sender);
    QFETCH(QList<int>, boxes);
    QFETCH(QList<int>, shown);
    TSpeedIndexes indexes;
    std::copy(boxes.begin(), boxes.end(), indexes.begin());
    TMuxConfig c;
    StoreSpeeds(c, indexes, SpeedBox(sender));
    QCOMPARE(QList<int>(indexes.begin(), indexes.end()), shown);
    // The model has no field for box 4, since after the coupling BaudIn4Out1 holds the value the
    // two boxes share.
    QCOMPARE((QList<int>{c.BaudIn1, c.BaudIn2, c.BaudIn3, c.BaudIn4Out1, c.BaudOut2}),
             (QList<int>{shown[0], shown[1], shown[2], shown[3], shown[5]}));
}

void TestPageRules::routeMaskKeepsOtherBits()
{
    // Boxes: inputs 1 to 4, conversions, NMEA 2000 -> bits 0 to 3, 4, 7.
    QCOMPARE(RouteMaskWith(0, {true, false, true, false, true, true}), 0x95u);
    // Clearing every box clears only the six box bits, so of 0xFF only bits 5 and 6 (0x60) remain.
    QCOMPARE(RouteMaskWith(0xFF, {false, false, false, false, false, false}), 0x60u);
    QCOMPARE(RouteMaskWith(0x60, {false, true, false, true, false, false}), 0x6Au);
    // Box 5 reads bit 7, not bit 5.
    QVERIFY(RouteBoxChecked(0x80, 5));
    QVERIFY(!RouteBoxChecked(0x80, 4));
    QVERIFY(RouteBoxChecked(0x10, 4));
}

void TestPageRules::talkerIdRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString proprietary = QStringLiteral("A Talker ID cannot start with a 'P'");
    const QString illegal = QStringLiteral("Illegal character in Talker ID");
    // An empty ID is accepted; otherwise exactly two letters or digits are needed.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("GP") << "GP" << "";
    QTest::newRow("digits") << "12" << "";
    QTest::newRow("P second") << "AP" << "";
    QTest::newRow("PA") << "PA" << proprietary;
    QTest::newRow("one letter") << "G" << illegal;
    // A lone "P" gets the length message, not the 'P' message.
    QTest::newRow("P alone") << "P" << illegal;
    QTest::newRow("three letters") << "GPS" << illegal;
    QTest::newRow("blank first") << " A" << illegal;
}

void TestPageRules::talkerIdRules()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(TalkerIdError(text), error);
}

void TestPageRules::talkerIdsStopAtTheFirstRefusal()
{
    TMuxConfig c;
    c.TalkID1 = "AA";
    c.TalkID2 = "BB";
    c.TalkID3 = "CC";
    c.TalkID4 = "DD";
    c.TalkIDConv = "EE";
    // rejected is the zero-based index of the first refused entry; entries before it are stored
    // and all from it on, valid or not, are left as they were.
    TTalkerIdStore r = StoreTalkerIds(c, {"GP", "PA", "G", "SD", "II"});
    QCOMPARE(r.rejected, 1);
    QCOMPARE(r.message, QStringLiteral("A Talker ID cannot start with a 'P'"));
    QCOMPARE((QStringList{c.TalkID1, c.TalkID2, c.TalkID3, c.TalkID4, c.TalkIDConv}),
             (QStringList{"GP", "BB", "CC", "DD", "EE"}));

    // Here " I" at index 4 is refused, while the empty entry at index 1 is accepted and stored.
    r = StoreTalkerIds(c, {"GP", "", "HC", "SD", " I"});
    QCOMPARE(r.rejected, 4);
    QCOMPARE(r.message, QStringLiteral("Illegal character in Talker ID"));
    QCOMPARE((QStringList{c.TalkID1, c.TalkID2, c.TalkID3, c.TalkID4, c.TalkIDConv}),
             (QStringList{"GP", "", "HC", "SD", "EE"}));

    r = StoreTalkerIds(c, {"", "", "", "", "YX"});
    // -1 means every entry was accepted.
    QCOMPARE(r.rejected, -1);
    QCOMPARE(c.TalkIDConv, "YX");
}

void TestPageRules::sourceAddresses_data()
{
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QList<int>>("stored");
    // The model holds 10 to 15 before each row.
    QTest::newRow("all taken") << Texts{"0", "1", "251", "40", "41", "42"} << QList<int>{0, 1, 251, 40, 41, 42};
    QTest::newRow("252 and up keep") << Texts{"252", "253", "254", "255", "999", "30"}
                                     << QList<int>{10, 11, 12, 13, 14, 30};
    // "n/a" and negative texts leave the field as it was, while "+7" is read as 7.
    QTest::newRow("n/a and negatives keep") << Texts{"n/a", "-1", "+7", "n/a", "20", "n/a"}
                                            << QList<int>{10, 11, 7, 13, 20, 15};
}

void TestPageRules::sourceAddresses()
{
    QFETCH(Texts, texts);
    QFETCH(QList<int>, stored);
    TMuxConfig c;
    c.SAHost = 10, c.SAIn1 = 11, c.SAIn2 = 12, c.SAIn3 = 13, c.SAIn4 = 14, c.SAConv = 15;
    StoreSourceAddresses(c, texts);
    QCOMPARE((QList<int>{c.SAHost, c.SAIn1, c.SAIn2, c.SAIn3, c.SAIn4, c.SAConv}), stored);
    // 255 is shown as "n/a", which the store function leaves as it was when read back.
    QCOMPARE(SourceAddressText(255), QStringLiteral("n/a"));
    QCOMPARE(SourceAddressText(0), QStringLiteral("0"));
}

void TestPageRules::deviceInstances_data()
{
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QList<int>>("stored");
    // Device instances take the whole range 0 to 255, including 252 to 255, which source addresses
    // refuse.
    QTest::newRow("0 to 255 taken") << Texts{"0", "255", "254", "252", "7", "8"} << QList<int>{0, 255, 254, 252, 7, 8};
    QTest::newRow("others keep") << Texts{"256", "-3", "1000", "2", "3", "4"} << QList<int>{10, 11, 12, 2, 3, 4};
}

void TestPageRules::deviceInstances()
{
    QFETCH(Texts, texts);
    QFETCH(QList<int>, stored);
    TMuxConfig c;
    c.DIHost = 10, c.DIIn1 = 11, c.DIIn2 = 12, c.DIIn3 = 13, c.DIIn4 = 14, c.DIConv = 15;
    StoreDeviceInstances(c, texts);
    QCOMPARE((QList<int>{c.DIHost, c.DIIn1, c.DIIn2, c.DIIn3, c.DIIn4, c.DIConv}), stored);
}

void TestPageRules::noNumberChangesNothing_data()
{
    QTest::addColumn<bool>("addresses");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QString>("message");
    // An empty text, letters, or "n/a" for an instance is not taken as a number and throws
    // EConvertError.
    QTest::newRow("address: empty") << true << Texts{"1", "2", "", "4", "5", "6"}
                                    << "'' is not a valid integer value";
    QTest::newRow("address: letters") << true << Texts{"1", "2", "3", "4", "5", "x1"}
                                      << "'x1' is not a valid integer value";
    QTest::newRow("instance: n/a") << false << Texts{"1", "n/a", "3", "4", "5", "6"}
                                   << "'n/a' is not a valid integer value";
}

void TestPageRules::noNumberChangesNothing()
{
    QFETCH(bool, addresses);
    QFETCH(Texts, texts);
    QFETCH(QString, message);
    TMuxConfig c;
    c.SAHost = c.DIHost = 99;
    try {
        if (addresses)
            StoreSourceAddresses(c, texts);
        else
            StoreDeviceInstances(c, texts);
        QFAIL("no conversion error");
    } catch (const EConvertError &e) {
        QCOMPARE(e.message(), message);
    }
    // The first entry, "1" in each row, is valid and precedes the bad one, yet SAHost and DIHost
    // stay 99, so no field changes when any text fails to convert.
    QCOMPARE(c.SAHost, 99);
    QCOMPARE(c.DIHost, 99);
}

QTEST_APPLESS_MAIN(TestPageRules)
#include "tst_pagerules.moc"
