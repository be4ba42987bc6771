#include "mainwindow/viewerlines.h"
#include "nmea/sentence.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestViewerLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scrollingKeepsNewest101();
    void noScrollReplacesByAddress_data();
    void noScrollReplacesByAddress();
    void tagBlocksShownOnRequest();
    void statisticsNeverShown();
    void switchingModeEmpties();
    void changesSinceLastLook();
    void filterItems();
};

static TSentence sentence(const QByteArray &text)
{
    return TSentence(text + "\r\n", "MUX");
}

void TestViewerLines::scrollingKeepsNewest101()
{
    TViewerLines lines;
    for (int i = 1; i <= 101; ++i)
        lines.show(sentence("$GPXDR," + QByteArray::number(i) + "*00"));
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines.lines().first(), QByteArray("$GPXDR,1*00"));
    lines.show(sentence("$GPXDR,102*00"));
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines.lines().first(), QByteArray("$GPXDR,2*00"));
    QCOMPARE(lines.lines().last(), QByteArray("$GPXDR,102*00"));
    QVERIFY(lines.text().startsWith(QStringLiteral("$GPXDR,2*00\n$GPXDR,3*00\n")));
}

void TestViewerLines::noScrollReplacesByAddress_data()
{
    QTest::addColumn<bool>("tags");
    QTest::addColumn<Lines>("input");
    QTest::addColumn<Lines>("expected");
    QTest::newRow("same address in place, new one appended")
        << false << Lines{"$GPRMC,1*00", "$GPGGA,1*00", "$GPRMC,2*00", "$IIMWV,1*00"}
        << Lines{"$GPRMC,2*00", "$GPGGA,1*00", "$IIMWV,1*00"};
    // A TAG block that mentions another address makes its line the first match.
    QTest::newRow("address inside a shown TAG block")
        << true << Lines{"\\s:MUX-1,c:GPGGA*00\\$IIDBT,1*00", "$GPGGA,1*00", "$GPGGA,2*00"}
        << Lines{"$GPGGA,2*00"};
    // "$PKLVRDY" has no comma and so no address; it keeps a line of its own.
    QTest::newRow("sentence without a comma")
        << false << Lines{"$GPRMC,1*00", "$PKLVRDY*3A", "$PKLVRDY*3A", "$GPRMC,2*00"}
        << Lines{"$GPRMC,2*00", "$PKLVRDY*3A"};
}

void TestViewerLines::noScrollReplacesByAddress()
{
    QFETCH(bool, tags);
    QFETCH(Lines, input);
    QFETCH(Lines, expected);
    TViewerLines lines;
    lines.setNoScroll(true);
    lines.setShowTagBlocks(tags);
    for (const QByteArray &line : input)
        lines.show(sentence(line));
    QCOMPARE(lines.lines(), expected);
}

void TestViewerLines::tagBlocksShownOnRequest()
{
    const TSentence s = sentence("\\s:MUX-2*00\\$GPGLL,1*4D");
    TViewerLines lines;
    lines.show(s);
    lines.setShowTagBlocks(true);
    lines.show(s);
    QCOMPARE(lines.lines(), (Lines{"$GPGLL,1*4D", "\\s:MUX-2*00\\$GPGLL,1*4D"}));
}

void TestViewerLines::statisticsNeverShown()
{
    TViewerLines lines;
    lines.show(sentence("$PKLVSTAT,R,1,2,3,4,5,6*00"));
    lines.setNoScroll(true);
    lines.show(sentence("$PKLVSTAT,R,1,2,3,4,5,6*00"));
    QCOMPARE(lines.size(), 0);
}

void TestViewerLines::switchingModeEmpties()
{
    TViewerLines lines;
    lines.show(sentence("$GPRMC,1*00"));
    lines.setNoScroll(true);
    QCOMPARE(lines.size(), 0);
    lines.show(sentence("$GPRMC,1*00"));
    lines.setNoScroll(false);
    QCOMPARE(lines.size(), 0);
}

void TestViewerLines::changesSinceLastLook()
{
    TViewerLines lines;
    QVERIFY(!lines.takeChange().rebuild);
    lines.show(sentence("$GPRMC,1*00"));
    lines.show(sentence("$GPGGA,1*00"));
    TViewerLines::Change change = lines.takeChange();
    QVERIFY(!change.rebuild);
    QCOMPARE(change.appended, (Lines{"$GPRMC,1*00", "$GPGGA,1*00"}));
    QVERIFY(lines.takeChange().appended.isEmpty());
    // A burst longer than the list hands over only what the list keeps.
    for (int i = 1; i <= 150; ++i)
        lines.show(sentence("$GPXDR," + QByteArray::number(i) + "*00"));
    change = lines.takeChange();
    QCOMPARE(change.appended.size(), 101);
    QCOMPARE(change.appended.first(), QByteArray("$GPXDR,50*00"));
    QCOMPARE(change.appended, lines.lines());
    // Clearing and every change in No Scroll mode need the whole list again.
    lines.clear();
    QVERIFY(lines.takeChange().rebuild);
    lines.setNoScroll(true);
    lines.takeChange();
    lines.show(sentence("$GPRMC,1*00"));
    QVERIFY(lines.takeChange().rebuild);
}

void TestViewerLines::filterItems()
{
    QCOMPARE(ViewFilterItems(), (QStringList{"All", "Input 1", "Input 2", "Input 3", "Input 4", "Conversions",
                                             "NMEA 2000", "Multiplexer"}));
    const int32_t expected[] = {-1, 1, 2, 3, 4, 5, 6, 0};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(ViewFilterOfIndex(i), expected[i]);
}

QTEST_GUILESS_MAIN(TestViewerLines)
#include "tst_viewerlines.moc"
