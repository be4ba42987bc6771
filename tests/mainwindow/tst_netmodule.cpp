// The Tools menu's "Trevalo-3&E" entries against tvlsim's network module on
// loopback: search, IP assignment, factory reset and network settings.

#include "mainwindow/netmodulefixture.h"
#include "network/moduleformat.h"
#include "support/goldenbytes.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QNetworkDatagram>
#include <QProgressBar>
#include <QRadioButton>
#include <QUdpSocket>

class TestNetModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchTakesTheModuleAddress();
    void searchWithoutModules();
    void networkSetupNeedsAHost();
    void assignmentSendsTheMessage();
    void assignmentRefusesInput_data();
    void assignmentRefusesInput();
    void changeAddressFromTheList();
    void factoryReset_data();
    void factoryReset();
};

namespace
{

// Runs the search dialog as the menu shows it, with `drive` while it is up.
void onSearch(TNetModuleFixture &f, std::function<void(TXPortListDlg &)> drive)
{
    // Any dialog other than the search list is rejected without running drive.
    f.dialogs.onExec = [drive](QDialog &d) {
        auto *list = qobject_cast<TXPortListDlg *>(&d);
        if (!list) return int(QDialog::Rejected);
        // Shows the dialog so its widgets are visible, then waits up to 5 s for the search to end;
        // if it does not end, drive is skipped and the run is rejected.
        d.show();
        if (!QTest::qWaitFor([list] { return !list->searching(); }, 5000))
            return int(QDialog::Rejected);
        drive(*list);
        d.hide();
        // The result is whatever the button clicked by drive set.
        return d.result();
    };
}

void selectFirst(TXPortListDlg &list)
{
    // Clicks the centre of the first entry; the QVERIFY returns from this helper if the list is
    // empty.
    QListWidgetItem *item = list.lbxIPList->item(0);
    QVERIFY(item);
    QTest::mouseClick(list.lbxIPList->viewport(), Qt::LeftButton, {},
                      list.lbxIPList->visualItemRect(item).center());
}

} // namespace

