// The monitor's models without widgets: the line model following the
// display list with row insertions and removals under a find filter, and the
// sentence table's counts and rates on a clock of the test's own.

#include "mainwindow/viewermodel.h"
#include "mainwindow/viewerstats.h"
#include "nmea/sentence.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestViewerModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsTheListByRows();
    void fullListShiftsInPlace_data();
    void fullListShiftsInPlace();
    void findNarrowsAndKeepsSelection();
    void replacedLinesUnderFind();
    void rateOfRegularTalkers_data();
    void rateOfRegularTalkers();
    void silentTalkerFades();
    void rowsShowOnPublish();
};

namespace
{

// Reads each row's LineColumn as shown text, top to bottom.
QStringList rows(const TViewerModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, TViewerModel::LineColumn).data().toString();
    return out;
}

// Feeds one received sentence, with CR LF added, into the display list.
void show(TViewerLines &lines, const QByteArray &text)
{
    lines.show(TSentence(text + "\r\n"));
}

} // namespace

void TestViewerModel::followsTheListByRows()
{
    TViewerLines lines;
    TViewerModel model;
    // The tester checks the model's consistency at each signal it emits, so each apply must report
    // its rows correctly.
    QAbstractItemModelTester tester(&model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (int i = 0; i < 101; ++i)
        show(lines, "$GPXDR," + QByteArray::number(i));
    model.apply(lines.takeChange(), lines);
    QCOMPARE(model.rowCount(), 101);
    // Three more: three rows leave at the top, three come at the end; no reset.
    for (int i = 101; i < 104; ++i)
        show(lines, "$GPXDR," + QByteArray::number(i));
    model.apply(lines.takeChange(), lines);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 0);
    QCOMPARE(removed.first().at(2).toInt(), 2);
    QCOMPARE(rows(model).first(), QStringLiteral("$GPXDR,3"));
    QCOMPARE(rows(model).last(), QStringLiteral("$GPXDR,103"));
    // The list's byte lines joined and split again give one string per line, to compare row by
    // row.
    QCOMPARE(rows(model), QString::fromLatin1(lines.texts().join('\n')).split(QLatin1Char('\n')));
}

// Rows shift in place, with no rows removed and one dataChanged, only when the view follows the
// end, no persistent index refers to a row and no find is set; each other row breaks one of these.
void TestViewerModel::fullListShiftsInPlace_data()
{
    QTest::addColumn<bool>("following");
    QTest::addColumn<bool>("selected"); // a row is referred to
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("following the end") << true << false << QString() << true;
    QTest::newRow("scrolled away") << false << false << QString() << false;
    QTest::newRow("a row selected") << true << true << QString() << false;
    QTest::newRow("find narrows") << true << false << QStringLiteral("XDR") << false;
}

void TestViewerModel::fullListShiftsInPlace()
{
    QFETCH(bool, following);
    QFETCH(bool, selected);
    QFETCH(QString, find);
    QFETCH(bool, inPlace);
    TViewerLines lines;
    TViewerModel model;
    QAbstractItemModelTester tester(&model);
    model.setShiftInPlace(following);
    model.setFind(find, false);
    for (int i = 0; i < 101; ++i)
        show(lines, "$GPXDR," + QByteArray::number(i));
    model.apply(lines.takeChange(), lines);
    QPersistentModelIndex row50;
    // A persistent index on row 50 stands for a selection.
    if (selected) row50 = model.index(50, 0);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int i = 101; i < 131; ++i)
        show(lines, "$GPXDR," + QByteArray::number(i));
    // 30 more lines go into the full list: the first kept line becomes $GPXDR,30, so $GPXDR,50
    // moves from row 50 to row 20.
    model.apply(lines.takeChange(), lines);
    // Either way the rows read the list; only how the view learns of it differs.
    QCOMPARE(rows(model), QString::fromLatin1(lines.texts().join('\n')).split(QLatin1Char('\n')));
    QCOMPARE(removed.isEmpty(), inPlace);
    QCOMPARE(changed.size(), inPlace ? 1 : 0);
    // A row referred to goes with its line.
    if (selected)
        QCOMPARE(model.index(row50.row(), TViewerModel::LineColumn).data().toString(),
                 QStringLiteral("$GPXDR,50"));
}

void TestViewerModel::findNarrowsAndKeepsSelection()
{
    TViewerLines lines;
    TViewerModel model;
    QAbstractItemModelTester tester(&model);
    for (const char *text : {"$GPGGA,1", "$GPRMC,1", "$GPGGA,2", "!AIVDM,1"})
        show(lines, text);
    model.apply(lines.takeChange(), lines);
    const QPersistentModelIndex gga2 = model.index(2, 0);
    const QPersistentModelIndex rmc = model.index(1, 0);
    // setFind returns an empty string when the pattern is accepted; plain text here matches
    // regardless of case, as "gga" finds $GPGGA.
    QCOMPARE(model.setFind(QStringLiteral("gga"), false), QString());
    QCOMPARE(rows(model), (QStringList{"$GPGGA,1", "$GPGGA,2"}));
    // Lines that still show keep their place in a selection; others leave it.
    QCOMPARE(gga2.row(), 1);
    QVERIFY(!rmc.isValid());
    // New lines pass the same filter.
    show(lines, "$GPGGA,3");
    show(lines, "$GPGLL,3");
    model.apply(lines.takeChange(), lines);
    QCOMPARE(rows(model), (QStringList{"$GPGGA,1", "$GPGGA,2", "$GPGGA,3"}));
    // With the second argument true the text is a regular expression.
    QCOMPARE(model.setFind(QStringLiteral("^!AIVDM|GLL"), true), QString());
    QCOMPARE(rows(model), (QStringList{"!AIVDM,1", "$GPGLL,3"}));
    // A malformed expression returns a non-empty message, and the model then shows all six lines.
    QVERIFY(!model.setFind(QStringLiteral("(["), true).isEmpty());
    QCOMPARE(model.rowCount(), 6);
}

