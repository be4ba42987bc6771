/*
 * Builds the table pages (routing, Modbus, AIS MOB, NMEA 2000) as widgets with named controls held
 * in public members; none of the controls is connected here. Each grid page puts its grid on the
 * left with a stretch of 1 and a column of buttons on the right ending in a stretch, so the
 * buttons sit at the top. makeGridStandIn gives a disabled frame with a message in place of a
 * grid.
 */
#include "mainwindow/tablepages.h"
#include "mainwindow/controls.h"
#include "nmea/pklv.h"
#include "tables/tablegrids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *makeGridStandIn(QWidget *parent, const char *name, const QString &what)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    // Base role with auto-fill gives the frame a field-like background rather than the window
    // colour.
    frame->setBackgroundRole(QPalette::Base);
    frame->setAutoFillBackground(true);
    frame->setMinimumSize(200, 120);
    auto *label = new QLabel(what + QStringLiteral(" is not available in this version."), frame);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(label);
    // Disabling the frame also greys the label, its child.
    frame->setEnabled(false);
    return frame;
}

namespace {

// Grid on the left, buttons stacked on the right.
QVBoxLayout *gridWithButtons(QWidget *page, QWidget *grid)
{
    auto *buttons = new QVBoxLayout;
    auto *layout = new QHBoxLayout(page);
    // Stretch 1 gives the grid all spare width; the button column keeps its natural width.
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    return buttons;
}

} // namespace

TRoutingPage::TRoutingPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabRouting"));
    grid = new TRouteGrid(this);
    btnRouteCapture = makeButton(this, "btnRouteCapture", QStringLiteral("Capture"));
    btnRouteAdd = makeButton(this, "btnRouteAdd", QStringLiteral("Add"));
    btnRouteDel = makeButton(this, "btnRouteDel", QStringLiteral("Delete"));
    btnRouteClear = makeButton(this, "btnRouteClear", QStringLiteral("Clear"));
    btnRouteStore = makeButton(this, "btnRouteStore", QStringLiteral("Store"));
    cbModeFilter = makeCombo(this, "cbModeFilter", {QStringLiteral("Default"), QStringLiteral("Block")});
    QVBoxLayout *buttons = gridWithButtons(this, grid);
    for (QPushButton *b : {btnRouteCapture, btnRouteAdd, btnRouteDel, btnRouteClear, btnRouteStore})
        buttons->addWidget(b);
    // A 12-pixel gap separates the action buttons from the No Match setting.
    buttons->addSpacing(12);
    buttons->addWidget(makeLabel(this, QStringLiteral("No Match:")));
    buttons->addWidget(cbModeFilter);
    // The trailing stretch keeps the column packed at the top.
    buttons->addStretch();
}

TModbusPage::TModbusPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabModbus"));
    grid = new TModbusGrid(this);
    btnModbusAdd = makeButton(this, "btnModbusAdd", QStringLiteral("Add"));
    btnModbusDel = makeButton(this, "btnModbusDel", QStringLiteral("Delete"));
    btnModbusClear = makeButton(this, "btnModbusClear", QStringLiteral("Clear"));
    btnModbusStore = makeButton(this, "btnModbusStore", QStringLiteral("Store"));
    chbOptModbusError = makeOptionCheck(this, "chbOptModbusError");
    QVBoxLayout *buttons = gridWithButtons(this, grid);
    for (QPushButton *b : {btnModbusAdd, btnModbusDel, btnModbusClear, btnModbusStore})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(chbOptModbusError);
    buttons->addStretch();
}

TMobPage::TMobPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabAISMob"));
    grid = new TMobGrid(this);
    btnMobAdd = makeButton(this, "btnMobAdd", QStringLiteral("Add"));
    btnMobDel = makeButton(this, "btnMobDel", QStringLiteral("Delete"));
    btnMobClear = makeButton(this, "btnMobClear", QStringLiteral("Clear"));
    btnMobStore = makeButton(this, "btnMobStore", QStringLiteral("Store"));
    QVBoxLayout *buttons = gridWithButtons(this, grid);
    for (QPushButton *b : {btnMobAdd, btnMobDel, btnMobClear, btnMobStore})
        buttons->addWidget(b);
    buttons->addStretch();
}

