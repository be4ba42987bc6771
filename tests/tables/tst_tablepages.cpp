// The three table pages against a simulated multiplexer: what a read shows,
// that editing sends nothing, the exact store sequences and a re-read that
// gives the same tables, a silent device, the limits, and route capture from
// traffic with TAG sources.

#include "mainwindow/pagefixture.h"
#include "mainwindow/tablepages.h"
#include "n2k/devicelist.h"
#include "sim/simn2kbus.h"
#include "tables/tablegrids.h"

#include <QPushButton>

using Shown = TRecordingDialogs::Shown;

namespace
{

// Finds the routing grid by its object name; the result is null if the form has none.
TRouteGrid *routeGrid(TFormFixture &f)
{
    return f.form->findChild<TRouteGrid *>(QStringLiteral("RouteGrid"));
}

// What a grid shows, row by row, cells separated by "|" (check boxes as x
// or -, nothing for an empty cell).
QStringList shown(QAbstractItemModel *model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            const QVariant check = i.data(Qt::CheckStateRole);
            // A valid check-state role marks a check-box cell, whatever text the cell also holds.
            cells << (check.isValid() ? (check.toInt() == Qt::Checked ? QStringLiteral("x")
                                                                      : QStringLiteral("-"))
                                      : i.data().toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

void deviceTables(TMuxConfig &c)
{
    // The same tables serve the device side and the tests' expectations, two entries each.
    c.Options |= (1u << 7) | (1u << 9); // Modbus and AIS MOB alarm on: their pages show
    c.AddRoute("GPRMC", 0x03, 0, 0x21, 0, 255);
    c.AddRoute("IIHDG", 0x80, 10, 0x03, 0x00A1B2C3D4E5F601ull, 255);
    c.AddModbus(1, 100, 0, "ENGINE", 'C', 'C', 1, 0, 'I', 'H');
    c.AddModbus(247, 40001, 255, QString(), 0, 0, 0, 1, 'F', 'I');
    c.AddMob("972123456", 'A');
    c.AddMob("211234560", 'V');
}

QPushButton *button(TFormFixture &f, const char *name)
{
    return control<QPushButton>(f, QLatin1String(name));
}

} // namespace

class TestTablePages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Settings go into the temporary directory for all tests in this class.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporarySettings(m_dir);
    }
    void readFillsTheGrids();
    void editingSendsNothing();
    void storeSendsTheSequence_data();
    void storeSendsTheSequence();
    void silentDeviceOnStore_data();
    void silentDeviceOnStore();
    void tablesStopAtTheirLimits_data();
    void tablesStopAtTheirLimits();
    void captureFromTraffic();

private:
    QTemporaryDir m_dir;
};

void TestTablePages::readFillsTheGrids()
{
    TSimHost sim;
    // The tables are put in the simulated device, so only a read can bring them to the window.
    sim.run([](TSimDevice &d) { deviceTables(d.config()); });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    QTRY_COMPARE(shown(routeGrid(f)->model()), (QStringList{"1|x|x|-||-|-|-||GPRMC||x|||x|",
                                                            "2|-|-|-||-|-|x|???|IIHDG|10|x|||-|"}));
    auto *modbus = control<TModbusGrid>(f, QStringLiteral("ModbusGrid"));
    QCOMPARE(shown(modbus->model()),
             (QStringList{"1|1|100|H|I||1|C|ENGINE|C|OK", "2|247|40001|I|F|x|0||||NRSP"}));
    auto *mob = control<TMobGrid>(f, QStringLiteral("MobGrid"));
    QCOMPARE(shown(mob->model()), (QStringList{"1|972123456|", "2|211234560|"}));
    QCOMPARE(mob->model()->index(0, ocAlarm).data(Qt::BackgroundRole).value<QColor>(),
             QColor(255, 0, 0));
    QCOMPARE(mob->model()->index(1, ocAlarm).data(Qt::BackgroundRole).value<QColor>(),
             QColor(Qt::white));
    QVERIFY(routeGrid(f)->isEnabled());
    // No row-number cell is current after a read, so deleting is off.
    QVERIFY(!button(f, "btnRouteDel")->isEnabled());
    QCOMPARE(f.dialogs.shown, QList<Shown>());
}

