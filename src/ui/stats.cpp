/*
 * Builds the statistics window: six vertical progress bars at fixed pixel positions over a painted
 * grid, with a percent scale on the left, a second scale on the right, and captions and labels.
 * setValues maps the fields of a reply onto the bars in reply order and clamps each value to its
 * bar's range. resetBars zeroes all six and runs every time the window is shown. The window's
 * fixed size comes from the same constants that place the bars and draw the grid, and a close sent
 * by the window system is ignored.
 */
#include "ui/stats.h"

#include <QCloseEvent>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>

namespace {

// Geometry of the chart: eleven grid lines 16 pixels apart span both scales.
constexpr int GridStep = 16;
constexpr int GridLines = 11;
constexpr int ChartTop = 34;
// 160 pixels: ten steps between eleven lines, so the top grid line is at y 34 and the bottom one
// at y 194.
constexpr int ChartHeight = GridStep * (GridLines - 1);
constexpr int ScaleWidth = 30;
constexpr int BarWidth = 18;
constexpr int Margin = 8;
// Left edges of the bars, left to right as the window shows them.
constexpr int BarX[] = {46, 86, 112, 152, 178, 218};
// 218 is the last bar's left edge, BarX[5]. With the bar, an 8-pixel gap, the right scale and the
// margin, the window is 218 + 18 + 8 + 30 + 8 = 282 wide.
constexpr int Width = 218 + BarWidth + 8 + ScaleWidth + Margin;
// 34 + 160 + 44 = 238, leaving room under the chart for the two lines of bar labels.
constexpr int Height = ChartTop + ChartHeight + 44;

} // namespace

TStats::TStats(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Stats"));
    setWindowTitle(QStringLiteral("Statistics"));
    pbDBUse = makeBar("pbDBUse", 100);
    pbCanRX = makeBar("pbCanRX", 100);
    pbCanTX = makeBar("pbCanTX", 100);
    pbQOut1 = makeBar("pbQOut1", 100);
    pbQOut2 = makeBar("pbQOut2", 100);
    // The process-time bar has its own range; the other five run from 0 to 100.
    pbProcTime = makeBar("pbProcTime", 20736);
    placeBars();
    setFixedSize(Width, Height);
}

QProgressBar *TStats::makeBar(const char *name, int maximum)
{
    auto *bar = new QProgressBar(this);
    bar->setObjectName(QLatin1String(name));
    bar->setOrientation(Qt::Vertical);
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

void TStats::placeBars()
{
    QProgressBar *const bars[] = {pbDBUse, pbCanRX, pbCanTX, pbQOut1, pbQOut2, pbProcTime};
    for (int i = 0; i < 6; ++i)
        bars[i]->setGeometry(BarX[i], ChartTop, BarWidth, ChartHeight + 1);
}

void TStats::setValues(const QList<int32_t> &fields)
{
    // Field order of the reply: process time first, then the five loads.
    QProgressBar *const byField[] = {pbProcTime, pbDBUse, pbCanRX, pbCanTX, pbQOut1, pbQOut2};
    // Only the first six fields are used. A shorter list updates only the bars it reaches and
    // leaves the rest at their old values.
    for (int i = 0; i < std::min<int>(int(fields.size()), 6); ++i) {
        QProgressBar *bar = byField[i];
        // QProgressBar ignores a value outside its range and keeps the old one. Clamping shows 150
        // on a 0 to 100 bar as 100 and a negative value as 0.
        bar->setValue(std::clamp<int>(fields.at(i), bar->minimum(), bar->maximum()));
    }
}

void TStats::resetBars()
{
    for (QProgressBar *bar : {pbDBUse, pbCanRX, pbCanTX, pbQOut1, pbQOut2, pbProcTime})
        bar->setValue(0);
}

void TStats::showEvent(QShowEvent *)
{
    // Each show starts from empty bars, so figures from an earlier stream do not appear before the
    // first new reply.
    resetBars();
}

void TStats::closeEvent(QCloseEvent *event)
{
    // The window manager's close shortcut must not hide it behind the menu's
    // back: the check mark and the stream would go out of step.
    if (event->spontaneous())
        event->ignore();
}

void TStats::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor grid = palette().color(QPalette::Mid);
    // Right end of the grid: the last bar's right edge plus 8, which is 244. The right scale's
    // text starts here.
    const int right = BarX[5] + BarWidth + 8;
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < GridLines; ++i) {
        const int y = ChartTop + i * GridStep;
        p.setPen(grid);
        p.drawLine(ScaleWidth + 4, y, right - 4, y);
        p.setPen(palette().color(QPalette::WindowText));
        // Line i from the top reads 100 - 10i on the left and 50 - 5i on the right. The top line
        // shows 100 and 50, and the bottom line (i = 10) shows 0 and 0.
        const QString left = QString::number(100 - 10 * i);
        const QString rightText = QString::number(50 - 5 * i);
        p.drawText(QRect(Margin - 4, y - fm.height() / 2, ScaleWidth - Margin, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, left);
        p.drawText(QRect(right, y - fm.height() / 2, ScaleWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   rightText);
    }
    p.setPen(palette().color(QPalette::WindowText));
    const int captionY = ChartTop - fm.height() - 8;
    // Centres text over x1 to x2 in a box widened by 20 pixels on each side, so captions wider
    // than a bar keep the same centre without being clipped.
    auto centred = [&](int x1, int x2, int y, const QString &text) {
        p.drawText(QRect(x1 - 20, y, x2 - x1 + 40, fm.height()), Qt::AlignHCenter | Qt::AlignTop, text);
    };
    centred(Margin, ScaleWidth, captionY, QStringLiteral("%"));
    centred(BarX[1], BarX[2] + BarWidth, captionY, QStringLiteral("NMEA 2000"));
    centred(BarX[3], BarX[4] + BarWidth, captionY, QStringLiteral("Outputs"));
    const int labelY = ChartTop + ChartHeight + 6;
    const char *const labels[] = {"DB", "RX", "TX", "1", "2", "Process"};
    for (int i = 0; i < 6; ++i)
        centred(BarX[i], BarX[i] + BarWidth, labelY, QLatin1String(labels[i]));
    // A second label line under the process bar, one font height below the first.
    centred(BarX[5], BarX[5] + BarWidth, labelY + fm.height(), QStringLiteral("Time (ms)"));
}
