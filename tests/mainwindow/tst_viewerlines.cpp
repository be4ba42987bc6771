// The viewer's display list without widgets: the 101 newest lines or the
// long history, No Scroll mode, what changed since a view last looked, and
// the checksum and source of a line.

#include "mainwindow/viewerlines.h"
#include "nmea/sentence.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestViewerLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scrollingKeepsNewest101();
    void longHistory();
    void noScrollReplacesByAddress_data();
    void noScrollReplacesByAddress();
    void tagBlocksShownOnRequest();
    void statisticsNeverShown();
    void switchingModeEmpties();
    void sentLinesKeepTheirOwn();
    void changesSinceLastLook();
    void changesInPlace();
    void checksum_data();
    void checksum();
    void decodedSource_data();
    void decodedSource();
    void filterItems();
};

// Wraps bare text as a received TSentence with CR LF added and "MUX" as its second argument; the
// comparisons below expect the shown text without the line ending.
static TSentence sentence(const QByteArray &text)
{
    return TSentence(text + "\r\n", "MUX");
}

// Collects each line's text in order, so a Change's appended list can be compared with a plain
// list.
static Lines texts(const QList<TViewerLine> &lines)
{
    Lines out;
    for (const TViewerLine &l : lines)
        out << l.text;
    return out;
}

// The default list holds 101 lines: the 102nd pushes out the oldest, so the first line moves from
// 1 to 2 while the count stays 101.
void TestViewerLines::scrollingKeepsNewest101()
{
    TViewerLines lines;
    for (int i = 1; i <= 101; ++i)
        lines.show(sentence("$GPXDR," + QByteArray::number(i) + "*00"));
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines.lines().first().text, QByteArray("$GPXDR,1*00"));
    lines.show(sentence("$GPXDR,102*00"));
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines.lines().first().text, QByteArray("$GPXDR,2*00"));
    QCOMPARE(lines.lines().last().text, QByteArray("$GPXDR,102*00"));
    // text() joins the kept lines oldest first, separated by newlines.
    QVERIFY(lines.text().startsWith(QStringLiteral("$GPXDR,2*00\n$GPXDR,3*00\n")));
}

void TestViewerLines::longHistory()
{
    TViewerLines lines;
    lines.setHistory(TViewerLines::LongHistory);
    for (int i = 1; i <= 10005; ++i)
        lines.show(sentence("$GPXDR," + QByteArray::number(i)));
    QCOMPARE(lines.size(), 10000);
    QCOMPARE(lines.lines().first().text, QByteArray("$GPXDR,6"));
    // Back to the short list: the oldest go.
    lines.takeChange();
    // The takeChange just before empties what was pending, so the rebuild checked below comes from
    // this switch alone; the newest 101 of 10005 start at 10005 − 101 + 1 = 9905.
    lines.setHistory(TViewerLines::DefaultHistory);
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines.lines().first().text, QByteArray("$GPXDR,9905"));
    QVERIFY(lines.takeChange().rebuild);
}

// Each row shows lines in No Scroll mode, with TAG blocks shown or not, and lists what the display
// holds afterwards. In the first row $GPRMC,2 takes the place of $GPRMC,1 at the top while $IIMWV,
// a new address, goes to the end. In the second the TAG-block line is replaced by $GPGGA,1, which
// $GPGGA,2 replaces in turn, so one line is left. In the third the two identical $PKLVRDY lines
// leave one line, and $GPRMC,2 still replaces the first line.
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
    // No Scroll is set before anything is shown, as switching modes empties the list (see
    // switchingModeEmpties).
    lines.setNoScroll(true);
    lines.setShowTagBlocks(tags);
    for (const QByteArray &line : input)
        lines.show(sentence(line));
    QCOMPARE(lines.texts(), expected);
}

// The same sentence is shown before and after TAG blocks are turned on; the line shown first keeps
// its text without the block.
void TestViewerLines::tagBlocksShownOnRequest()
{
    const TSentence s = sentence("\\s:MUX-2*00\\$GPGLL,1*4D");
    TViewerLines lines;
    lines.show(s);
    lines.setShowTagBlocks(true);
    lines.show(s);
    QCOMPARE(lines.texts(), (Lines{"$GPGLL,1*4D", "\\s:MUX-2*00\\$GPGLL,1*4D"}));
    // Either way the line knows its source and keeps the raw block.
    for (const TViewerLine &l : lines.lines()) {
        QCOMPARE(SourceText(l.source), QStringLiteral("In 2"));
        QCOMPARE(l.tagBlock, QByteArray("\\s:MUX-2*00\\"));
    }
}

