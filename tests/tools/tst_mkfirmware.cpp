// mkfirmware, the image builder of the build and the tests: asked for help it
// prints its usage and writes no file; an option where the output file
// belongs is a usage error.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestMkFirmware : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arguments_data();
    void arguments();
};

void TestMkFirmware::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("usageOnStdout");
    QTest::addColumn<QStringList>("files"); // what the folder holds afterwards

    QTest::newRow("--help") << QStringList{"--help"} << 0 << true << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << 0 << true << QStringList{};
    QTest::newRow("option first") << QStringList{"--version", "3.1.0"} << 2 << false << QStringList{};
    QTest::newRow("an image") << QStringList{"out.tvl", "--version", "3.1.0"} << 0 << false
                              << QStringList{"out.tvl"};
}

void TestMkFirmware::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, usageOnStdout);
    QFETCH(QStringList, files);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(MKFIRMWARE_PATH), arguments);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), exitCode);
    QCOMPARE(p.readAllStandardOutput().startsWith("usage: mkfirmware"), usageOnStdout);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
}

QTEST_GUILESS_MAIN(TestMkFirmware)
#include "tst_mkfirmware.moc"