void TestTablePages::editingSendsNothing()
{
    TSimHost sim;
    sim.run([](TSimDevice &d) { deviceTables(d.config()); });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    // Drops what the connection sent, so only traffic caused by editing is counted.
    clearReceived(sim);
    TRouteGrid *grid = routeGrid(f);
    button(f, "btnRouteAdd")->click();
    // The new row shows up only after the grid's deferred refresh.
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(shown(grid->model()).last(), QStringLiteral("3|-|-|-||-|-|-||||-|||-|"));
    grid->setCurrentIndex(grid->model()->index(2, rcSentence));
    grid->edit(grid->model()->index(2, rcSentence));
    QTest::keyClicks(grid->openEditor(), QStringLiteral("SDDBT"));
    QTest::keyClick(grid->openEditor(), Qt::Key_Return);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(2, rcIn1)).center());
    // Deleting row 0 moves the new SDDBT row to index 1, where the checks below look for it.
    grid->setCurrentIndex(grid->model()->index(0, rcRow));
    button(f, "btnRouteDel")->click();
    button(f, "btnModbusAdd")->click();
    button(f, "btnMobClear")->click();
    const TMuxConfig &c = f.form->config();
    QCOMPARE(c.Routes.size(), 2);
    QCOMPARE(c.Routes[1].Sentence, "SDDBT");
    QCOMPARE(c.Routes[1].Inputs, uint16_t(1));
    QCOMPARE(c.ModbusTable.size(), 3);
    QVERIFY(c.Mobs.isEmpty());
    // Adding, editing, deleting and clearing change only the local configuration; nothing reached
    // the device.
    QCOMPARE(takeReceived(f, sim), Sentences());
    QCOMPARE(f.dialogs.shown, QList<Shown>());
}

void TestTablePages::storeSendsTheSequence_data()
{
    QTest::addColumn<QByteArray>("store");
    // Each store sends a DELETE first, then one sentence per entry in table order.
    QTest::addColumn<Sentences>("lines");
    QTest::newRow("routes") << QByteArray("btnRouteStore")
                            << Sentences{"$PKLVRTE,C,DELETE*18",
                                         "$PKLVRTE,C,GPRMC,03,0,21,0000000000000000*7A",
                                         "$PKLVRTE,C,IIHDG,80,10,03,00A1B2C3D4E5F601*41"};
    QTest::newRow("modbus") << QByteArray("btnModbusStore")
                            << Sentences{"$PKLVMB,C,DELETE*54",
                                         "$PKLVMB,C,X,1,100,H,I,,1,C,C,ENGINE*07",
                                         "$PKLVMB,C,X,247,40001,I,F,R,0,,,*50"};
    QTest::newRow("mobs") << QByteArray("btnMobStore")
                          << Sentences{"$PKLVMOB,C,DELETE*1B", "$PKLVMOB,C,972123456*39",
                                       "$PKLVMOB,C,*02"};
}

void TestTablePages::storeSendsTheSequence()
{
    QFETCH(QByteArray, store);
    QFETCH(Sentences, lines);
    TSimHost sim;
    // Only the options are set on the device; the tables are built locally, so the store is what
    // carries them over.
    sim.run([](TSimDevice &d) { d.config().Options |= (1u << 7) | (1u << 9); });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    TMuxConfig &c = f.form->config();
    c.AddRoute("GPRMC", 0x03, 0, 0x21, 0, 255);
    c.AddRoute("IIHDG", 0x80, 10, 0x03, 0x00A1B2C3D4E5F601ull, 255);
    c.AddModbus(1, 100, 0, "ENGINE", 'C', 'C', 1, 0, 'I', 'H');
    c.AddModbus(247, 40001, 3, QString(), 0, 0, 0, 1, 'F', 'I');
    c.AddMob("972123456", 'V');
    c.AddMob(QString(), 'V');
    // Only the store's sentences should be compared.
    clearReceived(sim);
    button(f, store.constData())->click();
    QCOMPARE(f.dialogs.shown, QList<Shown>());
    QCOMPARE(takeReceived(f, sim), lines);
    if (store == "btnModbusStore") {
        // Until the next read no status is known.
        for (const TModbus &m : c.ModbusTable)
            QCOMPARE(m.Status, uint8_t(240));
        QCOMPARE(control<TModbusGrid>(f, QStringLiteral("ModbusGrid"))
                     ->model()
                     ->index(1, mcStatus)
                     .data()
                     .toString(),
                 QStringLiteral("?"));
    }
    // The empty MMSI is not read back; everything else is.
    const QList<TRoute> routes = c.Routes;
    const QList<TModbus> modbus = c.ModbusTable;
    const TMob mob = c.Mobs.first();
    QTest::qWait(200); // the device ends a MOB store by a quiet gap
    // A full re-read must give back, field by field, what was stored.
    f.form->btnReadConfigClick();
    QVERIFY(f.waitReady());
    if (store == "btnRouteStore") {
        QCOMPARE(c.Routes.size(), routes.size());
        for (qsizetype i = 0; i < routes.size(); ++i) {
            QCOMPARE(c.Routes[i].Sentence, routes[i].Sentence);
            QCOMPARE(c.Routes[i].Inputs, routes[i].Inputs);
            QCOMPARE(c.Routes[i].Div, routes[i].Div);
            QCOMPARE(c.Routes[i].Outputs, routes[i].Outputs);
            QCOMPARE(c.Routes[i].N2KSource, routes[i].N2KSource);
        }
    } else if (store == "btnModbusStore") {
        QCOMPARE(c.ModbusTable.size(), modbus.size());
        for (qsizetype i = 0; i < modbus.size(); ++i) {
            QCOMPARE(c.ModbusTable[i].Slave, modbus[i].Slave);
            QCOMPARE(c.ModbusTable[i].Register, modbus[i].Register);
            QCOMPARE(c.ModbusTable[i].DataType, modbus[i].DataType);
            QCOMPARE(c.ModbusTable[i].RFlag, modbus[i].RFlag);
            QCOMPARE(c.ModbusTable[i].TransducerId, modbus[i].TransducerId);
        }
    } else {
        // One MOB entry is left, because the empty one is not read back.
        QCOMPARE(c.Mobs.size(), 1);
        QCOMPARE(c.Mobs[0].Mmsi, mob.Mmsi);
    }
}

