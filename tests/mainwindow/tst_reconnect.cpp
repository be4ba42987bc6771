// "Reconnect automatically": a lost link is retried with a countdown in the
// status bar until the device is back and identified again, or the user
// stops it.

#include "../link/ptypair.h"
#include "link/comm.h"
#include "mainwindow/simfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>

namespace {

// The countdown runs ten times faster than the program's.
constexpr int TickMs = 100;

QLabel *reconnectPanel(const TFormFixture &f)
{
    return f.form->findChild<QLabel *>(QStringLiteral("StatusReconnect"));
}

void turnOn(TFormFixture &f)
{
    f.form->setReconnectTickMs(TickMs);
    f.ui().chbReconnect->click();
    QVERIFY(f.ui().chbReconnect->isChecked());
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); useTemporarySettings(m_dir); }
    void init() { storedSettings().clear(); }
    void tcpDeviceComesBack();
    void lostSerialPortRetriedUntilDisconnect();
    void offByDefaultLostLinkStaysLost();

private:
    QTemporaryDir m_dir;
};

void TestReconnect::tcpDeviceComesBack()
{
    auto sim = std::make_unique<TSimHost>();
    TFormFixture f;
    f.create();
    turnOn(f);
    QVERIFY(connectTcp(f, *sim));
    QVERIFY(f.waitReady());
    const quint16 port = f.ui().edtMuxPort->text().toUShort();

    // The device goes away: no message box, a countdown instead, and the
    // button stops the retrying.
    sim.reset();
    QTRY_VERIFY(!f.session().isOpen());
    QVERIFY(f.form->reconnecting());
    QLabel *panel = reconnectPanel(f);
    QTRY_VERIFY(panel->isVisible());
    QVERIFY2(panel->text().startsWith(QStringLiteral("Connection to 127.0.0.1:%1 lost. Reconnecting in ").arg(port)),
             qPrintable(panel->text()));
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Disconnect"));
    // Attempts while nobody listens fail quietly and go on.
    QTest::qWait(TickMs * TMainForm::ReconnectSeconds * 3);
    QVERIFY(f.form->reconnecting());
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join(u'|')));

    // Back on the same port: identified again through the normal connect.
    sim = std::make_unique<TSimHost>();
    QCOMPARE(sim->listenTcp(port), port);
    QVERIFY(f.waitReady(10000));
    QVERIFY(f.session().isOpen());
    QCOMPARE(receivedWithoutKeepAlives(*sim).mid(0, 2), QList<QByteArray>({"$PKLVVER*40", "$PKLVCFQ*55"}));
    QVERIFY(!f.form->reconnecting());
    QVERIFY(!panel->isVisible());
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Disconnect"));
    QVERIFY(f.dialogs.shown.isEmpty());

    // The user's Disconnect is not a lost link.
    f.clickConnect();
    QVERIFY(!f.session().isOpen());
    QTest::qWait(TickMs * TMainForm::ReconnectSeconds * 2);
    QVERIFY(!f.form->reconnecting());
    QVERIFY(!f.session().isOpen());
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Connect"));
}

void TestReconnect::lostSerialPortRetriedUntilDisconnect()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    TFormFixture f;
    f.create({{QString(), pty.slavePath()}});
    turnOn(f);
    f.choose(pty.slavePath());
    f.clickConnect();
    QCOMPARE(f.form->link().LinkKind, lkSerial);
    pty.closeAll();
    QTRY_VERIFY_WITH_TIMEOUT(f.form->reconnecting(), TMuxSession::KeepAliveMs);
    QVERIFY(!f.session().isOpen());
    QVERIFY(reconnectPanel(f)->text().startsWith(QStringLiteral("Connection to %1 lost.").arg(pty.slavePath())));
    // The port does not come back; the attempts go on without a message.
    QTest::qWait(TickMs * TMainForm::ReconnectSeconds * 3);
    QVERIFY(f.form->reconnecting());
    QVERIFY(f.dialogs.shown.isEmpty());

    f.clickConnect();
    QVERIFY(!f.form->reconnecting());
    QVERIFY(!reconnectPanel(f)->isVisible());
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Connect"));
    QTest::qWait(TickMs * TMainForm::ReconnectSeconds * 2);
    QVERIFY(!f.form->reconnecting());
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestReconnect::offByDefaultLostLinkStaysLost()
{
    auto sim = std::make_unique<TSimHost>();
    TFormFixture f;
    f.create();
    f.form->setReconnectTickMs(TickMs);
    QVERIFY(!f.ui().chbReconnect->isChecked());
    QVERIFY(connectTcp(f, *sim));
    QVERIFY(f.waitReady());
    const quint16 port = f.ui().edtMuxPort->text().toUShort();
    sim.reset();
    sim = std::make_unique<TSimHost>();
    QCOMPARE(sim->listenTcp(port), port);
    QTest::qWait(TickMs * TMainForm::ReconnectSeconds * 3);
    QVERIFY(!f.form->reconnecting());
    // Nothing came back: the new device has heard nothing from the window.
    QVERIFY(receivedWithoutKeepAlives(*sim).isEmpty());
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
