// The configuration pages against each simulated model: after the read every
// control shows what the device holds; each control's change sends its one
// sentence, waits for the acknowledging reply and leaves the device holding
// what the page shows; filling the controls sends nothing.

#include "mainwindow/pagefixture.h"

#include <QSet>
#include <QTabWidget>

namespace {

const Sentences ReadWire = {"$PKLVVER*40", "$PKLVCFQ*55"};

// One user change: a combo box choice (an index; -1 takes the other of two
// items), a text confirmed with Enter, or a click on a check box (no value).
struct Change {
    QString control;
    QVariant value;
    QByteArray address;
    ReplyKind kind;
    bool n2kOnly = false;
};

QList<Change> allChanges()
{
    QList<Change> out;
    auto add = [&out](const QString &control, const QVariant &value, const char *address, ReplyKind kind,
                      bool n2kOnly = false) { out.append({control, value, address, kind, n2kOnly}); };
    const QVariant click;

    const int speeds[] = {2, 4, 0, 5};
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("cbBaudIn%1").arg(i + 1), speeds[i], "$PKLVSP", rkSP);
    add(QStringLiteral("cbBaudOut1"), 1, "$PKLVSP", rkSP);
    add(QStringLiteral("cbBaudOut2"), 3, "$PKLVSP", rkSP);
    const char *const talkers[] = {"GN", "", "SD", "VW"};
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("edtTalkID%1").arg(i + 1), QString::fromLatin1(talkers[i]), "$PKLVID", rkID);
    add(QStringLiteral("edtTalkIDConv"), QStringLiteral("II"), "$PKLVID", rkID);
    const int priorities[] = {1, 4, 0, 2};
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("cbPrioIn%1").arg(i + 1), priorities[i], "$PKLVPR", rkPR);
    add(QStringLiteral("cbPrioN2K"), 6, "$PKLVPR", rkPR, true);
    add(QStringLiteral("cbPrioTimeout"), 5, "$PKLVCF", rkCF);
    for (const char *source : {"In1", "In2", "In3", "In4", "Conv", "N2K"}) {
        for (const char *output : {"Out1", "Out2"})
            add(QStringLiteral("chbRoute%1%2").arg(QLatin1String(source), QLatin1String(output)), click, "$PKLVDR",
                rkDR, QByteArray(source) == "N2K");
    }
    add(QStringLiteral("cbModeOut1"), 0, "$PKLVDR", rkDR);
    add(QStringLiteral("cbModeOut2"), 2, "$PKLVDR", rkDR);
    add(QStringLiteral("cbModeIn2"), 5, "$PKLVIN", rkIN);
    add(QStringLiteral("cbModeIn3"), 1, "$PKLVIN", rkIN);
    add(QStringLiteral("cbModeIn4"), 8, "$PKLVIN", rkIN);
    add(QStringLiteral("cbModeIn1"), 6, "$PKLVIN", rkIN);

    // Every option box but the two that change the pages, which come last.
    for (const OptionBit &b : OptionBits) {
        if (b.bit != obModbus && b.bit != obModbusDiagnostics && b.bit != obAisMobAlarm)
            add(QLatin1String(b.control), click, "$PKLVOP", rkOP);
    }
    add(QStringLiteral("edtUniqueID"), QStringLiteral("BOAT-2"), "$PKLVUI", rkUI);
    for (const OptionBit &b : N2KOptionBits)
        add(QLatin1String(b.control), click, "$PKLVNO", rkNO, b.bit >= nbUnknownPGNs);
    for (const char *box : {"cbDepth", "cbAttitude", "cbTrueHeading"})
        add(QLatin1String(box), -1, "$PKLVNO", rkNO);
    for (const OptionBit &b : ConversionBits)
        add(QLatin1String(b.control), click, "$PKLVCNV", rkCNV);
    add(QStringLiteral("cbTrueWind"), -1, "$PKLVOP", rkOP);
    add(QStringLiteral("cbModeFilter"), -1, "$PKLVOP", rkOP);

    const char *const rows[] = {"Host", "In1", "In2", "In3", "In4", "Conv"};
    for (int i = 0; i < 6; ++i) {
        const QString row = QLatin1String(rows[i]);
        add(QStringLiteral("cbDevFunc") + row, 10 + i, "$PKLVNF", rkNF, true);
        add(QStringLiteral("edtSA") + row, QString::number(50 + i), "$PKLVNA", rkNA, true);
        add(QStringLiteral("edtDI") + row, QString::number(250 + i), "$PKLVND", rkND, true);
    }

    add(QStringLiteral("chbOptModbus"), click, "$PKLVOP", rkOP);
    add(QStringLiteral("chbOptModbusError"), click, "$PKLVOP", rkOP);
    add(QStringLiteral("chbOptAISMobAlarm"), click, "$PKLVOP", rkOP);
    return out;
}

