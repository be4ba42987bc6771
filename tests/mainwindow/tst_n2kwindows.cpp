// The NMEA 2000 device list and device info windows in the main window,
// against tvlsim's bus over loopback: browsing, picking, the messages of a
// scan, the changes of address and instances as literal lines, the
// converter's switch of input 1, and a scan that never holds up the viewer.

#include "mainwindow/simfixture.h"
#include "mainwindow/tablepages.h"
#include "mainwindow/viewerlist.h"
#include "n2k/deviceinfoform_ui.h"
#include "n2k/devicelist.h"
#include "n2k/devicelistform_ui.h"
#include "n2k/n2kgrid_ui.h"

#include <QLabel>

using Sentences = QList<QByteArray>;

namespace
{

// The NAME the tests expect for the device at address 17: PickDevice is given it to preselect that
// row, and the rescan in infoWindowChanges compares only its low 32 bits.
constexpr uint64_t WindName = 0xC0F082002FA1A7E2ull; // tvlsim's wind sensor at 17

// Walks Found() in order and returns the index of the first device with that source address, or -1
// if none has it; the tests use this index as the grid row.
int rowOf(const TN2KDeviceList &list, int address)
{
    for (qsizetype i = 0; i < list.Found().size(); ++i) {
        if (list.Found()[i]->Address == address) return int(i);
    }
    return -1;
}

void clickRow(TN2KGrid &grid, int row, bool twice = false)
{
    // Aims at the centre of the row's cell in column 1, so the click lands on that row inside the
    // viewport.
    const QRect cell = grid.visualRect(grid.model().index(row, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    // With twice set, a single click comes first and the double click follows at the same point,
    // so the row is both selected and double-clicked.
    if (twice) QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

// What tvlsim received of the bus changes.
Sentences changeLines(TSimHost &sim)
{
    // Keeps only the $PKLVNC and $PKLVNI sentences, in the order tvlsim received them, so a
    // comparison checks both which change lines went out and their order.
    Sentences out;
    for (const QByteArray &s : sim.receivedSentences()) {
        if (s.startsWith("$PKLVNC") || s.startsWith("$PKLVNI")) out << s;
    }
    return out;
}

} // namespace

class TestN2KWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void browseFromTheButton();
    void openingAnEmptyListScans();
    void clickHighlightsUntilReopened();
    void pickerTakesTheDoubleClickedDevice();
    void infoWindowShowsTheDevice();
    void infoWindowChanges_data();
    void infoWindowChanges();
    void scanLetsTheViewerRun();
    void converterSwitchesInput1();

private:
    // Starts a new simulator, lets prepare change its device before the connection, then connects
    // and waits for the first scan to finish.
    void connectAndScan(const TSimSettings &settings = {},
                        const std::function<void(TSimDevice &)> &prepare = {});
    TN2KDeviceList &list() { return m_f->form->n2kList(); }
    TN2KDeviceListForm &listForm() { return m_f->form->n2kListForm(); }

    // Both are rebuilt for each test; m_sim stays null until connectAndScan runs.
    std::unique_ptr<TFormFixture> m_f;
    std::unique_ptr<TSimHost> m_sim;
};

void TestN2KWindows::init()
{
    m_f = std::make_unique<TFormFixture>();
    m_f->create();
    list().setTiming({50, 5}); // short waits: a scan over loopback is over at once
}

void TestN2KWindows::cleanup()
{
    // The form fixture is destroyed while the simulator it is connected to still exists.
    m_f.reset();
    m_sim.reset();
}

void TestN2KWindows::connectAndScan(const TSimSettings &settings,
                                    const std::function<void(TSimDevice &)> &prepare)
{
    m_sim = std::make_unique<TSimHost>(settings);
    // Because prepare runs before connecting, the changes to the simulated bus are already in
    // place when the first scan runs.
    if (prepare) m_sim->run(prepare);
    QVERIFY(connectTcp(*m_f, *m_sim));
    QVERIFY(m_f->waitReady());
    // Waits up to 8000 ms for a finished scan: the state must be idle and at least one device must
    // have been found.
    QVERIFY(
        QTest::qWaitFor([this] { return list().State() == nsIdle && list().Count() > 0; }, 8000));
}

void TestN2KWindows::browseFromTheButton()
{
    connectAndScan();
    QPushButton *button = m_f->ui().tabNMEA2000->btnShowN2KDevices;
    QVERIFY(button->isEnabled());
    QVERIFY(button->statusTip().isEmpty());
    bool checked = false;
    // onExec stands in for the modal run. The checks sit in a lambda that is called at once,
    // because QCOMPARE and QVERIFY return from the function they are in, and onExec must still
    // return an int. checked becomes true only if every check before it passed.
    m_f->dialogs.onExec = [&](QDialog &d) {
        auto &form = dynamic_cast<TN2KDeviceListForm &>(d);
        [&] {
            QCOMPARE(form.windowTitle(), QStringLiteral("NMEA 2000 Device List"));
            QVERIFY(form.btnOK->isHidden());
            QCOMPARE(form.btnCancel->text(), QStringLiteral("Close"));
            QCOMPARE(form.grid()->selectedRow(), 0);
            QVERIFY(form.lblMessage->isHidden());
            QCOMPARE(form.lblDevCount->text(), QStringLiteral("Device count: 6"));
            // In browse mode nothing is picked, so the selected NAME is 0.
            QCOMPARE(form.SelectedName(), uint64_t(0));
            // Column texts of the wind sensor's row.
            const int row = rowOf(list(), 17);
            QStringList cells;
            for (int c = 0; c < TN2KGridModel::ColumnCount; ++c)
                cells << form.grid()->model().index(row, c).data().toString();
            QCOMPARE(cells, (QStringList{"B & G", "WS320", "116255", "1100    1000 B000002", "150",
                                         "17", "0", "0"}));
            checked = true;
        }();
        // Rejected stands for the Close button.
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(checked);
    QCOMPARE(m_f->dialogs.modalRuns, 1);
    QCOMPARE(list().Count(), 6); // a list that is not empty is not scanned again
    // No message dialogs were shown during the browse.
    QVERIFY(m_f->dialogs.shown.isEmpty());
}

void TestN2KWindows::openingAnEmptyListScans()
{
    connectAndScan();
    // Emptying the list forces Browse to scan before it shows the window.
    list().Clear();
    QStringList messages;
    // Records the message label on each list change and drops a text equal to the last one, so
    // each scan stage appears once however many OnChange signals it sends.
    connect(&list(), &TN2KDeviceList::OnChange, this, [&] {
        const QString text = listForm().lblMessage->isHidden() ? QStringLiteral("<hidden>")
                                                               : listForm().lblMessage->text();
        if (messages.isEmpty() || messages.last() != text) messages << text;
    });
    m_f->dialogs.onExec = [&](QDialog &) {
        // By the time the window runs, the scan has already started and is in its claims stage.
        [&] { QCOMPARE(int(list().State()), int(nsClaims)); }();
        return int(QDialog::Rejected);
    };
    listForm().Browse();
    // onExec returns at once, so the scan keeps running after the window has closed; the wait lets
    // it finish.
    QVERIFY(QTest::qWaitFor([this] { return list().State() == nsIdle; }, 8000));
    QCOMPARE(messages, (QStringList{"Scanning NMEA 2000 network...", "Retrieving Product info...",
                                    "<hidden>"}));
    QCOMPARE(listForm().lblDevCount->text(), QStringLiteral("Device count: 6"));
    QVERIFY(listForm().btnScan->isEnabled());
}

void TestN2KWindows::clickHighlightsUntilReopened()
{
    connectAndScan();
    m_f->dialogs.onExec = [&](QDialog &) {
        // The click happens while the window is up, as a user's would.
        clickRow(*listForm().grid(), 2);
        return int(QDialog::Rejected);
    };
    listForm().Browse();
    // A single click selects row 2, and the selection survives the window closing.
    QCOMPARE(listForm().SelectedName(), list().Found().at(2)->N2KName);
    QVERIFY(listForm().grid()->highlight());
    m_f->dialogs.onExec = [&](QDialog &) { return int(QDialog::Rejected); };
    // Opening the window again with no click clears the selection: NAME 0, no highlight, and the
    // current row back at 0.
    listForm().Browse();
    QCOMPARE(listForm().SelectedName(), uint64_t(0));
    QVERIFY(!listForm().grid()->highlight());
    QCOMPARE(listForm().grid()->selectedRow(), 0);
}

void TestN2KWindows::pickerTakesTheDoubleClickedDevice()
{
    connectAndScan();
    const int windRow = rowOf(list(), 17);
    const int other = rowOf(list(), 40);
    m_f->dialogs.onExec = [&](QDialog &d) {
        [&] {
            // In picker mode OK is visible, the second button reads Cancel, and the row with the
            // NAME given to PickDevice is selected and highlighted.
            QVERIFY(!listForm().btnOK->isHidden());
            QCOMPARE(listForm().btnCancel->text(), QStringLiteral("Cancel"));
            QCOMPARE(listForm().grid()->selectedRow(), windRow);
            QVERIFY(listForm().grid()->highlight());
        }();
        // Double-clicking another row accepts the window, and d.result() hands that result back to
        // PickDevice.
        clickRow(*listForm().grid(), other, true);
        return d.result();
    };
    // PickDevice returns the chosen device in the list, here the one at address 40, not the
    // preselected one.
    const TN2KDevice *picked = listForm().PickDevice(WindName);
    QVERIFY(picked);
    QCOMPARE(picked->Address, uint8_t(40));
    QCOMPARE(picked, listForm().SelectedDevice());
    QCOMPARE(m_f->dialogs.modalRuns, 1); // no info window in picker mode
    // Cancel picks nothing.
    m_f->dialogs.onExec = [](QDialog &) { return int(QDialog::Rejected); };
    QCOMPARE(listForm().PickDevice(WindName), nullptr);
    // The routing grid's lookup by NAME.
    QCOMPARE(list().ModelIdOf(WindName), QStringLiteral("WS320"));
}

void TestN2KWindows::infoWindowShowsTheDevice()
{
    connectAndScan({}, [](TSimDevice &d) {
        // Load equivalency 255 and certification level 7 on the wind sensor make the info window
        // show "n/a" for both labels.
        TSimN2KDevice &wind = d.bus().devices()[d.bus().indexOfAddress(17)];
        wind.loadEquivalency = 255;
        wind.certificationLevel = 7;
    });
    QStringList labels;
    m_f->dialogs.onExec = [&](QDialog &d) {
        // One onExec serves both windows. The info window is recognised by dynamic_cast; any other
        // call is the list window, where the double click on address 17 opens the info window as a
        // nested modal run.
        if (auto *info = dynamic_cast<TN2KDeviceInfoForm *>(&d)) {
            for (QLabel *l : {info->lblManufacturer, info->lblModelID, info->lblModelVersion,
                              info->lblSerialNo, info->lblSwVersion, info->lblProductCode,
                              info->lblN2KVersion, info->lblCertLvl, info->lblLEN})
                labels << l->text();
            labels << info->edtSA->text() << info->edtDI->text() << info->edtSI->text();
            return int(QDialog::Rejected);
        }
        clickRow(*listForm().grid(), rowOf(list(), 17), true);
        return int(QDialog::Rejected);
    };
    listForm().Browse();
    QCOMPARE(labels, (QStringList{"B & G", "WS320", "1 9D01", "116255", "1100    1000 B000002",
                                  "5120", "2.100", "n/a", "n/a", "17", "0", "0"}));
    // The text helpers on their own: product code 65535 gives "n/a", load 3 gives "150 mA", and
    // certification 0 gives "A".
    QCOMPARE(N2KProductCodeText(65535), QStringLiteral("n/a"));
    QCOMPARE(N2KLoadText(3), QStringLiteral("150 mA"));
    QCOMPARE(N2KCertificationText(0), QStringLiteral("A"));
}

void TestN2KWindows::infoWindowChanges_data()
{
    QTest::addColumn<QStringList>("entered"); // SA, DI, SI
    // The dialog texts expected, with one entry per distinct message.
    QTest::addColumn<QStringList>("messages");
    // The change sentences tvlsim should receive, in order; an empty list means nothing may be
    // sent.
    QTest::addColumn<Sentences>("lines");
    QTest::newRow("system instance only")
        << QStringList{"17", "0", "3"} << QStringList{} << Sentences{"$PKLVNI,17,0,3*2F"};
    QTest::newRow("address only") << QStringList{"60", "0", "0"} << QStringList{}
                                  << Sentences{"$PKLVNC,C,C0F082002FA1A7E2,60*6F"};
    // When both change, the instance sentence comes before the address sentence.
    QTest::newRow("address and instances")
        << QStringList{"60", "5", "3"} << QStringList{}
        << Sentences{"$PKLVNI,17,5,3*2A", "$PKLVNC,C,C3F082052FA1A7E2,60*69"};
    // Values out of range give a message and send nothing.
    QTest::newRow("address 252") << QStringList{"252", "0", "0"}
                                 << QStringList{"Illegal Source Address entered (0..251)"}
                                 << Sentences{};
    QTest::newRow("system instance 16")
        << QStringList{"17", "0", "16"} << QStringList{"Illegal Device Instance entered (0..15)"}
        << Sentences{};
}

void TestN2KWindows::infoWindowChanges()
{
    QFETCH(QStringList, entered);
    QFETCH(QStringList, messages);
    QFETCH(Sentences, lines);
    connectAndScan();
    bool refused = false;
    m_f->dialogs.onExec = [&](QDialog &d) {
        if (auto *info = dynamic_cast<TN2KDeviceInfoForm *>(&d)) {
            info->edtSA->setText(entered[0]);
            info->edtDI->setText(entered[1]);
            info->edtSI->setText(entered[2]);
            // A result that stays -1 means the window stayed open.
            info->setResult(-1);
            info->done(QDialog::Accepted);
            // For refused rows, OK and then Cancel must both leave the window open while the bad
            // values remain. Then SA 17 and SI 0 are restored and Cancel closes it.
            if (!messages.isEmpty()) {
                // Refused values keep the window open, for Cancel as well.
                refused = info->result() == -1;
                info->done(QDialog::Rejected);
                refused = refused && info->result() == -1;
                info->edtSA->setText(QStringLiteral("17"));
                info->edtSI->setText(QStringLiteral("0"));
                info->done(QDialog::Rejected);
            }
            return info->result();
        }
        clickRow(*listForm().grid(), rowOf(list(), 17), true);
        return int(QDialog::Rejected);
    };
    // Clears what tvlsim has received, so only lines from this browse are compared.
    m_sim->run([](TSimDevice &d) { d.clearReceived(); });
    listForm().Browse();
    QCOMPARE(refused, !messages.isEmpty());
    QStringList shown = m_f->dialogs.texts();
    // A refused row tries to close twice, so duplicate messages are dropped before the comparison.
    shown.removeDuplicates();
    QCOMPARE(shown, messages);
    // QTRY waits, because the sentences reach tvlsim over TCP after the window has closed.
    QTRY_COMPARE(changeLines(*m_sim), lines);
    if (lines.isEmpty()) return;
    // tvlsim's bus has taken them: the next scan shows the device changed.
    listForm().btnScanClick();
    QVERIFY(QTest::qWaitFor([this] { return list().State() == nsIdle; }, 8000));
    const int address = entered[0].toInt();
    // The device is looked up at its new address. Only the low 32 bits are compared with WindName;
    // the two instances are checked separately.
    QCOMPARE(uint32_t(list().Device(address).N2KName), uint32_t(WindName));
    QCOMPARE(N2KDeviceInstance(list().Device(address).N2KName), uint8_t(entered[1].toInt()));
    QCOMPARE(N2KSystemInstance(list().Device(address).N2KName), uint8_t(entered[2].toInt()));
    QVERIFY(rowOf(list(), address) >= 0);
}

void TestN2KWindows::scanLetsTheViewerRun()
{
    // A silent device keeps the scan going for four repeats: most of a second here.
    connectAndScan({}, [](TSimDevice &d) {
        d.bus().devices()[d.bus().indexOfAddress(24)].answersProductInfo = false;
    });
    // Raises the first timing value from 50 to 200, so the repeats for the silent device leave
    // time to watch the viewer.
    list().setTiming({200, 5});
    listForm().btnScanClick();
    // Waits until the scan reaches address 24, the device that stays silent.
    QVERIFY(QTest::qWaitFor([this] { return list().CurrentAddress() == 24; }, 5000));
    // A sentence sent during the scan has to reach the viewer before the scan ends.
    m_sim->sendSentence("$GPXDR,C,4242");
    QTRY_VERIFY(m_f->ui().NmeaViewer->toPlainText().contains(QStringLiteral("$GPXDR,C,4242")));
    QVERIFY(list().State() != nsIdle); // still scanning
    QVERIFY(!listForm().btnScan->isEnabled());
    QVERIFY(QTest::qWaitFor([this] { return list().State() == nsIdle; }, 8000));
    QVERIFY(listForm().btnScan->isEnabled());
    // Five devices instead of six: the device that never answered is left out of the list.
    QCOMPARE(list().Count(), 5);
}

void TestN2KWindows::converterSwitchesInput1()
{
    TSimSettings settings;
    settings.stngConverter = true;
    // The converter is added to the bus, and the device's input 1 mode starts at 7.
    connectAndScan(settings, [](TSimDevice &d) { d.config().ModeIn1 = 7; });
    // Seven devices: the six seen elsewhere plus the converter.
    QVERIFY(QTest::qWaitFor([this] { return list().Count() == 7; }, 5000));
    QCOMPARE(m_f->dialogs.texts(),
             QStringList{"Raymarine SeaTalk-STNG Converter found.\rInput 1 is set from "
                         "SeaTalk-STNG to\rSeaTalk to avoid a data-loop."});
    // Switching the mode is checked at three points: the form's setting is now 6, the $PKLVIN line
    // was sent, and the device's own setting reads 6.
    QCOMPARE(m_f->form->config().ModeIn1, 6);
    QVERIFY(receivedWithoutKeepAlives(*m_sim).contains("$PKLVIN,C,6,0,0,0*6F"));
    QCOMPARE(m_sim->run([](TSimDevice &d) { return d.config().ModeIn1; }), 6);
    QCOMPARE(list().ModelIdOf(TSimN2KBus::stngConverter().name),
             QStringLiteral("SeaTalk-STNG Converter"));
}

QTEST_MAIN(TestN2KWindows)
#include "tst_n2kwindows.moc"
