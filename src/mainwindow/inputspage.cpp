/*
 * Builds the inputs/outputs page from three group boxes: inputs on the left, with outputs and
 * priority stacked on the right. Each control is stored in a public field of the page, so the
 * control logic can fill it and connect to it. Each numbered control gets an objectName made from
 * a pattern and its 1-based number. Combo box items come from item functions such as SpeedItems.
 * Two labels, lblAISMobEnabled and lblModbus, start hidden.
 */
#include "mainwindow/inputspage.h"
#include "mainwindow/controls.h"
#include "nmea/pklv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QByteArray indexed(const char *pattern, int n)
{
    // Replaces every '#' with n; for example, indexed("cbBaudIn#", 3) gives "cbBaudIn3".
    return QByteArray(pattern).replace('#', QByteArray::number(n));
}

} // namespace

TInputsPage::TInputsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabInputs"));
    // The builders must run before the layout below, which adds the group boxes they create.
    buildInputs();
    buildOutputs();
    buildPriority();

    auto *right = new QVBoxLayout;
    right->addWidget(gbNMEAOut);
    right->addWidget(gbPriority);
    right->addStretch();
    auto *layout = new QHBoxLayout(this);
    // With stretch 3 to 2, the inputs group gets three fifths of the spare width.
    layout->addWidget(gbNMEAIn, 3);
    layout->addLayout(right, 2);
}

void TInputsPage::buildInputs()
{
    gbNMEAIn = makeGroup(this, "gbNMEAIn", QStringLiteral("Input Settings"));
    QWidget *g = gbNMEAIn;
    auto *grid = new QGridLayout(g);
    // Rows of this grid: row 0 holds the headings, row 1 the Out 1 and Out 2 sub-headings, rows
    // 2–5 inputs 1–4, row 6 the conversions and row 7 NMEA 2000.
    enum { cLabel, cSpeed, cTalker, cMode, cPrio, cOut1, cOut2 };
    grid->addWidget(makeLabel(g, QStringLiteral("Speed")), 0, cSpeed);
    grid->addWidget(makeLabel(g, QStringLiteral("Talker ID")), 0, cTalker);
    grid->addWidget(makeLabel(g, QStringLiteral("Mode")), 0, cMode);
    grid->addWidget(makeLabel(g, QStringLiteral("Priority")), 0, cPrio);
    // The Default Route heading spans both route columns.
    grid->addWidget(makeLabel(g, QStringLiteral("Default Route")), 0, cOut1, 1, 2, Qt::AlignHCenter);
    grid->addWidget(makeLabel(g, QStringLiteral("Out 1")), 1, cOut1, Qt::AlignHCenter);
    lblOut2 = makeLabel(g, QStringLiteral("Out 2"), "lblOut2");
    grid->addWidget(lblOut2, 1, cOut2, Qt::AlignHCenter);

    for (int i = 0; i < 4; ++i) {
        // n is the 1-based input number used in names and captions. row skips the two heading
        // rows, so input 1 sits in row 2.
        const int n = i + 1, row = i + 2;
        grid->addWidget(makeLabel(g, QStringLiteral("Input %1").arg(n), indexed("lblInput#", n)), row, cLabel);
        cbBaudIn[i] = makeCombo(g, indexed("cbBaudIn#", n), SpeedItems());
        // A talker ID holds at most two characters.
        edtTalkID[i] = makeEdit(g, indexed("edtTalkID#", n), 2);
        cbModeIn[i] = makeCombo(g, indexed("cbModeIn#", n), InputModeItems(n, false));
        cbPrioIn[i] = makeCombo(g, indexed("cbPrioIn#", n), PriorityItems(false));
        chbRouteInOut1[i] = makeCheck(g, indexed("chbRouteIn#Out1", n));
        chbRouteInOut2[i] = makeCheck(g, indexed("chbRouteIn#Out2", n));
        // The width fits four "M" characters plus 12 pixels, which leaves room for two capitals in
        // any font.
        edtTalkID[i]->setMaximumWidth(edtTalkID[i]->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + 12);
        grid->addWidget(cbBaudIn[i], row, cSpeed);
        grid->addWidget(edtTalkID[i], row, cTalker);
        grid->addWidget(cbModeIn[i], row, cMode);
        grid->addWidget(cbPrioIn[i], row, cPrio);
        grid->addWidget(chbRouteInOut1[i], row, cOut1, Qt::AlignHCenter);
        grid->addWidget(chbRouteInOut2[i], row, cOut2, Qt::AlignHCenter);
    }
    // Input 4 becomes the alarm mute input when the AIS MOB alarm is on; this
    // label then stands in for its controls.
    lblAISMobEnabled = makeLabel(g, QStringLiteral("AIS MOB Alarm mute input"), "lblAISMobEnabled");
    lblAISMobEnabled->hide();
    // Placed in input 4's row (row 5), spanning the four columns from Speed to Priority.
    grid->addWidget(lblAISMobEnabled, 5, cSpeed, 1, 4);

    grid->addWidget(makeLabel(g, QStringLiteral("NMEA Conversions:"), "lblConvInput"), 6, cLabel);
    edtTalkIDConv = makeEdit(g, "edtTalkIDConv", 2);
    // Given the same width as the input talker fields.
    edtTalkIDConv->setMaximumWidth(edtTalkID[0]->maximumWidth());
    chbRouteConvOut1 = makeCheck(g, "chbRouteConvOut1");
    chbRouteConvOut2 = makeCheck(g, "chbRouteConvOut2");
    grid->addWidget(edtTalkIDConv, 6, cTalker);
    grid->addWidget(chbRouteConvOut1, 6, cOut1, Qt::AlignHCenter);
    grid->addWidget(chbRouteConvOut2, 6, cOut2, Qt::AlignHCenter);

    lblN2KInput = makeLabel(g, QStringLiteral("NMEA 2000:"), "lblN2KInput");
    cbPrioN2K = makeCombo(g, "cbPrioN2K", PriorityN2KItems());
    chbRouteN2KOut1 = makeCheck(g, "chbRouteN2KOut1");
    chbRouteN2KOut2 = makeCheck(g, "chbRouteN2KOut2");
    grid->addWidget(lblN2KInput, 7, cLabel);
    grid->addWidget(cbPrioN2K, 7, cPrio);
    grid->addWidget(chbRouteN2KOut1, 7, cOut1, Qt::AlignHCenter);
    grid->addWidget(chbRouteN2KOut2, 7, cOut2, Qt::AlignHCenter);

    // Only the mode column grows with the group. Row 8 absorbs spare height, so the filled rows
    // stay at the top.
    grid->setColumnStretch(cMode, 1);
    grid->setRowStretch(8, 1);
}

