// The routing grid's Device column against the NMEA 2000 device list of a
// window connected to tvlsim: what the cell and its hint show once the bus
// has been scanned, a refresh that follows the list at the grid's pace, and
// the picker behind a double click.

#include "mainwindow/pagefixture.h"
#include "mainwindow/tablepages.h"
#include "n2k/devicelist.h"
#include "n2k/devicelistform_ui.h"
#include "n2k/n2kgrid_ui.h"
#include "sim/simn2kbus.h"
#include "tables/tablegrids.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolTip>

namespace
{

constexpr uint64_t UnknownName = 0x00A1B2C3D4E5F601ull; // on no bus

struct TSimBusDevice {
    uint8_t address;
    uint64_t name;
    QString modelId;
};

// The device at an address, as tvlsim's bus table holds it.
TSimBusDevice simDevice(TSimHost &sim, int address)
{
    return sim.run([address](TSimDevice &d) {
        const TSimN2KDevice &device = d.bus().devices().at(d.bus().indexOfAddress(address));
        return TSimBusDevice{device.address, device.name, QString::fromLatin1(device.modelId)};
    });
}

} // namespace

class TestRouteDevices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void deviceCellsAfterTheScan();
    void cellsFollowTheListAtTheGridsPace();
    void hint_data();
    void hint();
    void pickerSetsTheDevice_data();
    void pickerSetsTheDevice();

private:
    TRouteGrid &grid() { return *control<TRouteGrid>(m_f, QStringLiteral("RouteGrid")); }
    TRouteModel &model() { return *grid().routeModel(); }
    TN2KDeviceList &list() { return m_f.form->n2kList(); }
    QString cell(int row) { return model().index(row, rcDevice).data().toString(); }
    QPoint centreOf(int row, int column)
    {
        return grid().visualRect(model().index(row, column)).center();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSimHost> m_sim;
    TFormFixture m_f;
    TSimBusDevice m_wind{};
};

void TestRouteDevices::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporarySettings(m_dir);
    m_sim = std::make_unique<TSimHost>();
    m_wind = simDevice(*m_sim, TSimN2KBus::WindSensorAddress);
    QVERIFY(!m_wind.modelId.isEmpty());
    QVERIFY(connectReady(m_f, *m_sim));
    QVERIFY(
        QTest::qWaitFor([this] { return list().State() == nsIdle && list().Count() > 0; }, 8000));
    m_f.ui().PageControl->setCurrentWidget(m_f.ui().tabRouting);
}

// Every test starts from the same three routes: one from the wind sensor,
// one from a device the bus does not have, one from any device.
void TestRouteDevices::init()
{
    TMuxConfig &c = m_f.form->config();
    c.ClearRoutes();
    c.AddRoute("IIMWV", 0x80, 0, 0x20, m_wind.name, m_wind.address);
    c.AddRoute("IIHDG", 0x80, 0, 0x20, UnknownName, 255);
    c.AddRoute("GPRMC", 0x03, 0, 0x21, 0, 255);
    QTRY_COMPARE(model().rowCount(), 3);
    m_f.dialogs.onExec = nullptr;
}

void TestRouteDevices::cleanupTestCase()
{
    m_f.form.reset();
    m_sim.reset();
}

void TestRouteDevices::deviceCellsAfterTheScan()
{
    QVERIFY(!grid().isColumnHidden(rcDevice));
    QCOMPARE(cell(0), m_wind.modelId);
    QCOMPARE(cell(1), QStringLiteral("???"));
    QCOMPARE(cell(2), QString());
    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    QCOMPARE(model().index(1, rcDevice).data(Qt::BackgroundRole).value<QColor>(), buttonFace);
    QCOMPARE(model().index(0, rcDevice).data(Qt::BackgroundRole).value<QColor>(),
             QColor(Qt::white));
}

