// The real message boxes: caption and icon of each kind, with nothing added
// to their titles by the system.

#include "mainwindow/startup.h"
#include "ui/messageboxdialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captions_data();
    void captions();
    void noDisplayNameAdded();
};

void TestDialogs::captions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::newRow("information") << int(TMessageBoxDialogs::InformationBox) << "TVL-Config3"
                                 << int(QMessageBox::NoIcon) << int(QMessageBox::Ok);
    QTest::newRow("warning") << int(TMessageBoxDialogs::WarningBox) << "TVLConfig"
                             << int(QMessageBox::Warning) << int(QMessageBox::Ok);
    QTest::newRow("error") << int(TMessageBoxDialogs::ErrorBox) << "TVL-Config3"
                           << int(QMessageBox::Critical) << int(QMessageBox::Ok);
    QTest::newRow("question") << int(TMessageBoxDialogs::QuestionBox) << "TVLConfig3"
                              << int(QMessageBox::Warning)
                              << int(QMessageBox::Yes | QMessageBox::No);
}

void TestDialogs::captions()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    TMessageBoxDialogs dialogs;
    const auto box = dialogs.createBox(TMessageBoxDialogs::Kind(kind), QStringLiteral("one\rtwo"));
    QCOMPARE(box->windowTitle(), caption);
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(int(box->standardButtons()), buttons);
    QCOMPARE(box->text(), QStringLiteral("one\ntwo"));
}

void TestDialogs::noDisplayNameAdded()
{
    SetApplicationIdentity();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("TVLConfig3"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kelvaro"));
    // Without a display name of its own the application's name stands in
    // for it, and the system adds nothing to a window's title.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    SetApplicationIdentity();
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