// A $PKLVSTAT sentence enters the list neither in scrolling nor in No Scroll mode.
void TestViewerLines::statisticsNeverShown()
{
    TViewerLines lines;
    lines.show(sentence("$PKLVSTAT,R,1,2,3,4,5,6*00"));
    lines.setNoScroll(true);
    lines.show(sentence("$PKLVSTAT,R,1,2,3,4,5,6*00"));
    QCOMPARE(lines.size(), 0);
}

// Turning No Scroll on or off drops the lines shown so far.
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

void TestViewerLines::sentLinesKeepTheirOwn()
{
    // A command and the device's answer share their address; in No Scroll
    // mode each keeps a line.
    TViewerLines lines;
    lines.setNoScroll(true);
    lines.show(sentence("$PKLVCF,R,3,2*00"));
    // A sent line carries the time given to showSent; the second send replaces the first sent
    // line, not the received $PKLVCF line, and its time 2000 is kept.
    lines.showSent("$PKLVCF,A*69", 1000);
    lines.show(sentence("$PKLVCF,R,3,4*00"));
    lines.showSent("$PKLVCF,A*69", 2000);
    QCOMPARE(lines.texts(), (Lines{"$PKLVCF,R,3,4*00", "$PKLVCF,A*69"}));
    QVERIFY(lines.lines().last().sent);
    QCOMPARE(lines.lines().last().time, 2000);
}

// takeChange hands over what happened since the last call and resets it: a fresh list reports no
// rebuild, and a second call right after one has nothing appended.
void TestViewerLines::changesSinceLastLook()
{
    TViewerLines lines;
    QVERIFY(!lines.takeChange().rebuild);
    lines.show(sentence("$GPRMC,1*00"));
    lines.show(sentence("$GPGGA,1*00"));
    TViewerLines::Change change = lines.takeChange();
    QVERIFY(!change.rebuild);
    QCOMPARE(change.dropped, 0);
    QCOMPARE(texts(change.appended), (Lines{"$GPRMC,1*00", "$GPGGA,1*00"}));
    QVERIFY(lines.takeChange().appended.isEmpty());
    // A full list drops from the top what the view already has.
    for (int i = 3; i <= 110; ++i)
        lines.show(sentence("$GPXDR," + QByteArray::number(i) + "*00"));
    // 110 lines went into a list of 101, so the oldest 9 go: $GPRMC and $GPGGA, which the view had
    // and count as dropped, and $GPXDR 3 to 9, which it never saw and appear in neither count;
    // appended starts at $GPXDR,10.
    change = lines.takeChange();
    QCOMPARE(change.dropped, 2);
    QCOMPARE(change.appended.size(), 101);
    QCOMPARE(change.appended.first().text, QByteArray("$GPXDR,10*00"));
    // A burst longer than the list hands over only what the list keeps.
    for (int i = 1; i <= 150; ++i)
        lines.show(sentence("$GPXDR," + QByteArray::number(i) + "*00"));
    // The view had 101 lines and 150 arrive: all 101 old ones are dropped, and only the newest 101
    // new ones, from 150 − 101 + 1 = 50, are appended, matching the list.
    change = lines.takeChange();
    QCOMPARE(change.dropped, 101);
    QCOMPARE(change.appended.size(), 101);
    QCOMPARE(change.appended.first().text, QByteArray("$GPXDR,50*00"));
    QCOMPARE(texts(change.appended), lines.texts());
    // Clearing needs the whole list again.
    lines.clear();
    QVERIFY(lines.takeChange().rebuild);
}

void TestViewerLines::changesInPlace()
{
    TViewerLines lines;
    lines.setNoScroll(true);
    // Discards what the mode switch left pending.
    lines.takeChange();
    lines.show(sentence("$GPRMC,1*00"));
    lines.show(sentence("$GPGGA,1*00"));
    // The view now holds $GPRMC at position 0 and $GPGGA at position 1.
    lines.takeChange();
    // Replaced lines the view has go by position; new ones are appended,
    // even when replaced again before the view looks.
    lines.show(sentence("$GPGGA,2*00"));
    lines.show(sentence("$GPGGA,3*00"));
    lines.show(sentence("$IIMWV,1*00"));
    lines.show(sentence("$IIMWV,2*00"));
    // Two replacements of position 1 arrive as one pair carrying the latest text, and $IIMWV, new
    // and then replaced before the view looks, is appended once as $IIMWV,2.
    const TViewerLines::Change change = lines.takeChange();
    QVERIFY(!change.rebuild);
    QCOMPARE(change.replaced.size(), 1);
    QCOMPARE(change.replaced.first().first, 1);
    QCOMPARE(change.replaced.first().second.text, QByteArray("$GPGGA,3*00"));
    QCOMPARE(texts(change.appended), Lines{"$IIMWV,2*00"});
}