void TestViewerModel::replacedLinesUnderFind()
{
    TViewerLines lines;
    lines.setNoScroll(true);
    TViewerModel model;
    QAbstractItemModelTester tester(&model);
    model.setFind(QStringLiteral("A,"), false);
    for (const char *text : {"$GPRMC,A,1", "$GPGLL,V,1", "$GPVTG,A,1"})
        show(lines, text);
    model.apply(lines.takeChange(), lines);
    // Plain "A," passes the lines with A and hides $GPGLL,V,1.
    QCOMPARE(rows(model), (QStringList{"$GPRMC,A,1", "$GPVTG,A,1"}));
    // In place: a line may come into the filter or leave it.
    for (const char *text : {"$GPRMC,V,2", "$GPGLL,A,2", "$GPVTG,A,2"})
        show(lines, text);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.apply(lines.takeChange(), lines);
    // $GPRMC turns to V and leaves, $GPGLL turns to A and enters, $GPVTG stays; rows keep the
    // list's order, and a single dataChanged goes out.
    QCOMPARE(rows(model), (QStringList{"$GPGLL,A,2", "$GPVTG,A,2"}));
    QCOMPARE(changed.size(), 1);
}

void TestViewerModel::rateOfRegularTalkers_data()
{
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("rate");
    QTest::newRow("10/s, one second in") << 100 << 1 << 10.0;
    QTest::newRow("10/s, a minute in") << 100 << 60 << 10.0;
    QTest::newRow("1/s, three seconds in") << 1000 << 3 << 1.0;
    QTest::newRow("50/s, ten seconds in") << 20 << 10 << 50.0;
}

void TestViewerModel::rateOfRegularTalkers()
{
    QFETCH(int, intervalMs);
    QFETCH(int, seconds);
    QFETCH(double, rate);
    TSentenceStats stats;
    const qint64 start = 1000000;
    qint64 now = start;
    // Adds one sentence every intervalMs from start to start + seconds × 1000 inclusive, so 100 ms
    // for one second gives 11 adds, the count checked below.
    for (; now <= start + seconds * 1000; now += intervalMs)
        stats.add("GPRMC", {}, {}, "$GPRMC,1*56", TLineCheck::Ok, now);
    // Steps back to the time of the last add and publishes half an interval later.
    now -= intervalMs;
    stats.publish(now + intervalMs / 2);
    QCOMPARE(stats.rowCount(), 1);
    // The rate is shown with one decimal.
    QCOMPARE(stats.index(0, TSentenceStats::RateColumn).data().toString(),
             QString::number(rate, 'f', 1));
    QCOMPARE(stats.index(0, TSentenceStats::CountColumn).data().toLongLong(),
             qint64(seconds) * 1000 / intervalMs + 1);
}

void TestViewerModel::silentTalkerFades()
{
    TSentenceStats stats;
    qint64 now = 0;
    // 100 sentences, one every 100 ms, at 0 to 9900; the loop leaves now at 10000.
    for (int i = 0; i < 100; ++i, now += 100)
        stats.add("SDDBT", {skChannel, 3, 255}, {}, "$SDDBT,1", TLineCheck::Wrong, now);
    // Publishing at 12400 gives an age of 12400 − 9900 = 2500 ms, shown as 2.5 seconds; every add
    // carried a Wrong check, so errors count 100.
    stats.publish(now + 2400);
    QCOMPARE(stats.index(0, TSentenceStats::AgeColumn).data().toString(), QStringLiteral("2.5"));
    QCOMPARE(stats.index(0, TSentenceStats::RateColumn).data().toString(), QStringLiteral("5.0"));
    QCOMPARE(stats.index(0, TSentenceStats::ErrorsColumn).data().toString(), QStringLiteral("100"));
    // 10.1 seconds after the last sentence the rate shows 0.0, while the source, channel 3, still
    // reads In 3.
    stats.publish(now + 10000);
    QCOMPARE(stats.index(0, TSentenceStats::RateColumn).data().toString(), QStringLiteral("0.0"));
    QCOMPARE(stats.index(0, TSentenceStats::SourceColumn).data().toString(),
             QStringLiteral("In 3"));
}

void TestViewerModel::rowsShowOnPublish()
{
    TSentenceStats stats;
    QAbstractItemModelTester tester(&stats);
    stats.add("GPRMC", {}, {}, "$GPRMC,1", TLineCheck::Ok, 0);
    stats.add("GPRMC", {skChannel, 1, 255}, {}, "$GPRMC,1", TLineCheck::Ok, 0);
    // Adds are counted, but rows appear only at publish, so before it the table is empty and rowOf
    // gives -1.
    QCOMPARE(stats.rowCount(), 0);
    QCOMPARE(stats.rowOf("GPRMC", {}), -1);
    stats.publish(10);
    QCOMPARE(stats.rowCount(), 2);
    // The same address from another source gets its own row, after the one added first.
    QCOMPARE(stats.rowOf("GPRMC", {skChannel, 1, 255}), 1);
    // clear empties the table at once, without a publish.
    stats.clear();
    QCOMPARE(stats.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestViewerModel)
#include "tst_viewermodel.moc"
