// A device that never answers, answers late or drops the connection, and
// the keep-alive: exactly the expected messages, and a window that stays
// usable.

#include "common/errors.h"
#include "mainwindow/simfixture.h"
#include "mainwindow/viewerlist.h"
#include "nmea/sentence.h"

#include <QPlainTextEdit>

using Sentences = QList<QByteArray>;

class TestTimeouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); useTemporarySettings(m_dir); }
    void neverAnswers();
    void versionReplyTooLate();
    void acknowledgementTooLate();
    void droppedConnection();
    void keepAlive();

private:
    QTemporaryDir m_dir;
};

static TSimFaults faultsWith(const std::function<void(TSimFaults &)> &set)
{
    TSimFaults faults;
    set(faults);
    return faults;
}

void TestTimeouts::neverAnswers()
{
    TSimHost sim;
    sim.setFaults(faultsWith([](TSimFaults &f) { f.noAnswers = true; }));
    TFormFixture f;
    f.create();
    f.session().setTimeOutInterval(100);
    QVERIFY(connectTcp(f, sim));
    QTRY_COMPARE(f.dialogs.texts(), QStringList{"Multiplexer does not respond"});
    // The same look as when a command finds the device silent.
    QCOMPARE(f.dialogs.shown.first().kind, QStringLiteral("error"));
    QCOMPARE(f.session().DispatchState(), dsIdle);
    QVERIFY(!f.form->ControlsEnabled());
    QCOMPARE(sim.receivedSentences(), (Sentences{"$PKLVCF,A*69", "$PKLVVER*40"}));
    // Still connected and usable: "Read Configuration" asks again and times
    // out again, once.
    QVERIFY(f.session().isOpen() && f.ui().btnReadConfig->isEnabled());
    QTest::mouseClick(f.ui().btnReadConfig, Qt::LeftButton);
    QTRY_COMPARE(f.dialogs.shown.size(), 2);
    QTest::qWait(250);
    QCOMPARE(f.dialogs.shown.size(), 2);
    QCOMPARE(receivedWithoutKeepAlives(sim), (Sentences{"$PKLVVER*40", "$PKLVVER*40"}));
}

void TestTimeouts::versionReplyTooLate()
{
    TSimHost sim;
    sim.setFaults(faultsWith([](TSimFaults &f) { f.ackDelayMs = 300; }));
    TFormFixture f;
    f.create();
    f.session().setTimeOutInterval(100);
    QVERIFY(connectTcp(f, sim));
    QTRY_COMPARE(f.dialogs.texts(), QStringList{"Multiplexer does not respond"});
    // The late reply is shown and otherwise ignored: no configuration read.
    QTRY_VERIFY(f.ui().NmeaViewer->toPlainText().contains(QStringLiteral("$PKLVVER,3.10.1")));
    QTest::qWait(50);
    QCOMPARE(receivedWithoutKeepAlives(sim), (Sentences{"$PKLVVER*40"}));
    QCOMPARE(f.session().DispatchState(), dsIdle);
    QCOMPARE(f.dialogs.shown.size(), 1);
}

void TestTimeouts::acknowledgementTooLate()
{
    TSimHost sim;
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    sim.setFaults(faultsWith([](TSimFaults &faults) { faults.ackDelayMs = 300; }));
    // A change handler's command whose answer comes after its wait: the error
    // reaches the error display, and the late answer is dispatched later.
    runGuarded(f.dialogs, [&] { f.session().SendAndWait("$PKLVCF,C,3,2", rkCF, 100); });
    QCOMPARE(f.dialogs.shown, (QList<TRecordingDialogs::Shown>{{"error", "Multiplexer does not respond"}}));
    QCOMPARE(f.session().AwaitedKind(), rkNone);
    QTRY_VERIFY(f.ui().NmeaViewer->toPlainText().contains(QStringLiteral("$PKLVCF,R,3,2")));
    // In time, the same command waits for its answer and raises nothing.
    sim.setFaults(TSimFaults());
    f.session().SendAndWait("$PKLVCF,C,3,1", rkCF, 1000);
    QCOMPARE(f.dialogs.shown.size(), 1);
}

void TestTimeouts::droppedConnection()
{
    TSimHost sim;
    // Hang up after the three sentences of the connect and one keep-alive.
    sim.setFaults(faultsWith([](TSimFaults &f) { f.dropAfterSentences = 4; }));
    TFormFixture f;
    f.create();
    f.session().setKeepAliveInterval(50);
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    QTRY_COMPARE(f.dialogs.texts(), QStringList{"TCP Connection lost"});
    QVERIFY(!f.session().isOpen());
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Connect"));
    QVERIFY(!f.form->ControlsEnabled());
    QTest::qWait(200);
    QCOMPARE(f.dialogs.shown.size(), 1);

    // The window connects again at once.
    sim.setFaults(TSimFaults());
    f.clickConnect();
    QVERIFY(f.waitReady());
    QCOMPARE(f.dialogs.shown.size(), 1);
}

void TestTimeouts::keepAlive()
{
    TSimHost sim;
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    QCOMPARE(sim.run([](TSimDevice &d) { return d.keepAlives(); }), 1); // the one sent at connect
    f.session().setKeepAliveInterval(40);
    QTRY_VERIFY(sim.run([](TSimDevice &d) { return d.keepAlives(); }) >= 4);
    const Sentences all = withoutBusScan(sim.receivedSentences());
    QCOMPARE(all.mid(3, 3), (Sentences{"$PKLVCF,A*69", "$PKLVCF,A*69", "$PKLVCF,A*69"}));
    // Disconnecting ends it.
    f.clickConnect();
    const int count = sim.run([](TSimDevice &d) { return d.keepAlives(); });
    QTest::qWait(150);
    QCOMPARE(sim.run([](TSimDevice &d) { return d.keepAlives(); }), count);
}

QTEST_MAIN(TestTimeouts)
#include "tst_timeouts.moc"