// Each row pairs a text with the TLineCheck that CheckLine gives it: lower-case hex digits pass; a
// value one bit off, one digit, a non-hex digit or more fields after the star count as Wrong; a
// text with no '*', no leading '$' or nothing at all counts as Missing.
void TestViewerLines::checksum_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("check");
    // Checksums by: python3 -c "import functools;print('%02X'%functools.reduce(lambda
    // a,c:a^ord(c),s,0))"
    const int ok = int(TLineCheck::Ok), missing = int(TLineCheck::Missing),
              wrong = int(TLineCheck::Wrong);
    QTest::newRow("GGA") << QByteArray(
                                "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47")
                         << ok;
    QTest::newRow("RMC")
        << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A") << ok;
    QTest::newRow("VDM") << QByteArray("!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26") << ok;
    QTest::newRow("lower-case digits")
        << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a") << ok;
    QTest::newRow("RDY") << QByteArray("$PKLVRDY*4E") << ok;
    QTest::newRow("one bit off") << QByteArray("$PKLVRDY*4F") << wrong;
    QTest::newRow("no checksum") << QByteArray("$GPTXT,A") << missing;
    QTest::newRow("one digit") << QByteArray("$GPTXT,A*2") << wrong;
    QTest::newRow("not hex") << QByteArray("$GPTXT,A*2G") << wrong;
    QTest::newRow("star inside") << QByteArray("$GPTXT,A*22,B") << wrong;
    QTest::newRow("no start") << QByteArray("GPTXT,A*22") << missing;
    QTest::newRow("empty") << QByteArray() << missing;
}

void TestViewerLines::checksum()
{
    QFETCH(QByteArray, text);
    QFETCH(int, check);
    QCOMPARE(int(CheckLine(text)), check);
    // Marked, never dropped.
    TViewerLines lines;
    // Even the empty row, shown as just CR LF, still gives one line carrying its check.
    lines.show(sentence(text));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(int(lines.lines().first().check), check);
}

// MUX-0 decodes as Host, 1 to 4 as In n, 5 as Conv; after '#' the number is read as hex and after
// '=' as decimal, both shown as two hex digits, so "=200" gives 0xC8 and "#A" gives 0x0A; another
// name or no block gives an empty string.
void TestViewerLines::decodedSource_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QString>("source");
    QTest::newRow("multiplexer") << QByteArray("\\s:MUX-0*00\\") << "Host";
    QTest::newRow("input 1") << QByteArray("\\s:MUX-1*00\\") << "In 1";
    QTest::newRow("input 4") << QByteArray("\\s:MUX-4*00\\") << "In 4";
    QTest::newRow("conversions") << QByteArray("\\s:MUX-5*00\\") << "Conv";
    QTest::newRow("numbered, hex") << QByteArray("\\s:MUX#11*00\\") << "N2K 0x11";
    QTest::newRow("numbered, decimal") << QByteArray("\\s:MUX=200*00\\") << "N2K 0xC8";
    QTest::newRow("numbered, one digit") << QByteArray("\\s:MUX#A*00\\") << "N2K 0x0A";
    QTest::newRow("another device") << QByteArray("\\s:OTHER-1*00\\") << "";
    QTest::newRow("none") << QByteArray() << "";
}

void TestViewerLines::decodedSource()
{
    QFETCH(QByteArray, tag);
    QFETCH(QString, source);
    // The tag goes in front of a fixed sentence, and TLineSource::of reads the source from it.
    QCOMPARE(SourceText(TLineSource::of(sentence(tag + "$GPGLL,1*4D"))), source);
}

void TestViewerLines::filterItems()
{
    // Each index of the filter list maps to a filter value: All is -1, the four inputs keep their
    // numbers, Conversions is 5, NMEA 2000 is 6, and Multiplexer, listed last, is 0, the number
    // that decodes as Host above.
    QCOMPARE(ViewFilterItems(), (QStringList{"All", "Input 1", "Input 2", "Input 3", "Input 4",
                                             "Conversions", "NMEA 2000", "Multiplexer"}));
    const int32_t expected[] = {-1, 1, 2, 3, 4, 5, 6, 0};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(ViewFilterOfIndex(i), expected[i]);
}

// Runs the tests with no GUI application, as nothing here needs widgets.
QTEST_GUILESS_MAIN(TestViewerLines)
#include "tst_viewerlines.moc"
