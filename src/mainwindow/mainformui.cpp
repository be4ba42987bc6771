/*
 * Builds the main window's widget tree once, in the constructor, and keeps a pointer to each
 * control in TMainFormUi's public fields so the form's logic can reach it. A vertical splitter
 * holds the viewer on top and, below it, the connection panel beside a scroll area that wraps the
 * tab widget of configuration pages. The menus and the status bar are then added to the
 * QMainWindow. Every widget and action is parented into the window's tree, so Qt deletes them with
 * the window. Object names are set throughout so that other code can find controls with findChild.
 * naturalSize reads PageControl and PageScroll, so it needs a constructed object.
 */
#include "mainwindow/mainformui.h"
#include "mainwindow/controls.h"
#include "mainwindow/inputspage.h"
#include "mainwindow/optionspage.h"
#include "mainwindow/tablepages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The menu owns the returned action. The object name lets code look the action up by name instead
// of holding the pointer.
QAction *makeAction(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// The same name goes on both the submenu and the action that opens it, so a findChild by that name
// returns whichever of the two types is asked for.
QMenu *makeSubMenu(QMenu *menu, const char *name, const QString &caption)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QLatin1String(name));
    sub->menuAction()->setObjectName(QLatin1String(name));
    return sub;
}

} // namespace

// PageScroll must exist before buildPages, because it is PageControl's parent. setWidget can only
// run after buildPages has created PageControl.
TMainFormUi::TMainFormUi(QMainWindow *window)
{
    auto *central = new QWidget(window);
    central->setObjectName(QStringLiteral("Central"));
    auto *splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("Splitter"));
    // Neither pane can be dragged down to zero height.
    splitter->setChildrenCollapsible(false);

    auto *top = new QWidget(splitter);
    buildViewer(top);
    auto *bottom = new QWidget(splitter);
    QWidget *left = buildLeft(bottom);
    // On a small screen (1024 x 768) the pages scroll rather than push the
    // window's edge off the screen.
    PageScroll = new QScrollArea(bottom);
    PageScroll->setObjectName(QStringLiteral("PageScroll"));
    // With a resizable widget, the pages fill the area whenever there is room. Scroll bars appear
    // only when the area is smaller than the pages' minimum size.
    PageScroll->setWidgetResizable(true);
    PageScroll->setFrameShape(QFrame::NoFrame);
    buildPages(PageScroll);
    PageScroll->setWidget(PageControl);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(left);
    // Stretch 1 on the scroll area alone: extra width goes to the pages, and the left panel keeps
    // its preferred width.
    bottomLayout->addWidget(PageScroll, 1);

    splitter->addWidget(top);
    splitter->addWidget(bottom);
    // Factors 1 and 0: a change in the window's height goes to the viewer, and the bottom pane
    // keeps its height.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(splitter);
    window->setCentralWidget(central);

    buildMenus(window);
    buildStatusBar(window);
}

// The scroll area's minimum hint is smaller than the pages' own, because it can scroll. The
// difference is the width the window lacks to show them whole. Example: pages 900 wide and area
// 120 wide add 780 to the window's least width. std::max keeps a negative difference from
// shrinking the result below the least size. The height stays at the window's minimum.
QSize TMainFormUi::naturalSize(const QMainWindow *window) const
{
    // The window's least size with the pages at their full width.
    const int pages = PageControl->minimumSizeHint().width() - PageScroll->minimumSizeHint().width();
    const QSize least = window->minimumSizeHint();
    return {least.width() + std::max(0, pages), least.height()};
}

