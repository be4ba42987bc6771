/*
 * Exercises TMuxConfig, whose routes, Modbus entries and MOB entries sit in three lists of bounded
 * size beside text fields of fixed capacity. Adding, clearing, resetting and capturing call the
 * matching change callback when a list changes. The slots count those calls to show when they fire
 * and when they stay silent. CaptureRoute merges traffic with the same sentence and source address
 * into one route, and asks n2kNameLookup, when it is set, for the NAME of a new source.
 */
#include "config/muxconfig.h"

#include <QTest>

#include <memory>

class TestMuxConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newInstanceIsEmpty();
    void tablesStopAtTheirLimits_data();
    void tablesStopAtTheirLimits();
    void textsKeepTheirCapacity();
    void findRouteNeedsSentenceAndAddress();
    void clearAndResetNotifyOnce();
    void destroyingCallsNoNotification();
    void captureMergesInputsPerAddress();
    void captureKeepsNmea2000SourcesApart();
    void captureCutsLongAddresses();
    void captureOnFullTableChangesNothing();
};

void TestMuxConfig::newInstanceIsEmpty()
{
    TMuxConfig c;
    // A fresh instance has zero numeric settings, empty texts and empty tables.
    QCOMPARE(c.BaudOut2, 0);
    QCOMPARE(c.PrioIn1, 0);
    QCOMPARE(c.Options, 0u);
    QVERIFY(c.TalkID1.isEmpty());
    QVERIFY(c.Routes.isEmpty());
    QVERIFY(c.ModbusTable.isEmpty());
    QVERIFY(c.Mobs.isEmpty());
}

void TestMuxConfig::tablesStopAtTheirLimits_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("fullResult");
    // Columns: which list to fill, its capacity, and the code an add returns once the list is full
    // (-1 routes, -2 Modbus, -3 MOBs).
    QTest::newRow("routes") << 0 << 50 << -1;
    QTest::newRow("modbus") << 1 << 30 << -2;
    QTest::newRow("mobs") << 2 << 8 << -3;
}

void TestMuxConfig::tablesStopAtTheirLimits()
{
    QFETCH(int, table);
    QFETCH(int, limit);
    QFETCH(int, fullResult);
    TMuxConfig c;
    int notified = 0;
    // One counting lambda serves all three lists; the chained assignment gives each callback a
    // copy of it.
    c.OnRoutesChanged = c.OnModbusChanged = c.OnMobsChanged = [&] { ++notified; };
    const auto add = [&] {
        switch (table) {
        case 0: return c.AddRoute("GPRMC", 1, 0, 1, 0, 255);
        case 1: return c.AddModbus(1, 100, 240, "ENGINE", 'C', 'C', 1, 0, 'I', 'H');
        default: return c.AddMob("211000000", 'V');
        }
    };
    const auto size = [&] {
        return table == 0 ? c.Routes.size() : table == 1 ? c.ModbusTable.size() : c.Mobs.size();
    };
    for (int i = 0; i < limit; ++i)
        QCOMPARE(add(), 0);
    QCOMPARE(notified, limit);
    // The add that overflows returns the table's code, leaves the size at the limit and fires no
    // callback.
    QCOMPARE(add(), fullResult);
    QCOMPARE(size(), limit);
    QCOMPARE(notified, limit);
}

void TestMuxConfig::textsKeepTheirCapacity()
{
    TMuxConfig c;
    c.TalkID1 = QStringLiteral("GPS");
    // Capacities are: talker ID 2, unique ID 12, sentence 5, transducer ID 15 and MMSI 9
    // characters. Longer input is cut, so 'GPS' becomes 'GP'.
    QCOMPARE(c.TalkID1.text(), QStringLiteral("GP"));
    c.UniqueID = QByteArray("ABCDEFGHIJKLMNOP");
    QCOMPARE(c.UniqueID.text(), QStringLiteral("ABCDEFGHIJKL"));
    c.AddRoute("GPRMCX", 0, 0, 0, 0, 255);
    QCOMPARE(c.Routes[0].Sentence.text(), QStringLiteral("GPRMC"));
    c.AddModbus(1, 2, 240, "0123456789ABCDEFG", 0, 0, 0, 0, 'I', 'H');
    QCOMPARE(c.ModbusTable[0].TransducerId.text(), QStringLiteral("0123456789ABCDE"));
    c.AddMob("2110000001", 'V');
    QCOMPARE(c.Mobs[0].Mmsi.text(), QStringLiteral("211000000"));
    // A shorter field takes a longer one's text cut to its own capacity.
    c.Routes[0].Sentence = c.UniqueID;
    QCOMPARE(c.Routes[0].Sentence.text(), QStringLiteral("ABCDE"));
}

void TestMuxConfig::findRouteNeedsSentenceAndAddress()
{
    TMuxConfig c;
    c.AddRoute("GPRMC", 1, 0, 1, 0, 255);
    c.AddRoute("GPGGA", 1, 0, 1, 0, 10);
    // A route matches only when both sentence and source address agree. A six-character 'GPRMCX'
    // still finds GPRMC, while 'GPRM' finds nothing.
    QCOMPARE(c.FindRoute("GPGGA", 10), 1);
    QCOMPARE(c.FindRoute("GPGGA", 11), -1);
    QCOMPARE(c.FindRoute("GPRMC", 10), -1);
    QCOMPARE(c.FindRoute("GPRMCX", 255), 0);
    QCOMPARE(c.FindRoute("GPRM", 255), -1);
}

