// The top of the main window: the traffic viewer with its two views (lines
// and sentences), pause and find above them, the view options and the
// overflow lamps beside them.

#include "mainwindow/controls.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/viewerlines.h"
#include "mainwindow/viewerlist.h"
#include "mainwindow/viewersentences.h"
#include "ui/amadvled.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// Puts two square lamps in grid rows 0 and 1, each with an "Output n" label. It writes each lamp
// through its out-pointer and returns the same group, so the caller can keep the group in one
// expression.
QGroupBox *buildLamps(QGroupBox *group, TAMAdvLed **led1, TAMAdvLed **led2)
{
    auto *lamps = new QGridLayout(group);
    // The out-pointers sit in an array so that the loop can write lamp i to its caller's member.
    TAMAdvLed **leds[] = {led1, led2};
    for (int i = 0; i < 2; ++i) {
        auto *led = new TAMAdvLed(group);
        led->setObjectName(QStringLiteral("ldOverflow%1").arg(i + 1));
        led->setLedType(TLedType::ltSquare);
        led->setColorOn(Qt::red);
        // When off, the lamp takes the group's button colour; only red stands out.
        led->setColorOff(group->palette().color(QPalette::Button));
        led->setBorderStyle(TAMAdvLed::bsLowered);
        *leds[i] = led;
        lamps->addWidget(led, i, 0);
        lamps->addWidget(makeLabel(group, QStringLiteral("Output %1").arg(i + 1)), i, 1);
    }
    // Only the label column takes spare width, so the lamps keep their size.
    lamps->setColumnStretch(1, 1);
    return group;
}

} // namespace

void TMainFormUi::buildViewer(QWidget *parent)
{
    // Both views use the fixed-pitch system font, so sentence fields line up; the Sentences view
    // measures its column widths in this font when its statistics are set.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);

    ViewerTabs = new QTabWidget(parent);
    ViewerTabs->setObjectName(QStringLiteral("ViewerTabs"));
    ViewerTabs->setDocumentMode(true);
    NmeaViewer = new TNmeaViewer(ViewerTabs);
    NmeaViewer->setObjectName(QStringLiteral("NmeaViewer"));
    NmeaViewer->setFont(fixed);
    NmeaViewer->setMinimumHeight(120);
    SentencesView = new TSentencesView(ViewerTabs);
    SentencesView->setObjectName(QStringLiteral("SentencesView"));
    SentencesView->setFont(fixed);
    ViewerTabs->addTab(NmeaViewer, QStringLiteral("Lines"));
    ViewerTabs->addTab(SentencesView, QStringLiteral("Sentences"));

    // Checkable, so its checked state itself says whether the view is paused.
    btnPause = makeButton(parent, "btnPause", QStringLiteral("Pause"));
    btnPause->setCheckable(true);
    btnPause->setToolTip(
        QStringLiteral("Freeze the lines in view while reception and logging go on (Space)"));
    // Starts without text.
    lblPaused = makeLabel(parent, QString(), "lblPaused");
    edtFind = makeEdit(parent, "edtFind");
    edtFind->setPlaceholderText(QStringLiteral("Find"));
    edtFind->setClearButtonEnabled(true);
    edtFind->setToolTip(QStringLiteral("Shows only the lines that contain this text"));
    chbFindRegex = makeCheck(parent, "chbFindRegex", QStringLiteral("Regex"));
    chbFindRegex->setToolTip(QStringLiteral("Find by regular expression, such as ^!AIVDM"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(btnPause);
    // The paused label and the find field share the bar's spare width equally; the button and the
    // Regex box keep their size.
    bar->addWidget(lblPaused, 1);
    bar->addWidget(edtFind, 1);
    bar->addWidget(chbFindRegex);

    gbViewOptions = makeGroup(parent, "gbViewOptions", QStringLiteral("View Options"));
    cbViewFilter = makeCombo(gbViewOptions, "cbViewFilter", ViewFilterItems());
    // Starts on the first of the filter items.
    cbViewFilter->setCurrentIndex(0);
    chbNoScroll = makeCheck(gbViewOptions, "chbNoScroll", QStringLiteral("No Scroll"));
    chbTAGShow = makeCheck(gbViewOptions, "chbTAGShow", QStringLiteral("TAG Blocks"));
    chbTimeShow = makeCheck(gbViewOptions, "chbTimeShow", QStringLiteral("Time"));
    chbTimeShow->setToolTip(QStringLiteral("Show when each line was received or sent"));
    chbSourceShow = makeCheck(gbViewOptions, "chbSourceShow", QStringLiteral("Source"));
    chbSourceShow->setToolTip(
        QStringLiteral("Show the input or NMEA 2000 device that the TAG block names"));
    chbSentShow = makeCheck(gbViewOptions, "chbSentShow", QStringLiteral("Sent"));
    chbSentShow->setToolTip(QStringLiteral("Show the sentences sent to the multiplexer as well"));
    chbLongHistory = makeCheck(gbViewOptions, "chbLongHistory", QStringLiteral("10,000 lines"));
    chbLongHistory->setToolTip(QStringLiteral("Keep the last 10,000 lines instead of 101"));
    btnClear = makeButton(gbViewOptions, "btnClear", QStringLiteral("Clear"));
    // The filter combo spans both columns on top, the check boxes sit two to a row, and Clear
    // spans the bottom row.
    auto *options = new QGridLayout(gbViewOptions);
    options->addWidget(cbViewFilter, 0, 0, 1, 2);
    options->addWidget(chbNoScroll, 1, 0);
    options->addWidget(chbTAGShow, 1, 1);
    options->addWidget(chbTimeShow, 2, 0);
    options->addWidget(chbSourceShow, 2, 1);
    options->addWidget(chbSentShow, 3, 0);
    options->addWidget(chbLongHistory, 3, 1);
    options->addWidget(btnClear, 4, 0, 1, 2);

    // buildLamps returns the group it was given, so gbOverflow and the lamps are set in one step.
    gbOverflow = buildLamps(makeGroup(parent, "gbOverflow", QStringLiteral("Overflow")),
                            &ldOverflow1, &ldOverflow2);

    auto *viewer = new QVBoxLayout;
    viewer->addLayout(bar);
    viewer->addWidget(ViewerTabs, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(gbViewOptions);
    side->addWidget(gbOverflow);
    // The stretch keeps both groups at the top of the side column.
    side->addStretch();
    // Without margins the panel fills its parent. The viewer column takes all the spare width, and
    // the side column keeps its natural width.
    auto *layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(viewer, 1);
    layout->addLayout(side);
}
