// Received traffic in the window: the viewer's modes and filter, one refresh
// per batch, the overflow lamps and the statistics window.

#include "mainwindow/simfixture.h"
#include "mainwindow/viewerlist.h"
#include "mainwindow/viewerpanel.h"
#include "ui/amadvled.h"
#include "ui/stats.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>

using Sentences = QList<QByteArray>;

class TestTraffic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void viewFilter_data();
    void viewFilter();
    void noScrollAndTagBlocks();
    void oneRefreshPerBatch();
    void overflowLamps();
    void statisticsWindow();

private:
    // Sends the lines, then a marker, and waits until the marker is shown.
    QStringList showLines(const Sentences &lines);

    QTemporaryDir m_dir;
    std::unique_ptr<TSimHost> m_sim;
    TFormFixture m_f;
};

void TestTraffic::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporarySettings(m_dir);
    TSimSettings settings;
    settings.statisticsIntervalMs = 3600 * 1000; // the test sends its own
    m_sim = std::make_unique<TSimHost>(settings);
    m_f.create();
    QVERIFY(connectTcp(m_f, *m_sim));
    QVERIFY(m_f.waitReady());
    QCOMPARE(m_f.form->config().UniqueID.text(), QStringLiteral("TVL3SIM"));
}

void TestTraffic::init()
{
    m_f.ui().chbNoScroll->setChecked(false);
    m_f.ui().chbTAGShow->setChecked(false);
    m_f.ui().cbViewFilter->setCurrentIndex(0);
    QTest::mouseClick(m_f.ui().btnClear, Qt::LeftButton);
    QCOMPARE(m_f.ui().NmeaViewer->toPlainText(), QString());
}

QStringList TestTraffic::showLines(const Sentences &lines)
{
    static int marker = 0;
    const QByteArray end = "$GPTXT,END," + QByteArray::number(++marker);
    for (const QByteArray &line : lines)
        m_sim->sendSentence(line);
    m_sim->sendSentence(end);
    if (!QTest::qWaitFor([&] { return m_f.ui().NmeaViewer->toPlainText().contains(QLatin1String(end)); }))
        return {QStringLiteral("marker not shown")};
    QStringList shown;
    for (const QString &line : m_f.ui().NmeaViewer->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("GPTXT,END")))
            shown << line.left(line.indexOf(QLatin1Char('*')));
    }
    return shown;
}

void TestTraffic::viewFilter_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("All") << "All" << QStringList{"$IIDBT,2", "$IIDBT,3", "$IIDBT,N2K", "$IIDBT,none"};
    QTest::newRow("Input 2") << "Input 2" << QStringList{"$IIDBT,2", "$IIDBT,none"};
    QTest::newRow("NMEA 2000") << "NMEA 2000" << QStringList{"$IIDBT,N2K", "$IIDBT,none"};
    QTest::newRow("Multiplexer") << "Multiplexer" << QStringList{"$IIDBT,none"};
}

void TestTraffic::viewFilter()
{
    QFETCH(QString, item);
    QFETCH(QStringList, shown);
    m_f.ui().cbViewFilter->setCurrentText(item);
    QCOMPARE(m_f.ui().cbViewFilter->currentText(), item);
    const Sentences lines{"\\s:TVL3SIM-2*00\\$IIDBT,2", "\\s:TVL3SIM-3*00\\$IIDBT,3",
                          "\\s:TVL3SIM#1A*00\\$IIDBT,N2K", "$IIDBT,none"};
    QCOMPARE(showLines(lines), shown);
}

void TestTraffic::noScrollAndTagBlocks()
{
    m_f.ui().chbTAGShow->setChecked(true);
    QCOMPARE(showLines({"\\s:TVL3SIM-1*00\\$GPRMC,1"}), QStringList{"\\s:TVL3SIM-1"});
    // Ticking "No Scroll" empties the viewer; each address keeps one line.
    m_f.ui().chbNoScroll->setChecked(true);
    QCOMPARE(m_f.ui().NmeaViewer->toPlainText(), QString());
    m_f.ui().chbTAGShow->setChecked(false);
    QCOMPARE(showLines({"$GPRMC,1", "$GPGGA,1", "$GPRMC,2", "$PKLVSTAT,R,1,2,3,4,5,6"}),
             (QStringList{"$GPRMC,2", "$GPGGA,1"}));
    m_f.ui().chbNoScroll->setChecked(false);
    QCOMPARE(m_f.ui().NmeaViewer->toPlainText(), QString());
}

