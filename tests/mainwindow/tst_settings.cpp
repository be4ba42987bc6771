// The remembered connection: first start, round trip, damaged stores and the
// About window's way of clearing them.

#include "mainwindow/formfixture.h"
#include "mainwindow/settingsstore.h"
#include "ui/aboutbox.h"

#include <QAction>
#include <QCheckBox>

// Each test builds its own form; init empties the stored settings so every test starts as a first
// start unless it writes the store itself.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); useTemporarySettings(m_dir); }
    void init() { storedSettings().clear(); }
    void firstStartWithoutSettings();
    void roundTrip();
    void damagedStore_data();
    void damagedStore();
    void choiceChangeIsStoredAtOnce();
    void aboutIconClearsSettings();

private:
    QTemporaryDir m_dir;
};

// Two serial ports, one with a caption and one without; the captioned port is shown as "USB UART
// (ttyUSB0)".
static const QList<TSerialPortEntry> TwoPorts = {{QStringLiteral("USB UART"), QStringLiteral("ttyUSB0")},
                                                 {QString(), QStringLiteral("ttyS0")}};

void TestSettings::firstStartWithoutSettings()
{
    TFormFixture f;
    f.create(TwoPorts);
    QCOMPARE(f.ui().cbPort->currentIndex(), -1);
    QCOMPARE(f.ui().edtMuxIP->text(), QString());
    // With no stored value the network port field shows 10110.
    QCOMPARE(f.ui().edtMuxPort->text(), QStringLiteral("10110"));
    QVERIFY(!f.ui().btnConnect->isEnabled());
    // An address alone does not enable Connect; a network choice with it does.
    f.ui().edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    QVERIFY(!f.ui().btnConnect->isEnabled());
    f.choose(QStringLiteral("TCP"));
    QVERIFY(f.ui().btnConnect->isEnabled());
    f.ui().edtMuxIP->clear();
    QVERIFY(!f.ui().btnConnect->isEnabled());
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestSettings::roundTrip()
{
    {
        TFormFixture f;
        f.create(TwoPorts);
        // Chooses the serial port and still fills the address fields, so the round trip checks
        // that both are kept.
        f.choose(QStringLiteral("USB UART (ttyUSB0)"), QStringLiteral("192.168.7.3"), QStringLiteral("2000"));
        QVERIFY(!f.ui().chbReconnect->isChecked());
        f.ui().chbReconnect->click();
        // Closing the form stores the settings; the block ends the fixture before the store is
        // read.
        f.form->close();
    }
    QSettings store = storedSettings();
    // Serial ports follow the network choices, sorted by caption: ttyS0 is 3.
    QCOMPARE(store.value(QStringLiteral("Port")).toInt(), 4);
    QCOMPARE(store.value(QStringLiteral("IP")).toString(), QStringLiteral("192.168.7.3"));
    QCOMPARE(store.value(QStringLiteral("NetPort")).toString(), QStringLiteral("2000"));
    QCOMPARE(store.value(QStringLiteral("Reconnect")).toBool(), true);

    TFormFixture again;
    again.create(TwoPorts);
    QCOMPARE(again.ui().cbPort->currentText(), QStringLiteral("USB UART (ttyUSB0)"));
    QCOMPARE(again.ui().edtMuxIP->text(), QStringLiteral("192.168.7.3"));
    QCOMPARE(again.ui().edtMuxPort->text(), QStringLiteral("2000"));
    QVERIFY(again.ui().chbReconnect->isChecked());
    // A serial choice hides the address fields and needs no address.
    QVERIFY(again.ui().edtMuxIP->isHidden());
    QVERIFY(again.ui().btnConnect->isEnabled());
}

void TestSettings::damagedStore_data()
{
    QTest::addColumn<QVariant>("port");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("netPort");
    // Index 7 is past the list, so nothing is chosen, but IP is still read.
    QTest::newRow("port no longer there") << QVariant(7) << -1 << "10.0.0.9" << "10110";
    // A missing or non-numeric Port ends the reading before IP, so the address stays empty.
    QTest::newRow("port missing stops the reading") << QVariant() << -1 << "" << "10110";
    QTest::newRow("port not a number stops the reading") << QVariant("x") << -1 << "" << "10110";
    // An empty network port falls back to 10110 while the valid index 2 is kept.
    QTest::newRow("empty network port") << QVariant(2) << 2 << "10.0.0.9" << "10110";
}

void TestSettings::damagedStore()
{
    QFETCH(QVariant, port);
    QFETCH(int, index);
    QFETCH(QString, ip);
    QFETCH(QString, netPort);
    {
        QSettings store = storedSettings();
        // An invalid QVariant leaves the Port key absent from the store.
        if (port.isValid())
            store.setValue(QStringLiteral("Port"), port);
        store.setValue(QStringLiteral("IP"), QStringLiteral("10.0.0.9"));
        // NetPort is stored empty in every row, so each row expects the default 10110.
        store.setValue(QStringLiteral("NetPort"), QString());
    }
    TFormFixture f;
    f.create(TwoPorts);
    QCOMPARE(f.ui().cbPort->currentIndex(), index);
    QCOMPARE(f.ui().edtMuxIP->text(), ip);
    QCOMPARE(f.ui().edtMuxPort->text(), netPort);
}

void TestSettings::choiceChangeIsStoredAtOnce()
{
    TFormFixture f;
    f.create(TwoPorts);
    f.choose(QStringLiteral("UDP"), QStringLiteral("127.0.0.1"));
    // Read back without closing the form: the choice is written as soon as it changes; UDP is
    // index 1.
    QCOMPARE(storedSettings().value(QStringLiteral("Port")).toInt(), 1);
    QCOMPARE(storedSettings().value(QStringLiteral("IP")).toString(), QStringLiteral("127.0.0.1"));
}

void TestSettings::aboutIconClearsSettings()
{
    {
        TFormFixture f;
        f.create(TwoPorts);
        f.choose(QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), QStringLiteral("3000"));
        QVERIFY(storedSettings().contains(QStringLiteral("Port")));
        // Replaces the modal run: inside the About box the icon is double-clicked, and any other
        // dialog is rejected.
        f.dialogs.onExec = [](QDialog &dialog) {
            auto *about = qobject_cast<TAboutBox *>(&dialog);
            if (!about)
                return int(QDialog::Rejected);
            QTest::mouseDClick(about->ProgramIcon, Qt::LeftButton);
            // Returns the result the double-click left on the About box.
            return about->result();
        };
        f.ui().miAbout->trigger();
        QCOMPARE(f.dialogs.modalRuns, 1);
        QCOMPARE(f.dialogs.texts(),
                 QStringList{"All TVL-Config3 will settings be cleared\rand TVL-Config3 will terminate"});
        // The hidden form shows the program ended after clearing.
        QVERIFY(!f.form->isVisible());
    }
    // Every key is gone, not only the connection ones.
    QVERIFY(storedSettings().allKeys().isEmpty());
    TFormFixture next;
    next.create(TwoPorts);
    // The next start behaves like a first start: nothing chosen, default port.
    QCOMPARE(next.ui().cbPort->currentIndex(), -1);
    QCOMPARE(next.ui().edtMuxPort->text(), QStringLiteral("10110"));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
