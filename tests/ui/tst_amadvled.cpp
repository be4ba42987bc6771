// The lamp control: state changes, its shapes and frames.

#include "ui/amadvled.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

// Each private slot below runs as one test case against a fresh lamp.
class TestAMAdvLed : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stateChangesAreCounted();
    void squareAndRound();
    void everyShapePaints();
    void borderAndCtl3D();
    void clicks();
};

// Converts the grab to RGB32 so that pixel() gives colours that compare exactly with plain Qt
// colours, whatever format the grabbed pixmap had.
static QImage render(TAMAdvLed &led)
{
    return led.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TestAMAdvLed::stateChangesAreCounted()
{
    TAMAdvLed led;
    // The default 13 by 13 box is what the pixel points in the other tests assume: 6,6 is the
    // centre, and 0 and 12 are the edges.
    QCOMPARE(led.size(), QSize(13, 13));
    QSignalSpy spy(&led, &TAMAdvLed::ledStateChanged);
    led.setLedOn(true);
    led.setLedOn(true); // the current value changes nothing
    led.setLedOn(false);
    // Only true and then false are changes, so the count is 2 and the repeated true adds nothing.
    QCOMPARE(led.changeCount(), 2);
    QCOMPARE(spy.size(), 2);
    // Each signal carries the lamp itself, its new state and the running count, so the second
    // signal reports false with count 2.
    QCOMPARE(spy.at(0).at(0).value<TAMAdvLed *>(), &led);
    QCOMPARE(spy.at(0).at(1).toBool(), true);
    QCOMPARE(spy.at(1).at(1).toBool(), false);
    QCOMPARE(spy.at(1).at(2).toInt(), 2);
}

void TestAMAdvLed::squareAndRound()
{
    TAMAdvLed led;
    led.setColorOn(Qt::red);
    led.setColorOff(Qt::blue);
    led.setLedType(TLedType::ltSquare);
    // With no border, the coloured shape reaches the edges of the widget.
    led.setBorderStyle(TAMAdvLed::bsNone);
    QImage off = render(led);
    QCOMPARE(QColor(off.pixel(6, 6)), QColor(Qt::blue));
    led.setLedOn(true);
    QImage on = render(led);
    // A square fills its box to the corners.
    for (const QPoint p : {QPoint(6, 6), QPoint(1, 1), QPoint(11, 1), QPoint(1, 11), QPoint(11, 11)})
        QCOMPARE(QColor(on.pixel(p)), QColor(Qt::red));

    led.setLedType(TLedType::ltRound);
    on = render(led);
    QCOMPARE(QColor(on.pixel(6, 6)), QColor(Qt::red));
    // The point 6,1 lies at the top of the circle, so it is still red after the switch from square
    // to round.
    QCOMPARE(QColor(on.pixel(6, 1)), QColor(Qt::red));
    // A round lamp leaves its corners to the background.
    for (const QPoint p : {QPoint(0, 0), QPoint(12, 0), QPoint(0, 12), QPoint(12, 12)})
        QVERIFY(QColor(on.pixel(p)) != QColor(Qt::red));
}

void TestAMAdvLed::everyShapePaints()
{
    TAMAdvLed led;
    led.setColorOn(Qt::red);
    led.setLedOn(true);
    QList<int> filled;
    // The list filled is indexed below by the enum's own values, so the first type in the loop
    // must have value 0 and the values must run without gaps.
    for (int t = int(TLedType::ltDiamond); t <= int(TLedType::ltTriangleUp); ++t) {
        led.setLedType(TLedType(t));
        const QImage image = render(led);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)) == QColor(Qt::red);
        }
        // A shape passes when it paints at least 8 red pixels but not all 169 of the 13 by 13 box.
        QVERIFY2(count >= 8 && count < 13 * 13, qPrintable(QStringLiteral("shape %1: %2").arg(t).arg(count)));
        filled << count;
    }
    // Mirror images fill alike; a square fills more than a round lamp.
    QCOMPARE(filled[int(TLedType::ltTriangleLeft)], filled[int(TLedType::ltTriangleRight)]);
    QCOMPARE(filled[int(TLedType::ltRectangleHrz)], filled[int(TLedType::ltRectangleVrt)]);
    QVERIFY(filled[int(TLedType::ltSquare)] > filled[int(TLedType::ltRound)]);
}

void TestAMAdvLed::borderAndCtl3D()
{
    TAMAdvLed led;
    // A new lamp has no border, and ctl3D is off.
    QCOMPARE(led.borderStyle(), TAMAdvLed::bsNone);
    QVERIFY(!led.ctl3D());
    // The two properties follow each other: a raised border turns ctl3D on, and turning ctl3D off
    // sets the border back to bsNone.
    led.setBorderStyle(TAMAdvLed::bsRaised);
    QVERIFY(led.ctl3D());
    led.setCtl3D(false);
    QCOMPARE(led.borderStyle(), TAMAdvLed::bsNone);
}

void TestAMAdvLed::clicks()
{
    TAMAdvLed led;
    QSignalSpy clicked(&led, &TAMAdvLed::clicked);
    QSignalSpy down(&led, &TAMAdvLed::mouseDown);
    QSignalSpy up(&led, &TAMAdvLed::mouseUp);
    // One left click gives exactly one press, one release and one click signal.
    QTest::mouseClick(&led, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(down.size(), 1);
    QCOMPARE(up.size(), 1);
}

// QTEST_MAIN creates a full QApplication, which the widgets and their grabs need.
QTEST_MAIN(TestAMAdvLed)
#include "tst_amadvled.moc"
