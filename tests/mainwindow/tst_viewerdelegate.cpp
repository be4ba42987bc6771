// The line view paints its cells without the style's text layout where it
// can; what the user sees must not change by a single pixel: the same view,
// painted once with the style's own item painting and once with the line
// view's, gives the same picture, with selection, focus, sent and faulty
// lines, and lines the fast way cannot take. With nothing selected and no
// focus the view paints its rows itself, and that too must match.

#include "mainwindow/viewerdelegate.h"
#include "mainwindow/viewerlines.h"
#include "mainwindow/viewerlist.h"
#include "mainwindow/viewermodel.h"
#include "nmea/sentence.h"

#include <QFontDatabase>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTest>

class TestViewerDelegate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void samePictureAsTheStyle_data();
    void samePictureAsTheStyle();
};

namespace
{

QImage picture(TNmeaViewer &view)
{
    view.viewport()->repaint();
    return view.viewport()->grab().toImage();
}

} // namespace

void TestViewerDelegate::samePictureAsTheStyle_data()
{
    QTest::addColumn<bool>("fixedFont");
    QTest::addColumn<bool>("columns"); // time and source shown
    QTest::addColumn<bool>("direct");  // some cells take the fast way
    QTest::addColumn<bool>("selected"); // a row selected and a cell with focus
    QTest::addColumn<bool>("rows");     // the view paints its rows itself
    QTest::addColumn<bool>("plain");    // only lines the fast way can take
    QTest::newRow("fixed pitch") << true << false << true << true << false << false;
    QTest::newRow("fixed pitch, time and source") << true << true << true << true << false << false;
    QTest::newRow("proportional font") << false << false << false << true << false << false;
    QTest::newRow("nothing selected") << true << false << true << false << true << true;
    QTest::newRow("nothing selected, a line beyond ASCII") << true << false << true << false << false << false;
    QTest::newRow("nothing selected, time and source") << true << true << true << false << false << true;
    QTest::newRow("nothing selected, proportional font") << false << false << false << false << false << true;
    QTest::newRow("nothing selected, right to left") << true << false << false << false << false << true;
}

void TestViewerDelegate::samePictureAsTheStyle()
{
    QFETCH(bool, fixedFont);
    QFETCH(bool, columns);
    QFETCH(bool, direct);
    QFETCH(bool, selected);
    QFETCH(bool, rows);
    QFETCH(bool, plain);

    TViewerLines lines;
    lines.setShowTagBlocks(true);
    QList<QByteArray> received = {
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
        "\\s:TVL3SIM,c:1*5B\\$IIMWV,045.0,R,10.5,N,A*2C", // wrong checksum
        "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26",
        "$GPTXT,01,01,02,\xb0 and \xe9*00", // beyond ASCII: the style's way
        "$PKLVRDY",                         // no checksum
        "$GPGLL,5300.97914,N,00259.98174,E,125926.000,A*2E",
    };
    if (plain) received.removeAt(3);
    for (const QByteArray &line : received)
        lines.show(TSentence(line + "\r\n"), 1'700'000'000'000);
    lines.showSent("$PKLVVER*5C", 1'700'000'000'500);

    TViewerModel model;
    model.apply(lines.takeChange(), lines);
    TNmeaViewer view;
    QFont font = fixedFont ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPixelSize(13);
    view.setFont(font);
    if (QByteArray(QTest::currentDataTag()).endsWith("right to left"))
        view.setLayoutDirection(Qt::RightToLeft);
    view.setLineModel(&model);
    view.setColumnHidden(TViewerModel::TimeColumn, !columns);
    view.setColumnHidden(TViewerModel::SourceColumn, !columns);
    view.resize(700, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    if (selected) {
        view.setFocus();
        view.selectRow(2);
        view.setCurrentIndex(model.index(1, TViewerModel::LineColumn));
    }

    auto *fast = qobject_cast<TViewerDelegate *>(view.itemDelegate());
    QVERIFY(fast);
    const QImage fastPicture = picture(view);
    QCOMPARE(fast->directCells() > 0, direct);
    QCOMPARE(view.plainPaints() > 0, rows);

    QStyledItemDelegate style;
    view.setItemDelegate(&style);
    const QImage stylePicture = picture(view);
    view.setItemDelegate(fast);
    QCOMPARE(fastPicture.size(), stylePicture.size());
    QVERIFY(fastPicture == stylePicture);
}

QTEST_MAIN(TestViewerDelegate)
#include "tst_viewerdelegate.moc"