void TestTraffic::oneRefreshPerBatch()
{
    // 300 lines in one burst reach the window in a few 20 ms batches; the
    // viewer is refreshed once per batch, never once per line.
    const quint64 before = m_f.form->viewer().refreshCount();
    m_sim->run([](TSimDevice &d) {
        for (int i = 0; i < 300; ++i)
            d.sendSentence("$GPXDR,C," + QByteArray::number(i));
    });
    QTRY_VERIFY(m_f.ui().NmeaViewer->toPlainText().contains(QStringLiteral("$GPXDR,C,299")));
    const quint64 refreshes = m_f.form->viewer().refreshCount() - before;
    QVERIFY2(refreshes >= 1 && refreshes <= 30, QByteArray::number(refreshes));
    // Scrolling mode keeps the newest 101 lines, the newest in view.
    const QStringList lines = m_f.ui().NmeaViewer->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 101);
    QVERIFY(lines.first().startsWith(QStringLiteral("$GPXDR,C,199*")));
    QScrollBar *bar = m_f.ui().NmeaViewer->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
}

void TestTraffic::overflowLamps()
{
    TAMAdvLed *led1 = m_f.ui().ldOverflow1;
    TAMAdvLed *led2 = m_f.ui().ldOverflow2;
    QTRY_VERIFY(!led1->ledOn() && !led2->ledOn());
    m_sim->run([](TSimDevice &d) { d.sendOverflow(2); });
    QTRY_VERIFY(led2->ledOn());
    QVERIFY(!led1->ledOn());
    // A cleared bit leaves its lamp on.
    m_sim->run([](TSimDevice &d) { d.sendOverflow(1); });
    QTRY_VERIFY(led1->ledOn());
    QVERIFY(led2->ledOn());
    // Both go out together, 500 ms after the last notice.
    QTRY_VERIFY(!led1->ledOn() && !led2->ledOn());
    m_sim->run([](TSimDevice &d) { d.sendOverflow(3); });
    QTRY_VERIFY(led1->ledOn() && led2->ledOn());
    QTRY_VERIFY(!led1->ledOn() && !led2->ledOn());
    // An empty notice changes nothing.
    const int changes = led1->changeCount() + led2->changeCount();
    showLines({"$PKLVOV,"});
    QCOMPARE(led1->changeCount() + led2->changeCount(), changes);
    QVERIFY(m_f.dialogs.shown.isEmpty());
}

void TestTraffic::statisticsWindow()
{
    TStats &stats = m_f.form->stats();
    m_sim->run([](TSimDevice &d) { d.clearReceived(); });
    m_f.ui().miStats->trigger();
    QVERIFY(m_f.ui().miStats->isChecked());
    QVERIFY(stats.isVisible());
    // Beside the window as far as the screen allows (tst_screens places it
    // on real screen sizes).
    const QRect screen = m_f.form->screen()->availableGeometry();
    QVERIFY(screen.contains(stats.frameGeometry()));
    QCOMPARE(stats.frameGeometry().right(),
             std::min(screen.right(), m_f.form->frameGeometry().right() + stats.frameGeometry().width()));
    QTRY_COMPARE(receivedWithoutKeepAlives(*m_sim), Sentences{"$PKLVSTAT,C,1*61"});
    QCOMPARE(stats.pbProcTime->value(), 0);

    // Field order: process time, DB, CAN RX, CAN TX, output 1, output 2.
    showLines({"$PKLVSTAT,R,10368,20,30,40,50,60"});
    QCOMPARE(stats.pbProcTime->value(), 10368);
    QCOMPARE(stats.pbDBUse->value(), 20);
    QCOMPARE(stats.pbCanRX->value(), 30);
    QCOMPARE(stats.pbCanTX->value(), 40);
    QCOMPARE(stats.pbQOut1->value(), 50);
    QCOMPARE(stats.pbQOut2->value(), 60);
    showLines({"$PKLVSTAT,Q,1,1,1,1,1,1"});
    QCOMPARE(stats.pbDBUse->value(), 20);
    // A bad field stops at itself: the bars before it take their new values.
    showLines({"$PKLVSTAT,R,5,21,x,41,51,61"});
    QCOMPARE(stats.pbProcTime->value(), 5);
    QCOMPARE(stats.pbDBUse->value(), 21);
    QCOMPARE(stats.pbCanRX->value(), 30);
    QCOMPARE(stats.pbQOut2->value(), 60);
    QCOMPARE(m_f.dialogs.shown.size(), 1);
    QCOMPARE(m_f.dialogs.shown.first().kind, QStringLiteral("error"));
    m_f.dialogs.clear();

    m_f.ui().miStats->trigger();
    QVERIFY(!stats.isVisible());
    QTRY_COMPARE(receivedWithoutKeepAlives(*m_sim), (Sentences{"$PKLVSTAT,C,1*61", "$PKLVSTAT,C,0*60"}));
    // Showing it again starts from empty bars.
    m_f.ui().miStats->trigger();
    QCOMPARE(stats.pbDBUse->value(), 0);
    m_f.ui().miStats->trigger();
}

QTEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
