// The About and statistics windows on their own.

#include "mainwindow/recordingdialogs.h"
#include "ui/aboutbox.h"
#include "ui/stats.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

class TestAuxWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aboutTexts();
    void aboutIconDoubleClick();
    void aboutOk();
    void statsWindow();
    void statsBarsClamp();
};

void TestAuxWindows::aboutTexts()
{
    // The About box reports its messages through the recording dialogs, so the tests read texts()
    // and shown instead of seeing a real box.
    TRecordingDialogs dialogs;
    TAboutBox about(dialogs);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.ProductName->text(), QStringLiteral("TVLConfig3"));
    QCOMPARE(about.Version->text(), QStringLiteral("Version 1.0.0"));
    // findChild finds the icon by its object name, so the label must be named ProgramIcon.
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("ProgramIcon")), about.ProgramIcon);
    QVERIFY(about.lblWebSite->openExternalLinks());
    QVERIFY(about.lblSupport->text().contains(QStringLiteral("mailto:")));
}

void TestAuxWindows::aboutIconDoubleClick()
{
    TRecordingDialogs dialogs;
    TAboutBox about(dialogs);
    about.show();
    // A double-click on the icon raises the notice about clearing settings, and its text is
    // compared exactly, including the \r.
    QTest::mouseDClick(about.ProgramIcon, Qt::LeftButton);
    QCOMPARE(dialogs.texts(), QStringList{"All TVL-Config3 will settings be cleared\rand TVL-Config3 will terminate"});
    // The box closes with result -1, which is neither Accepted nor Rejected.
    QCOMPARE(about.result(), -1);
    QVERIFY(!about.isVisible());
}

void TestAuxWindows::aboutOk()
{
    TRecordingDialogs dialogs;
    TAboutBox about(dialogs);
    about.show();
    QTest::mouseClick(about.OKButton, Qt::LeftButton);
    QCOMPARE(about.result(), int(QDialog::Accepted));
    // A plain OK accepts the box and shows no message.
    QVERIFY(dialogs.shown.isEmpty());
}

void TestAuxWindows::statsWindow()
{
    TStats stats;
    QCOMPARE(stats.windowTitle(), QStringLiteral("Statistics"));
    QVERIFY(stats.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(stats.windowFlags() & Qt::WindowCloseButtonHint));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(stats.minimumSize(), stats.maximumSize());
    // Left to right: DB, CAN RX, CAN TX, output 1, output 2, process time.
    const QList<QProgressBar *> bars = {stats.pbDBUse, stats.pbCanRX, stats.pbCanTX,
                                        stats.pbQOut1, stats.pbQOut2, stats.pbProcTime};
    for (int i = 0; i < bars.size(); ++i) {
        QCOMPARE(bars[i]->orientation(), Qt::Vertical);
        // The process-time bar at index 5 runs to 20736, and every other bar runs to 100.
        QCOMPARE(bars[i]->maximum(), i == 5 ? 20736 : 100);
        if (i > 0)
            QVERIFY(bars[i]->x() > bars[i - 1]->x());
    }
}

void TestAuxWindows::statsBarsClamp()
{
    TStats stats;
    // The values go in as process time, DB use and CAN RX, which is not the order of the bars on
    // screen. Each is clamped to its bar's range: 30000 becomes 20736, 150 becomes 100 and -4
    // becomes 0.
    stats.setValues({30000, 150, -4});
    QCOMPARE(stats.pbProcTime->value(), 20736);
    QCOMPARE(stats.pbDBUse->value(), 100);
    QCOMPARE(stats.pbCanRX->value(), 0);
    // A single value sets only process time, so the DB bar keeps its 100.
    stats.setValues({7});
    QCOMPARE(stats.pbProcTime->value(), 7);
    QCOMPARE(stats.pbDBUse->value(), 100);
}

QTEST_MAIN(TestAuxWindows)
#include "tst_auxwindows.moc"