void TestMuxConfig::clearAndResetNotifyOnce()
{
    TMuxConfig c;
    c.AddModbus(1, 2, 0, "A", 0, 0, 0, 0, 'I', 'H');
    c.AddModbus(1, 3, 7, "B", 0, 0, 0, 0, 'I', 'H');
    int modbus = 0, routes = 0, mobs = 0;
    c.OnModbusChanged = [&] { ++modbus; };
    c.OnRoutesChanged = [&] { ++routes; };
    c.OnMobsChanged = [&] { ++mobs; };
    // ResetModbusStatus sets every entry's Status to 240 and notifies once for the whole table,
    // not once per entry.
    c.ResetModbusStatus();
    QCOMPARE(modbus, 1);
    QCOMPARE(c.ModbusTable[0].Status, uint8_t(240));
    QCOMPARE(c.ModbusTable[1].Status, uint8_t(240));
    c.ClearRoutes();
    c.ClearModbus();
    c.ClearMobs();
    QCOMPARE(routes, 1);
    // Each clear notifies once even with two Modbus entries, which takes the Modbus count from 1
    // to 2.
    QCOMPARE(modbus, 2);
    QCOMPARE(mobs, 1);
    QVERIFY(c.ModbusTable.isEmpty());
}

void TestMuxConfig::destroyingCallsNoNotification()
{
    int calls = 0;
    auto c = std::make_unique<TMuxConfig>();
    c->AddRoute("GPRMC", 1, 0, 1, 0, 255);
    c->AddModbus(1, 2, 240, "A", 0, 0, 0, 0, 'I', 'H');
    c->AddMob("211000000", 'V');
    c->OnRoutesChanged = c->OnModbusChanged = c->OnMobsChanged = [&] { ++calls; };
    // Destroying a model with filled tables runs none of the counting callbacks.
    c.reset();
    QCOMPARE(calls, 0);
}

void TestMuxConfig::captureMergesInputsPerAddress()
{
    TMuxConfig c;
    int notified = 0;
    c.OnRoutesChanged = [&] { ++notified; };
    QCOMPARE(c.CaptureRoute("GPRMC", 2, 255), 0);
    // A second capture of the same sentence from the same address ORs its input into the existing
    // route: 2 | 4 = 6. The route was created with Outputs 48 (0x30), divider 0 and no NAME.
    QCOMPARE(c.CaptureRoute("GPRMC", 4, 255), 0);
    QCOMPARE(c.Routes.size(), 1);
    QCOMPARE(c.Routes[0].Inputs, uint16_t(6));
    QCOMPARE(c.Routes[0].Outputs, uint16_t(48));
    QCOMPARE(c.Routes[0].Div, uint8_t(0));
    QCOMPARE(c.Routes[0].N2KSource, uint64_t(0));
    QCOMPARE(c.Routes[0].SourceAddress, uint8_t(255));
    QCOMPARE(notified, 2);
}

void TestMuxConfig::captureKeepsNmea2000SourcesApart()
{
    TMuxConfig c;
    QList<uint8_t> asked;
    c.n2kNameLookup = [&](uint8_t sa) {
        asked.append(sa);
        return sa == 10 ? uint64_t(0xA000123456789ABCull) : uint64_t(0);
    };
    // Addresses 10 and 11 give separate routes for the same sentence. The lookup runs only when a
    // route is created, so the repeat from 10 adds no call and asked holds just 10 and 11.
    c.CaptureRoute("GPRMC", 128, 10);
    c.CaptureRoute("GPRMC", 128, 11);
    c.CaptureRoute("GPRMC", 128, 10);
    QCOMPARE(c.Routes.size(), 2);
    QCOMPARE(c.Routes[0].N2KSource, uint64_t(0xA000123456789ABCull));
    QCOMPARE(c.Routes[0].SourceAddress, uint8_t(10));
    QCOMPARE(c.Routes[1].N2KSource, uint64_t(0));
    QCOMPARE(c.Routes[1].SourceAddress, uint8_t(11));
    QCOMPARE(asked, (QList<uint8_t>{10, 11}));

    // Without a device list nothing is known about the source.
    TMuxConfig bare;
    bare.CaptureRoute("GPRMC", 128, 10);
    QCOMPARE(bare.Routes[0].N2KSource, uint64_t(0));
}

void TestMuxConfig::captureCutsLongAddresses()
{
    TMuxConfig c;
    // Both sentences are cut to PKLVX, so they merge: inputs 1 | 2 = 3.
    c.CaptureRoute("PKLVXYZ", 1, 255);
    c.CaptureRoute("PKLVXAB", 2, 255);
    QCOMPARE(c.Routes.size(), 1);
    QCOMPARE(c.Routes[0].Sentence.text(), QStringLiteral("PKLVX"));
    QCOMPARE(c.Routes[0].Inputs, uint16_t(3));
}

void TestMuxConfig::captureOnFullTableChangesNothing()
{
    TMuxConfig c;
    for (int i = 0; i < TMuxConfig::MaxRoutes; ++i)
        c.AddRoute(QStringLiteral("GP%1").arg(i, 3, 10, QLatin1Char('0')), 1, 0, 1, 0, 255);
    int notified = 0;
    c.OnRoutesChanged = [&] { ++notified; };
    QCOMPARE(c.CaptureRoute("GPRMC", 1, 255), -1);
    // On a full table, even a capture that matches GP000 returns -1 and leaves its inputs at 1, so
    // nothing merges and no callback runs.
    QCOMPARE(c.CaptureRoute("GP000", 2, 255), -1);
    QCOMPARE(c.Routes.size(), 50);
    QCOMPARE(c.Routes[0].Inputs, uint16_t(1));
    QCOMPARE(notified, 0);
}

QTEST_GUILESS_MAIN(TestMuxConfig)
#include "tst_muxconfig.moc"