void TestNetModule::searchTakesTheModuleAddress()
{
    TNetModuleFixture f;
    QVERIFY(f.start());
    QStringList entries;
    bool buttonsOffBeforeSelection = false, buttonsOnAfter = false;
    onSearch(f, [&](TXPortListDlg &list) {
        for (int i = 0; i < list.lbxIPList->count(); ++i)
            entries << list.lbxIPList->item(i)->text();
        // OK and Reset stay disabled until an entry is selected.
        buttonsOffBeforeSelection = !list.btnOK->isEnabled() && !list.btnReset->isEnabled();
        selectFirst(list);
        buttonsOnAfter = list.btnOK->isEnabled() && list.btnChangeIP->isEnabled();
        QTest::mouseClick(list.btnOK, Qt::LeftButton);
    });
    f.ui().miSearch3E->trigger();
    // An entry reads as the IP address, two spaces, then the MAC in parentheses.
    QCOMPARE(entries, QStringList{QStringLiteral("127.0.0.1  (00-20-4A-C9-19-08)")});
    QVERIFY(buttonsOffBeforeSelection && buttonsOnAfter);
    // OK copies the chosen address into the multiplexer IP field.
    QCOMPARE(f.ui().edtMuxIP->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(f.menu->listDialog().windowTitle(), QStringLiteral("Search results"));
    QVERIFY(f.dialogs.shown.isEmpty());
}

// Nothing answers: one receive time-out, the list hidden, "No Trevalo-3E
// found" uncovered; the window's timers run all the while.
void TestNetModule::searchWithoutModules()
{
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    TNetModuleFixture f;
    // The search is sent to the port of an open socket that never replies.
    QVERIFY(f.start(silent.localPort()));
    bool listHidden = false, labelShown = false;
    TTickCounter counter;
    QElapsedTimer clock;
    onSearch(f, [&](TXPortListDlg &list) {
        listHidden = list.lbxIPList->isHidden();
        labelShown = list.lblNotFound->isVisible();
        QTest::mouseClick(list.btnCancel, Qt::LeftButton);
    });
    clock.start();
    f.ui().miSearch3E->trigger();
    // The search must have waited at least 19/20 of receiveMs; for example, 1000 ms of receive
    // time needs at least 950 ms elapsed.
    QVERIFY(clock.elapsed() >= QuickModuleTiming.receiveMs * 19 / 20);
    QVERIFY(listHidden && labelShown);
    // The tick counter must reach receiveMs/100 ticks, which shows the event loop kept running
    // during the wait.
    QVERIFY2(counter.ticks >= QuickModuleTiming.receiveMs / 100,
             qPrintable(QString::number(counter.ticks)));
    QCOMPARE(f.ui().edtMuxIP->text(), QString());
}

void TestNetModule::networkSetupNeedsAHost()
{
    TNetModuleFixture f;
    QVERIFY(f.start());
    const TMainFormUi &u = f.ui();
    u.edtMuxIP->clear();
    // aboutToShow recomputes which entries are enabled; Network Setup needs a non-empty IP field,
    // and Search and Assign do not.
    Q_EMIT u.miTrevalo3E->aboutToShow();
    QVERIFY(!u.miNetworkSetup->isEnabled());
    u.edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    Q_EMIT u.miTrevalo3E->aboutToShow();
    QVERIFY(u.miNetworkSetup->isEnabled());
    QVERIFY(u.miSearch3E->isEnabled() && u.miAssignIP->isEnabled());
}

void TestNetModule::assignmentSendsTheMessage()
{
    QUdpSocket module;
    QVERIFY(module.bind(QHostAddress::LocalHost, 0));
    TNetModuleFixture f;
    QVERIFY(f.start(module.localPort()));
    QString caption;
    bool controlsHidden = false;
    f.dialogs.onExec = [&](QDialog &d) {
        // static_cast is used because the only dialog run in this test is the assignment dialog.
        auto &assign = static_cast<TAssignIPDlg &>(d);
        d.show();
        // Text left from before must be cleared, and the MAC field must have focus when the dialog
        // opens; otherwise the run is rejected and the result check fails.
        if (!assign.edtMAC->text().isEmpty() || assign.focusWidget() != assign.edtMAC)
            return int(QDialog::Rejected);
        assign.edtMAC->setText(QStringLiteral("00-20-4A-C9-19-08"));
        assign.edtIP->setText(QStringLiteral("192.168.1.40"));
        // On each progress step, records the progress caption and whether the input controls are
        // hidden while it runs.
        QObject::connect(f.form->progress().Bar, &QProgressBar::valueChanged, &d, [&] {
            caption = f.form->progress().windowTitle();
            controlsHidden = assign.edtMAC->isHidden() && assign.btnOK->isHidden();
        });
        QTest::mouseClick(assign.btnOK, Qt::LeftButton);
        d.hide();
        return d.result();
    };
    f.menu->assignDialog().edtMAC->setText(QStringLiteral("left from before"));
    f.ui().miAssignIP->trigger();
    QCOMPARE(f.menu->assignDialog().result(), int(QDialog::Accepted));
    QVERIFY(module.hasPendingDatagrams() || module.waitForReadyRead(1000));
    // Exactly one datagram reaches the module port, compared as spaced hex so a mismatch shows
    // byte by byte.
    QCOMPARE(
        module.receiveDatagram().data().toHex(' '),
        parseGoldenBytes("00 00 00 FC 49 50 2D 53 45 54 55 50 00 00 19 08 C0 A8 01 28").toHex(' '));
    QVERIFY(!module.hasPendingDatagrams());
    QCOMPARE(caption, QStringLiteral("Assigning IP Address..."));
    QVERIFY(controlsHidden);
    QVERIFY(!f.form->progress().isVisible());
    // After closing, the MAC field is not visible because the dialog is closed, yet it is not
    // hidden, so it is ready for the next run.
    QVERIFY(f.menu->assignDialog().edtMAC->isVisible() ==
            false); // closed, controls back for next time
    QVERIFY(!f.menu->assignDialog().edtMAC->isHidden());
}

void TestNetModule::assignmentRefusesInput_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    // The object name of the widget that should hold focus after the refusal.
    QTest::addColumn<QString>("focus");
    QTest::newRow("colons") << "00:20:4A:C9:19:08"
                            << "10.0.0.1"
                            << "edtMAC";
    QTest::newRow("last octet 255") << "00-20-4A-C9-19-08"
                                    << "10.0.0.255"
                                    << "edtIP";
    QTest::newRow("first octet 0") << "00-20-4A-C9-19-08"
                                   << "0.1.2.3"
                                   << "edtIP";
    QTest::newRow("MAC digits") << "00-20-4A-C9-19-0X"
                                << "10.0.0.1"
                                << "edtIP";
}