void perform(QWidget *w, const QVariant &value)
{
    if (auto *box = qobject_cast<QComboBox *>(w)) {
        const int index = value.toInt();
        chooseItem(box, index >= 0 ? index : 1 - box->currentIndex());
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        check->click();
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        typeAndEnter(edit, value.toString());
    }
}

} // namespace

class TestConfigPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); useTemporarySettings(m_dir); }
    void readAndEditEveryControl_data();
    void readAndEditEveryControl();
    void fillingSendsNothing();
    void indexOutsideItsListIsNotSent();
    void emptyUntilRead();

private:
    QTemporaryDir m_dir;
};

void TestConfigPages::readAndEditEveryControl_data()
{
    QTest::addColumn<int>("model");
    QTest::newRow("USB") << int(TSimModel::Usb);
    QTest::newRow("USB with NMEA 2000") << int(TSimModel::UsbN2K);
    QTest::newRow("3E") << int(TSimModel::Ethernet);
    QTest::newRow("3Wi") << int(TSimModel::WiFi);
}

void TestConfigPages::readAndEditEveryControl()
{
    QFETCH(int, model);
    const bool n2k = SimModelHasN2K(TSimModel(model));
    TSimHost sim(simModel(TSimModel(model)));
    sim.run([n2k](TSimDevice &d) { distinctConfiguration(d.config(), n2k); });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    QCOMPARE(differences(f, deviceControls(sim)), QStringList());
    QCOMPARE(receivedWithoutKeepAlives(sim), ReadWire);

    QSet<QByteArray> watched;
    for (const Change &change : allChanges()) {
        if (change.n2kOnly && !n2k)
            continue;
        const QByteArray nameText = change.control.toLatin1();
        const char *name = nameText.constData();
        QWidget *w = control(f, change.control);
        QVERIFY2(w && w->isEnabled() && !w->isHidden(), name);
        const ControlValues before = deviceControls(sim);
        clearReceived(sim);
        // The first change of each sentence is answered after a moment, so
        // that its wait can be watched from inside; the others go at full
        // speed and share its handler.
        const bool watch = !watched.contains(change.address);
        watched.insert(change.address);
        TSimFaults faults;
        faults.ackDelayMs = watch ? 30 : 0;
        sim.setFaults(faults);
        const ReplyKind kind = awaitedDuring(f.session(), [&] { perform(w, change.value); });
        const Sentences sent = receivedWithoutKeepAlives(sim);
        QVERIFY2(sent.size() == 1 && sent.first().startsWith(change.address + ",C,"),
                 qPrintable(change.control + QStringLiteral(" sent ") + QString::fromLatin1(sent.join(' '))));
        QVERIFY2(!watch || kind == change.kind,
                 qPrintable(change.control + QStringLiteral(" waited for %1").arg(kind)));
        QVERIFY2(f.dialogs.shown.isEmpty(),
                 qPrintable(change.control + QLatin1Char(' ') + f.dialogs.texts().join('|')));
        const ControlValues after = deviceControls(sim);
        QVERIFY2(after != before, name);
        const QStringList diff = differences(f, after);
        QVERIFY2(diff.isEmpty(), qPrintable(change.control + QStringLiteral(": ") + diff.join(QStringLiteral(", "))));
    }
    // The functions switched on last changed the pages.
    QTabWidget *pages = f.ui().PageControl;
    QVERIFY(pages->isTabVisible(pages->indexOf(control(f, QStringLiteral("tabModbus")))));
    QVERIFY(pages->isTabVisible(pages->indexOf(control(f, QStringLiteral("tabAISMob")))));
    QVERIFY(control(f, QStringLiteral("cbBaudIn4"))->isHidden());
    QVERIFY(control(f, QStringLiteral("cbModeOut2"))->isHidden());
    QVERIFY(control(f, QStringLiteral("edtTalkID2"))->isHidden()); // input 2 reads plain text
    QVERIFY(!control(f, QStringLiteral("cbBaudIn1"))->isEnabled()); // input 1 reads SeaTalk
}