TN2KPage::TN2KPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabNMEA2000"));

    gbN2KOptions = makeGroup(this, "gbN2KOptions", QStringLiteral("Generate $PKLVPGN"));
    chbConvUnknownPGNs = makeOptionCheck(gbN2KOptions, "chbConvUnknownPGNs");
    chbConvAllPGNs = makeOptionCheck(gbN2KOptions, "chbConvAllPGNs");
    auto *options = new QVBoxLayout(gbN2KOptions);
    options->addWidget(chbConvUnknownPGNs);
    options->addWidget(chbConvAllPGNs);
    options->addStretch();

    gbN2kDeviceSettings = makeGroup(this, "gbN2kDeviceSettings", QStringLiteral("Device Settings"));
    QWidget *g = gbN2kDeviceSettings;
    // Row 0 holds column headings; column 0 takes the row captions, 1 the device function, 2 the
    // source address, 3 the instance.
    auto *grid = new QGridLayout(g);
    grid->addWidget(makeLabel(g, QStringLiteral("Device Function")), 0, 1);
    grid->addWidget(makeLabel(g, QStringLiteral("Address")), 0, 2);
    grid->addWidget(makeLabel(g, QStringLiteral("Instance")), 0, 3);
    // The rows follow the order of TN2KTexts: host, inputs 1 to 4, conversions, so edtSA[i] and
    // edtDI[i] line up with the i-th text the Store functions take.
    const char *const rows[DeviceRows] = {"Host", "In1", "In2", "In3", "In4", "Conv"};
    const QString captions[DeviceRows] = {QStringLiteral("Host:"),    QStringLiteral("Input 1:"),
                                          QStringLiteral("Input 2:"), QStringLiteral("Input 3:"),
                                          QStringLiteral("Input 4:"), QStringLiteral("Conversions:")};
    for (int i = 0; i < DeviceRows; ++i) {
        const QByteArray row(rows[i]);
        // Object names join prefix and row: "cbDevFunc" and "In1" give "cbDevFuncIn1".
        cbDevFunc[i] = makeCombo(g, "cbDevFunc" + row, DeviceFunctionItems());
        edtSA[i] = makeEdit(g, "edtSA" + row, 3);
        edtDI[i] = makeEdit(g, "edtDI" + row, 3);
        // Width of five zeros plus 12 pixels, measured in the field's own font, so the fields stay
        // narrow at any font size.
        const int narrow = edtSA[i]->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12;
        edtSA[i]->setMaximumWidth(narrow);
        edtDI[i]->setMaximumWidth(narrow);
        grid->addWidget(makeLabel(g, captions[i]), i + 1, 0);
        grid->addWidget(cbDevFunc[i], i + 1, 1);
        grid->addWidget(edtSA[i], i + 1, 2);
        grid->addWidget(edtDI[i], i + 1, 3);
    }
    // The stretch on the empty row below the last device row and on column 4 keeps the grid packed
    // at the top left.
    grid->setRowStretch(DeviceRows + 1, 1);
    grid->setColumnStretch(4, 1);

    btnShowN2KDevices = makeButton(this, "btnShowN2KDevices", QStringLiteral("Device List"));

    auto *left = new QVBoxLayout;
    left->addWidget(gbN2KOptions);
    // AlignLeft keeps the button at its own width instead of spanning the column.
    left->addWidget(btnShowN2KDevices, 0, Qt::AlignLeft);
    left->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    // The device settings group takes the spare width; the left column stays at its natural width.
    layout->addWidget(gbN2kDeviceSettings, 1);
}