void TestNetModule::assignmentRefusesInput()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(QString, focus);
    QUdpSocket module;
    QVERIFY(module.bind(QHostAddress::LocalHost, 0));
    TNetModuleFixture f;
    QVERIFY(f.start(module.localPort()));
    TAssignIPDlg &assign = f.menu->assignDialog();
    assign.show();
    assign.activateWindow();
    // The dialog must be the active window for the focus check to mean anything.
    QVERIFY(QTest::qWaitForWindowActive(&assign));
    assign.edtMAC->setText(mac);
    assign.edtIP->setText(ip);
    QTest::mouseClick(assign.btnOK, Qt::LeftButton);
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Invalid MAC or IP address entered")});
    QVERIFY(assign.isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Nothing may be sent within 100 ms after a refusal.
    QVERIFY(!module.waitForReadyRead(100));
    assign.reject();
}

void TestNetModule::changeAddressFromTheList()
{
    TNetModuleFixture f;
    QVERIFY(f.start());
    QString macShown;
    int searches = 0;
    f.dialogs.onExec = [&](QDialog &d) {
        // The assignment dialog opens from the list's Change IP button, as a modal run nested
        // inside the list's run.
        if (auto *assign = qobject_cast<TAssignIPDlg *>(&d)) {
            d.show();
            macShown = assign->edtMAC->text();
            assign->edtIP->setText(QStringLiteral("10.0.0.5"));
            QTest::mouseClick(assign->btnOK, Qt::LeftButton);
            d.hide();
            return d.result();
        }
        auto &list = static_cast<TXPortListDlg &>(d);
        d.show();
        if (!QTest::qWaitFor([&] { return !list.searching(); }, 5000))
            return int(QDialog::Rejected);
        ++searches;
        selectFirst(list);
        QTest::mouseClick(list.btnChangeIP, Qt::LeftButton);
        // Searched again once the address was given.
        searches += list.lbxIPList->count() == 1 && !list.btnChangeIP->isEnabled();
        list.reject();
        return d.result();
    };
    f.ui().miSearch3E->trigger();
    QCOMPARE(macShown, QStringLiteral("00-20-4A-C9-19-08"));
    // Two searches: the first one and the one after the new address was given.
    QCOMPARE(searches, 2);
    // The simulated module now holds the assigned address.
    QCOMPARE(f.sim->runNetModule([](TSimNetModule &m) { return m.ipAddress(); }),
             QHostAddress("10.0.0.5"));
}

void TestNetModule::factoryReset_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void TestNetModule::factoryReset()
{
    QFETCH(bool, yes);
    TNetModuleFixture f;
    QVERIFY(f.start());
    // The single queued answer accepts or declines the confirmation question.
    f.dialogs.answers = {yes};
    QString caption;
    onSearch(f, [&](TXPortListDlg &list) {
        selectFirst(list);
        QObject::connect(f.form->progress().Bar, &QProgressBar::valueChanged, &list,
                         [&] { caption = f.form->progress().windowTitle(); });
        QTest::mouseClick(list.btnReset, Qt::LeftButton);
        list.reject();
    });
    f.ui().miSearch3E->trigger();
    QCOMPARE(f.dialogs.texts(),
             QStringList{QStringLiteral("This restores the factory default network settings.\rDo "
                                        "you really want to proceed?")});
    QByteArray factory = FactorySetupRecord();
    // The expected record is the factory setup record with byte 3 set to NetModule::SetupRecord.
    factory[3] = char(NetModule::SetupRecord);
    if (yes) {
        QCOMPARE(f.moduleRecord().toHex(' '), factory.toHex(' '));
        QCOMPARE(caption, QStringLiteral("Restoring Default Network Settings..."));
        // The search, the reset, the search again.
        QCOMPARE(f.moduleCodes(), (QList<uint8_t>{0xF6, 0xE3, 0xC3, 0xC7, 0xFD, 0xF6}));
    } else {
        // Declining sends nothing after the search.
        QCOMPARE(f.moduleCodes(), QList<uint8_t>{0xF6});
    }
}

QTEST_MAIN(TestNetModule)
#include "tst_netmodule.moc"