void TestConfigPages::fillingSendsNothing()
{
    TSimHost sim(simModel(TSimModel::WiFi));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    QCOMPARE(receivedWithoutKeepAlives(sim), ReadWire);
    // Every way the window fills its controls, with every function that
    // changes what they show.
    TMuxConfig &model = f.form->config();
    model.Options |= (1u << obModbus) | (1u << obAisMobAlarm);
    model.ModeIn1 = 6;
    model.SAIn3 = 255;
    f.form->UpdateMainWindow();
    f.form->n2kSettingsChanged();
    f.form->SetControlsEnabled(false);
    f.form->SetControlsEnabled(true);
    QVERIFY(!control(f, QStringLiteral("cbBaudIn1"))->isEnabled());
    QCOMPARE(control<QLineEdit>(f, QStringLiteral("edtSAIn3"))->text(), QStringLiteral("n/a"));
    QVERIFY(!control(f, QStringLiteral("lblModbus"))->isHidden());
    QCOMPARE(takeReceived(f, sim), ReadWire);
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestConfigPages::indexOutsideItsListIsNotSent()
{
    // A value the lists do not hold shows no selection; changing a sibling
    // setting sends the device's own value back, not "no selection".
    TSimHost sim(simModel(TSimModel::Usb));
    sim.run([](TSimDevice &d) { d.config().PrioIn2 = 9; });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    QCOMPARE(control<QComboBox>(f, QStringLiteral("cbPrioIn2"))->currentIndex(), -1);
    clearReceived(sim);
    chooseItem(control<QComboBox>(f, QStringLiteral("cbPrioIn1")), 3);
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{"$PKLVPR,C,3,9,0,0,0*7A"});
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestConfigPages::emptyUntilRead()
{
    // Old firmware is identified but not read: the controls stay off and
    // show nothing rather than values no device reported.
    TSimHost sim(simModel(TSimModel::UsbN2K));
    TSimFaults faults;
    faults.oldFirmware = true;
    sim.setFaults(faults);
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QTRY_COMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.session().DispatchState(), dsIdle);
    f.form->UpdateMainWindow();
    f.form->n2kSettingsChanged();
    QStringList shown;
    for (const auto &[name, value] : expectedControls(f.form->config())) {
        QObject *o = f.form->findChild<QObject *>(name);
        auto *box = qobject_cast<QComboBox *>(o);
        auto *check = qobject_cast<QCheckBox *>(o);
        auto *edit = qobject_cast<QLineEdit *>(o);
        if ((box && box->currentIndex() != -1) || (check && check->isChecked()) || (edit && !edit->text().isEmpty()))
            shown << name;
    }
    QCOMPARE(shown, QStringList());
}

QTEST_MAIN(TestConfigPages)
#include "tst_configpages.moc"
