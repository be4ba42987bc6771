/*
 * Checks the built-in table of manufacturer names, which is indexed by code and holds empty
 * strings for unused codes, and the parser that builds such a table from "code<TAB>name" lines.
 */
#include "n2k/manufacturers.h"

#include <QTest>

class TestManufacturers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void builtInTable();
    void parsing();
};

void TestManufacturers::builtInTable()
{
    const QList<QString> &names = ManufacturerNames();
    QCOMPARE(names.size(), ManufacturerCodeCount);
    QCOMPARE(names[69], QStringLiteral("ARKS Enterprises"));
    QVERIFY(!names[1863].isEmpty());
    QVERIFY(names[0].isEmpty());
    QCOMPARE(std::count_if(names.begin(), names.end(), [](const QString &n) { return !n.isEmpty(); }), 283);
}

void TestManufacturers::parsing()
{
    // By the checks: codes outside 0..2047 or not numeric, and lines without a tab, are dropped;
    // the name is everything after the first tab, and a 300-character name is cut to 255.
    const QList<QString> names = ParseManufacturerTable(
        "5\tFive\r\n2047\tLast\tTabbed\r\n2048\tTooBig\r\nx\tBad\r\n-1\tNeg\r\nno tab\r\n12\t" +
        QByteArray(300, 'n') + "\n");
    QCOMPARE(names.size(), 2048);
    QCOMPARE(names[5], QStringLiteral("Five"));
    QCOMPARE(names[2047], QStringLiteral("Last\tTabbed"));
    QCOMPARE(names[12].size(), 255);
    QCOMPARE(std::count_if(names.begin(), names.end(), [](const QString &n) { return !n.isEmpty(); }), 3);
}

QTEST_APPLESS_MAIN(TestManufacturers)
#include "tst_manufacturers.moc"