QWidget *TMainFormUi::buildLeft(QWidget *parent)
{
    auto *left = new QWidget(parent);
    left->setObjectName(QStringLiteral("ConnectionPanel"));

    gbHost = makeGroup(left, "gbHost", QStringLiteral("Trevalo Connection"));
    cbPort = makeCombo(gbHost, "cbPort");
    lbHost = makeLabel(gbHost, QStringLiteral("Host:"), "lbHost");
    edtMuxIP = makeEdit(gbHost, "edtMuxIP");
    lbPort = makeLabel(gbHost, QStringLiteral("Port:"), "lbPort");
    edtMuxPort = makeEdit(gbHost, "edtMuxPort");
    edtMuxPort->setText(QStringLiteral("10110"));
    btnConnect = makeButton(gbHost, "btnConnect", QStringLiteral("Connect"));
    chbReconnect = makeCheck(gbHost, "chbReconnect", QStringLiteral("Reconnect automatically"));
    auto *host = new QGridLayout(gbHost);
    // Row 0 holds the port combo across both columns. Rows 1 and 2 hold label and field pairs, and
    // rows 3 and 4 hold the button and the check box across both columns. Column 1 stretches so
    // the fields take the extra width.
    host->addWidget(cbPort, 0, 0, 1, 2);
    host->addWidget(lbHost, 1, 0);
    host->addWidget(edtMuxIP, 1, 1);
    host->addWidget(lbPort, 2, 0);
    host->addWidget(edtMuxPort, 2, 1);
    host->addWidget(btnConnect, 3, 0, 1, 2);
    host->addWidget(chbReconnect, 4, 0, 1, 2);
    host->setColumnStretch(1, 1);

    btnReadConfig = makeButton(left, "btnReadConfig", QStringLiteral("Read Configuration"));

    gbSendNmea = makeGroup(left, "gbSendNmea", QStringLiteral("Send NMEA"));
    cbSentence = makeCombo(gbSendNmea, "cbSentence");
    // An editable combo lets a sentence be typed. NoInsert keeps Enter from adding the typed text
    // to the list by itself.
    cbSentence->setEditable(true);
    cbSentence->setInsertPolicy(QComboBox::NoInsert);
    // The width follows the 16-character minimum rather than the longest item, so long entries do
    // not widen the left panel.
    cbSentence->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbSentence->setMinimumContentsLength(16);
    btnSend = makeButton(gbSendNmea, "btnSend", QStringLiteral("Send"));
    btnClrHistory = makeButton(gbSendNmea, "btnClrHistory", QStringLiteral("Clear"));
    auto *send = new QGridLayout(gbSendNmea);
    send->addWidget(cbSentence, 0, 0, 1, 2);
    send->addWidget(btnSend, 1, 0);
    send->addWidget(btnClrHistory, 1, 1);

    auto *layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbHost);
    layout->addWidget(btnReadConfig);
    layout->addWidget(gbSendNmea);
    // The stretch pushes the groups to the top when the panel is taller than they are.
    layout->addStretch();
    return left;
}

void TMainFormUi::buildPages(QWidget *parent)
{
    PageControl = new QTabWidget(parent);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tabInputs = new TInputsPage(PageControl);
    tabOptions = new TOptionsPage(PageControl);
    tabConversions = new TConversionsPage(PageControl);
    tabRouting = new TRoutingPage(PageControl);
    tabModbus = new TModbusPage(PageControl);
    tabAISMob = new TMobPage(PageControl);
    tabNMEA2000 = new TN2KPage(PageControl);
    // Tabs appear in the order they are added here.
    PageControl->addTab(tabInputs, QStringLiteral("NMEA Inputs/Outputs"));
    PageControl->addTab(tabOptions, QStringLiteral("Options"));
    PageControl->addTab(tabConversions, QStringLiteral("Conversions"));
    PageControl->addTab(tabRouting, QStringLiteral("Routing"));
    PageControl->addTab(tabModbus, QStringLiteral("Modbus"));
    PageControl->addTab(tabAISMob, QStringLiteral("AIS MOB Alarm"));
    PageControl->addTab(tabNMEA2000, QStringLiteral("NMEA 2000"));
}