void TestTablePages::silentDeviceOnStore_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::newRow("routes") << QByteArray("btnRouteStore");
    QTest::newRow("modbus") << QByteArray("btnModbusStore");
}

void TestTablePages::silentDeviceOnStore()
{
    QFETCH(QByteArray, store);
    TSimHost sim;
    sim.run([](TSimDevice &d) { d.config().Options |= 1u << 7; });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    f.form->config().AddRoute("GPRMC", 0x03, 0, 0x21, 0, 255);
    f.form->config().AddModbus(1, 100, 0, "ENGINE", 'C', 'C', 1, 0, 'I', 'H');
    TSimFaults faults;
    // The device now ignores every sentence, so the store's first one goes unanswered.
    faults.noAnswers = true;
    sim.setFaults(faults);
    clearReceived(sim);
    button(f, store.constData())->click();
    // Exactly one error dialog appears.
    QCOMPARE(f.dialogs.shown, (QList<Shown>{{"error", "Multiplexer does not respond"}}));
    // Nothing after the unanswered DELETE; the status stays; the window goes on.
    const Sentences sent = takeReceived(f, sim);
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().contains(",C,DELETE"));
    // The status stays 0 rather than the 240 a finished store sets.
    QCOMPARE(f.form->config().ModbusTable[0].Status, uint8_t(0));
    // A failed store must still leave the controls usable and the override cursor removed.
    QVERIFY(f.form->ControlsEnabled());
    QVERIFY(button(f, store.constData())->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // With the faults gone the store succeeds and shows no new dialog.
    sim.setFaults(TSimFaults());
    button(f, store.constData())->click();
    QCOMPARE(f.dialogs.shown.size(), 1);
}

void TestTablePages::tablesStopAtTheirLimits_data()
{
    QTest::addColumn<QByteArray>("add");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("message");
    QTest::newRow("routes") << QByteArray("btnRouteAdd") << 50 << "Routing table is full";
    QTest::newRow("modbus") << QByteArray("btnModbusAdd") << 30 << "Modbus table is full";
    QTest::newRow("mobs") << QByteArray("btnMobAdd") << 8 << "MOB table is full";
}

void TestTablePages::tablesStopAtTheirLimits()
{
    QFETCH(QByteArray, add);
    QFETCH(int, limit);
    QFETCH(QString, message);
    TFormFixture f;
    // The form is created without connecting, so the controls are enabled by hand for the add
    // buttons to work.
    f.create();
    f.form->SetControlsEnabled(true);
    const TMuxConfig &c = f.form->config();
    for (int i = 0; i < limit; ++i)
        button(f, add.constData())->click();
    QCOMPARE(f.dialogs.shown, QList<Shown>());
    button(f, add.constData())->click();
    QCOMPARE(f.dialogs.shown, (QList<Shown>{{"information", message}}));
    // Only one table grows in each row, so the sum of all three sizes equals its limit.
    QCOMPARE(int(c.Routes.size() + c.ModbusTable.size() + c.Mobs.size()), limit);
    if (add == "btnModbusAdd") {
        // A new entry as the page adds it.
        const TModbus &m = c.ModbusTable.first();
        QCOMPARE(m.RegisterKind, 'H');
        QCOMPARE(m.DataType, 'I');
        QCOMPARE(m.Status, uint8_t(240));
    }
}