void TestRouteDevices::cellsFollowTheListAtTheGridsPace()
{
    QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
    // Changes that leave every cell as it is repaint nothing.
    for (int i = 0; i < 20; ++i)
        Q_EMIT list().OnChange();
    QTest::qWait(2 * TTableModel::RefreshMs);
    QCOMPARE(changes.count(), 0);

    // The list forgets the wind sensor: the cell turns "???" at the next
    // refresh, not once per change.
    const int before = model().refreshCount();
    list().Clear();
    for (int i = 0; i < 20; ++i)
        Q_EMIT list().OnChange();
    QVERIFY(model().refreshCount() - before <= 1);
    QTRY_COMPARE(cell(0), QStringLiteral("???"));
    QVERIFY(model().refreshCount() - before <= 2);

    // A new scan names it again.
    list().StartScan();
    QTRY_VERIFY_WITH_TIMEOUT(list().State() == nsIdle && list().Count() > 0, 8000);
    QTRY_COMPARE(cell(0), m_wind.modelId);
}

void TestRouteDevices::hint_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("modelId"); // the hint is the wind sensor's model ID; else none
    QTest::newRow("known device") << 0 << int(rcDevice) << true;
    QTest::newRow("unknown NAME") << 1 << int(rcDevice) << false;
    QTest::newRow("any device") << 2 << int(rcDevice) << false;
    QTest::newRow("other column") << 0 << int(rcSentence) << false;
    QTest::newRow("check box") << 0 << int(rcN2K) << false;
}

void TestRouteDevices::hint()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, modelId);
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QPoint at = centreOf(row, column);
    QHelpEvent event(QEvent::ToolTip, at, grid().viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid().viewport(), &event);
    if (modelId) {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), m_wind.modelId);
    } else {
        QVERIFY(!QToolTip::isVisible());
    }
}

void TestRouteDevices::pickerSetsTheDevice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("result");
    QTest::newRow("OK, route of any device") << 2 << int(QDialog::Accepted);
    QTest::newRow("OK, route of another device") << 0 << int(QDialog::Accepted);
    QTest::newRow("Cancel") << 2 << int(QDialog::Rejected);
}

void TestRouteDevices::pickerSetsTheDevice()
{
    QFETCH(int, row);
    QFETCH(int, result);
    const TSimBusDevice chosen = simDevice(*m_sim, 40);
    const TRoute before = m_f.form->config().Routes.at(row);
    TN2KDeviceListForm &picker = m_f.form->n2kListForm();
    m_f.dialogs.onExec = [&](QDialog &) {
        [&] {
            QVERIFY(!picker.btnOK->isHidden());
            // Opened with the route's device preselected.
            QCOMPARE(picker.SelectedName(), before.N2KSource);
            if (before.N2KSource) {
                const TN2KDevice *selected = picker.SelectedDevice();
                QVERIFY(selected);
                QCOMPARE(selected->N2KName, before.N2KSource);
            }
        }();
        for (qsizetype i = 0; i < list().Found().size(); ++i) {
            if (list().Found().at(i)->Address == chosen.address) picker.grid()->selectRow(int(i));
        }
        picker.gridClick();
        return result;
    };
    const int runs = m_f.dialogs.modalRuns;
    // A double click as the system delivers it: a click, then the second press.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, centreOf(row, rcDevice));
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, centreOf(row, rcDevice));
    QCOMPARE(m_f.dialogs.modalRuns, runs + 1);

    const TRoute &r = m_f.form->config().Routes.at(row);
    if (result == QDialog::Accepted) {
        QCOMPARE(r.SourceAddress, chosen.address);
        QCOMPARE(r.N2KSource, chosen.name);
        QCOMPARE(r.Inputs, uint16_t(before.Inputs | 0x80));
        QVERIFY(!cell(row).isEmpty());
        QCOMPARE(cell(row), list().ModelIdOf(chosen.name));
    } else {
        QCOMPARE(r.SourceAddress, before.SourceAddress);
        QCOMPARE(r.N2KSource, before.N2KSource);
        QCOMPARE(r.Inputs, before.Inputs);
    }
    QCOMPARE(m_f.dialogs.shown, QList<TRecordingDialogs::Shown>());
}

QTEST_MAIN(TestRouteDevices)
#include "tst_routedevices.moc"