void TInputsPage::buildOutputs()
{
    gbNMEAOut = makeGroup(this, "gbNMEAOut", QStringLiteral("Output Settings"));
    QWidget *g = gbNMEAOut;
    auto *grid = new QGridLayout(g);
    grid->addWidget(makeLabel(g, QStringLiteral("Output 1")), 0, 1);
    grid->addWidget(makeLabel(g, QStringLiteral("Output 2")), 0, 2);
    grid->addWidget(makeLabel(g, QStringLiteral("Speed")), 1, 0);
    grid->addWidget(makeLabel(g, QStringLiteral("Host Data")), 2, 0);
    for (int i = 0; i < 2; ++i) {
        // i + 1 gives the names cbBaudOut1, cbBaudOut2, cbModeOut1 and cbModeOut2.
        cbBaudOut[i] = makeCombo(g, indexed("cbBaudOut#", i + 1), SpeedItems());
        cbModeOut[i] = makeCombo(g, indexed("cbModeOut#", i + 1), HostDataItems());
        grid->addWidget(cbBaudOut[i], 1, i + 1);
        grid->addWidget(cbModeOut[i], 2, i + 1);
    }
    // Output 2 serves the Modbus function when Modbus is on; this label then
    // stands in for its NMEA settings.
    lblModbus = makeLabel(g, QStringLiteral("Modbus"), "lblModbus");
    lblModbus->hide();
    // Sits in output 2's column, in row 3, which is otherwise empty.
    grid->addWidget(lblModbus, 3, 2);
    // Captions come from the bit tables through makeOptionCheck. Both boxes span all three
    // columns.
    chbNmeaV15 = makeOptionCheck(g, "chbNmeaV15");
    chbNoDiv = makeOptionCheck(g, "chbNoDiv");
    grid->addWidget(chbNmeaV15, 4, 0, 1, 3);
    grid->addWidget(chbNoDiv, 5, 0, 1, 3);
}

void TInputsPage::buildPriority()
{
    gbPriority = makeGroup(this, "gbPriority", QStringLiteral("Priority Control"));
    QWidget *g = gbPriority;
    auto *grid = new QGridLayout(g);
    cbPrioTimeout = makeCombo(g, "cbPrioTimeout", PrioTimeoutItems());
    chbPrioGPSStatus = makeOptionCheck(g, "chbPrioGPSStatus");
    grid->addWidget(makeLabel(g, QStringLiteral("Time out:")), 0, 0);
    grid->addWidget(cbPrioTimeout, 0, 1);
    grid->addWidget(chbPrioGPSStatus, 1, 0, 1, 2);
    // The empty column 2 takes the spare width, which keeps the label and the box at the left.
    grid->setColumnStretch(2, 1);
}