void TMainFormUi::buildMenus(QMainWindow *window)
{
    QMenuBar *bar = window->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("miFile"));
    miStartLog = makeAction(file, "miStartLog", QStringLiteral("Log &NMEA..."));
    miTimedLog = makeAction(file, "miTimedLog", QStringLiteral("Log &Diagnostic Info..."));
    miStopLog = makeAction(file, "miStopLog", QStringLiteral("S&top Log"));
    miStopLog->setEnabled(false);
    file->addSeparator();
    miLoad = makeAction(file, "miLoad", QStringLiteral("&Load Configuration..."));
    miSave = makeAction(file, "miSave", QStringLiteral("&Save Configuration"));
    miSaveAs = makeAction(file, "miSaveAs", QStringLiteral("Save Configuration &As..."));
    // Only this separator is stored and named; the others cannot be reached after this method
    // returns.
    miSep2 = file->addSeparator();
    miSep2->setObjectName(QStringLiteral("miSep2"));
    miUpdateFirmware = makeAction(file, "miUpdateFirmware", QStringLiteral("&Update Trevalo Firmware..."));
    file->addSeparator();
    miExit = makeAction(file, "miExit", QStringLiteral("E&xit"));

    QMenu *tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("miTools"));
    miShowNavDB = makeAction(tools, "miShowNavDB", QStringLiteral("Show &Navigation Database"));
    // The action is hidden but still exists; its triggered signal is connected in createWiFiTools.
    miShowNavDB->setVisible(false);
    miStats = makeAction(tools, "miStats", QStringLiteral("&Show Statistics"));
    miStats->setCheckable(true);
    miTrevalo3E = makeSubMenu(tools, "miTrevalo3E", QStringLiteral("Trevalo-3&E"));
    miNetworkSetup = makeAction(miTrevalo3E, "miNetworkSetup", QStringLiteral("&Network Setup..."));
    miSearch3E = makeAction(miTrevalo3E, "miSearch3E", QStringLiteral("&Search..."));
    miAssignIP = makeAction(miTrevalo3E, "miAssignIP", QStringLiteral("&Assign IP..."));
    miTrevalo3Wi = makeSubMenu(tools, "miTrevalo3Wi", QStringLiteral("Trevalo-3&Wi"));
    miWiFiSetup = makeAction(miTrevalo3Wi, "miWiFiSetup", QStringLiteral("&Setup WiFi Parameters..."));
    miWiFiInit = makeAction(miTrevalo3Wi, "miWiFiInit", QStringLiteral("&Initialize WiFi Interface..."));
    tools->addSeparator();
    miResetFactorySettings = makeAction(tools, "miResetFactorySettings", QStringLiteral("&Restore Factory Settings..."));
    miAutomaticUpdate = makeAction(tools, "miAutomaticUpdate", QStringLiteral("Automatic &Update"));
    tools->addSeparator();
    miAbout = makeAction(tools, "miAbout", QStringLiteral("&About..."));
}

void TMainFormUi::buildStatusBar(QMainWindow *window)
{
    QStatusBar *bar = window->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    // The three arrays are read together: entry i of each describes StatusPanels[i]. Their order
    // must match the header's device, version, serial, config file and log, and the loop bound 5
    // equals the size of StatusPanels.
    const char *const names[] = {"StatusDevice", "StatusVersion", "StatusSerial", "StatusConfigFile", "StatusLog"};
    const QString texts[] = {QStringLiteral("Device:"), QStringLiteral("Version:"), QStringLiteral("Serial:"),
                             QStringLiteral("Config file:"), QStringLiteral("Log: ---")};
    // The config file panel takes the largest share of spare width (3 of 7 parts). The log panel
    // takes none and keeps its minimum width.
    const int stretch[] = {2, 1, 1, 3, 0};
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = makeLabel(bar, texts[i], names[i]);
        bar->addPermanentWidget(StatusPanels[i], stretch[i]);
    }
    // Wide enough for a long log, so the panels do not jump while it grows.
    StatusPanels[4]->setMinimumWidth(StatusPanels[4]->fontMetrics().horizontalAdvance(
        QStringLiteral("Log: 0000000 lines")));
}