void TestTablePages::captureFromTraffic()
{
    TSimSettings settings;
    // Traffic lines carry TAG blocks, whose source field tells the capture where each line came
    // from.
    settings.tagBlocks = true;
    TSimHost sim(settings);
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    // The bus scan that follows the identification has heard the address claims.
    const uint64_t nameAt10 = sim.run(
        [](TSimDevice &d) { return d.bus().devices().at(d.bus().indexOfAddress(10)).name; });
    // Retried until the device list holds the NAME of address 10, which the captured route must
    // take.
    QTRY_COMPARE(f.form->n2kList().Device(10).N2KName, nameAt10);
    QPushButton *capture = button(f, "btnRouteCapture");
    capture->click();
    QCOMPARE(f.session().DispatchState(), dsCapture);
    QCOMPARE(capture->text(), QStringLiteral("Stop"));
    QVERIFY(capture->isEnabled());
    // While capturing, every control that could change the routes or the connection is off.
    for (const char *name : {"btnRouteAdd", "btnRouteClear", "btnRouteStore", "btnRouteDel",
                             "cbModeFilter", "RouteGrid", "cbBaudIn1", "btnReadConfig"})
        QVERIFY2(!control(f, QLatin1String(name))->isEnabled(), name);

    // A "-N" source sets input N as bit 1 << (N-1), and a "#" source sets an NMEA 2000 source
    // address together with input 0x80.
    const QList<QByteArray> traffic = {
        "\\s:TVL3SIM-2*7C\\$GPRMC,120000,A,5230.000,N,01320.000,E,5.2,90.0,010124,,",
        "\\s:TVL3SIM-3*7D\\$GPRMC,120001,A,5230.000,N,01320.000,E,5.2,90.0,010124,,",
        "\\s:TVL3SIM#0A*31\\$IIHDG,90.0,,,,",
        "\\s:TVL3SIM#0B*32\\$IIHDG,91.0,,,,",
        "\\s:TVL3SIM#0A*31\\$IIHDG,92.0,,,,",
        "\\s:TVL3SIM-1*7F\\$YDXDRA,C,20.1,C,ENGINE",
        "\\s:TVL3SIM-4*7A\\$YDXDRB,C,20.2,C,ENGINE",
        "$PKLVRDY", // a reply of the multiplexer is never captured
    };
    for (const QByteArray &line : traffic)
        sim.sendSentence(line);
    const TMuxConfig &c = f.form->config();
    // Four routes: GPRMC, IIHDG from address 10, IIHDG from address 11, and YDXDR, which takes
    // both the A and B lines.
    QTRY_COMPARE(c.Routes.size(), 4);
    // YDXDR merges inputs 1 and 4 into 0x09; retried because the merge can land after the row
    // count is reached.
    QTRY_COMPARE(c.Routes[3].Inputs, uint16_t(0x09));
    QCOMPARE(c.Routes[0].Sentence, "GPRMC");
    // Inputs 2 and 3 give 0x02 | 0x04 = 6.
    QCOMPARE(c.Routes[0].Inputs, uint16_t(6));
    QCOMPARE(c.Routes[0].Outputs, uint16_t(48));
    QCOMPARE(c.Routes[0].SourceAddress, uint8_t(255));
    QCOMPARE(c.Routes[1].Sentence, "IIHDG");
    QCOMPARE(c.Routes[1].SourceAddress, uint8_t(10));
    // The third line from #0A merges into this route instead of adding a fifth.
    QCOMPARE(c.Routes[1].Inputs, uint16_t(0x80));
    QCOMPARE(c.Routes[1].N2KSource, nameAt10);
    QCOMPARE(c.Routes[2].SourceAddress, uint8_t(11));
    QCOMPARE(c.Routes[2].N2KSource, 0u); // no device at 11: no NAME
    QCOMPARE(c.Routes[3].Sentence, "YDXDR");
    QTRY_COMPARE(routeGrid(f)->model()->rowCount(), 4);

    // A full table takes nothing more, silently.
    while (f.form->config().Routes.size() < 50)
        f.form->config().AddRoute(QStringLiteral("X%1").arg(c.Routes.size()), 0, 0, 0, 0, 0);
    // With the table full, the new GPGGA is dropped, and GPRMC's input 1 is not merged either, so
    // route 0 keeps inputs 6.
    sim.sendSentence("\\s:TVL3SIM-1*7F\\$GPGGA,120000,,,,,0,00,,,,,,,");
    sim.sendSentence("\\s:TVL3SIM-1*7F\\$GPRMC,120000,A,5230.000,N,01320.000,E,5.2,90.0,010124,,");
    QTest::qWait(200);
    QCOMPARE(c.Routes.size(), 50);
    QCOMPARE(c.Routes[0].Inputs, uint16_t(6));
    QCOMPARE(f.dialogs.shown, QList<Shown>());

    // Stopping returns the dispatch to idle and enables the route controls again.
    capture->click();
    QCOMPARE(f.session().DispatchState(), dsIdle);
    QCOMPARE(capture->text(), QStringLiteral("Capture"));
    QVERIFY(button(f, "btnRouteAdd")->isEnabled());
    QVERIFY(routeGrid(f)->isEnabled());
    QCOMPARE(c.Routes.size(), 50); // captured entries stay until Store
}

QTEST_MAIN(TestTablePages)
#include "tst_tablepages.moc"
