// The window as built: every named control with its caption, the start
// state, the disabled entry points of later versions, and the command line.

#include "mainwindow/formfixture.h"
#include "mainwindow/startoptions.h"
#include "mainwindow/startup.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include "mainwindow/viewerlist.h"
#include <QStatusBar>
#include <QTabWidget>

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The temporary settings are set up before the form is built, so the shared window reads and
    // writes its settings inside m_dir; the whole test case stops if the directory could not be
    // made.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporarySettings(m_dir);
        m_built.create();
    }
    // Runs before every test function and empties the stored settings, so values written by one
    // test (a connection choice, for example) cannot change the start state another test sees.
    void init() { storedSettings().clear(); }
    void namedControls_data();
    void namedControls();
    void startState();
    void tablePageControlsFollowEnabled();
    void disablingClearsControls();
    void commandLine_data();
    void commandLine();
    void startOptionsChooseConnection();

private:
    // Declared before m_built, so the fixture is destroyed first and the directory holding its
    // settings outlives it.
    QTemporaryDir m_dir;
    TFormFixture m_built; // one window for the inventory of controls
};

// Each row pairs an object name with its expected caption; an empty caption means the test only
// checks that an object of that name exists.
void TestMainWindow::namedControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // The name doubles as the row tag; the default empty caption makes the row an existence check
    // only.
    auto row = [](const char *name, const char *caption = "") { QTest::newRow(name) << name << caption; };
    // Viewer and connection.
    row("NmeaViewer");
    row("cbViewFilter");
    row("chbNoScroll", "No Scroll");
    row("chbTAGShow", "TAG Blocks");
    row("btnClear", "Clear");
    row("chbTimeShow", "Time");
    row("chbSourceShow", "Source");
    row("chbSentShow", "Sent");
    row("chbLongHistory", "10,000 lines");
    row("SentencesView");
    row("btnPause", "Pause");
    row("edtFind");
    row("chbFindRegex", "Regex");
    row("ldOverflow1");
    row("ldOverflow2");
    row("gbHost", "Trevalo Connection");
    row("cbPort");
    row("lbHost", "Host:");
    row("edtMuxIP");
    row("lbPort", "Port:");
    row("edtMuxPort");
    row("btnConnect", "Connect");
    row("btnReadConfig", "Read Configuration");
    row("gbSendNmea", "Send NMEA");
    row("cbSentence");
    row("btnSend", "Send");
    row("btnClrHistory", "Clear");
    // Inputs and outputs.
    row("gbNMEAIn", "Input Settings");
    // Four inputs times six patterns give 24 names, e.g. i = 3 turns "cbBaudIn%1" into "cbBaudIn3"
    // and i = 1 turns "chbRouteIn%1Out2" into "chbRouteIn1Out2"; these are built at run time, so
    // they go straight to QTest::newRow with an empty caption.
    for (int i = 1; i <= 4; ++i) {
        for (const char *pattern : {"cbBaudIn%1", "edtTalkID%1", "cbModeIn%1", "cbPrioIn%1", "chbRouteIn%1Out1",
                                    "chbRouteIn%1Out2"}) {
            const QString name = QString::fromLatin1(pattern).arg(i);
            QTest::newRow(qPrintable(name)) << name << QString();
        }
    }
    for (const char *name : {"edtTalkIDConv", "chbRouteConvOut1", "chbRouteConvOut2", "cbPrioN2K",
                             "chbRouteN2KOut1", "chbRouteN2KOut2", "cbBaudOut1", "cbBaudOut2", "cbModeOut1",
                             "cbModeOut2", "cbPrioTimeout"})
        row(name);
    row("lblN2KInput", "NMEA 2000:");
    row("lblAISMobEnabled", "AIS MOB Alarm mute input");
    row("gbNMEAOut", "Output Settings");
    row("chbNmeaV15", "Output NMEA V1.5");
    row("chbNoDiv", "Ignore Divisor");
    row("lblModbus", "Modbus");
    row("gbPriority", "Priority Control");
    row("chbPrioGPSStatus", "Check GPS status");
    // Options, conversions.
    row("gbGenOptions", "General Options");
    row("chbOptRawST", "Raw SeaTalk (PKLVST)");
    row("chbOptNoPinning", "Suppress GPS pinning");
    row("chbOptTAGBlocks", "TAG Blocks");
    row("chbOptModbus", "Modbus");
    row("chbOptAISMobAlarm", "AIS MOB Alarm");
    row("chbOptStDepthM", "SeaTalk depth in meters");
    row("chbOptAIStoGNSS", "AIS Own Position to GPS data");
    row("chbIntVariation", "Use internal variation table");
    row("edtUniqueID");
    row("gbNmeaGen", "NMEA 0183 Generation from NMEA 2000 and SeaTalk");
    row("chbTxRMC", "RMC");
    row("chbTxZDA", "ZDA/PGN 126992");
    row("chbSpeed10Hz", "VBW/VHW (Speed) at 10 Hz");
    row("cbDepth");
    row("cbAttitude");
    row("cbTrueHeading");
    row("gbConversions", "NMEA 0183 Conversions");
    row("chbCnvHDGConv", "Heading Magnetic <--> True (HDG <--> HDT)");
    row("chbCnvHDTtoTHS", "HDT <-> THS");
    row("cbTrueWind");
    // Tables and NMEA 2000.
    row("btnRouteCapture", "Capture");
    row("btnRouteAdd", "Add");
    row("btnRouteDel", "Delete");
    row("btnRouteClear", "Clear");
    row("btnRouteStore", "Store");
    row("cbModeFilter");
    row("btnModbusAdd", "Add");
    row("btnModbusDel", "Delete");
    row("btnModbusClear", "Clear");
    row("btnModbusStore", "Store");
    row("chbOptModbusError", "Enable Diagnostics");
    row("btnMobAdd", "Add");
    row("btnMobDel", "Delete");
    row("btnMobClear", "Clear");
    row("btnMobStore", "Store");
    row("gbN2KOptions", "Generate $PKLVPGN");
    row("chbConvUnknownPGNs", "From unknown PGN's");
    row("chbConvAllPGNs", "From all PGN's");
    row("gbN2kDeviceSettings", "Device Settings");
    // Six owners times three prefixes give 18 names with the prefix first, e.g. "cbDevFuncHost",
    // "edtSAIn2" and "edtDIConv".
    for (const char *r : {"Host", "In1", "In2", "In3", "In4", "Conv"}) {
        for (const char *prefix : {"cbDevFunc", "edtSA", "edtDI"}) {
            const QString name = QLatin1String(prefix) + QLatin1String(r);
            QTest::newRow(qPrintable(name)) << name << QString();
        }
    }
    row("btnShowN2KDevices", "Device List");
    row("StatusBar");
    // Menus.
    row("miStartLog", "Log &NMEA...");
    row("miTimedLog", "Log &Diagnostic Info...");
    row("miStopLog", "S&top Log");
    row("miLoad", "&Load Configuration...");
    row("miSave", "&Save Configuration");
    row("miSaveAs", "Save Configuration &As...");
    row("miUpdateFirmware", "&Update Trevalo Firmware...");
    row("miExit");
    row("miShowNavDB", "Show &Navigation Database");
    row("miStats", "&Show Statistics");
    row("miTrevalo3E", "Trevalo-3&E");
    row("miNetworkSetup", "&Network Setup...");
    row("miSearch3E", "&Search...");
    row("miAssignIP", "&Assign IP...");
    row("miTrevalo3Wi", "Trevalo-3&Wi");
    row("miWiFiSetup", "&Setup WiFi Parameters...");
    row("miWiFiInit", "&Initialize WiFi Interface...");
    row("miResetFactorySettings", "&Restore Factory Settings...");
    row("miAutomaticUpdate", "Automatic &Update");
    row("miAbout", "&About...");
}

// Looks the name up among all descendants of the form and reports the missing name on failure;
// caption rows then read the text the way the object's type shows it.
void TestMainWindow::namedControls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    TFormFixture &f = m_built;
    QObject *found = f.form->findChild<QObject *>(name);
    QVERIFY2(found, qPrintable(name));
    if (caption.isEmpty())
        return;
    QString text;
    // An action with the name is searched for separately and wins, so its text is used even when
    // the first lookup returned another object of the same name. A type that none of these
    // branches covers leaves text empty, so giving such a control a caption makes the comparison
    // fail.
    if (auto *action = f.form->findChild<QAction *>(name))
        text = action->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(found))
        text = button->text();
    else if (auto *group = qobject_cast<QGroupBox *>(found))
        text = group->title();
    else if (auto *label = qobject_cast<QLabel *>(found))
        text = label->text();
    QCOMPARE(text, caption);
}

// Builds its own window rather than using m_built, so nothing another test did to the shared one
// can change the start values checked here.
void TestMainWindow::startState()
{
    TFormFixture f;
    f.create();
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Trevalo-3 Configuration Tool V1.0.0"));
    const TMainFormUi &u = f.ui();
    // Three built-in connection choices, the first being UDP to all.
    QCOMPARE(u.cbPort->count(), 3);
    QCOMPARE(u.cbPort->itemText(0), QStringLiteral("UDP All"));
    QStringList panels;
    // The status panels are read in their stored order, and the test expects exactly five of them.
    for (QLabel *panel : u.StatusPanels)
        panels << panel->text();
    QCOMPARE(panels, (QStringList{"Device: ", "Version: ", "Serial: ", "Config file:", "Log: ---"}));
    QStringList pages;
    // Only visible tabs are listed, so pages hidden at start do not count toward the four
    // expected.
    for (int i = 0; i < u.PageControl->count(); ++i) {
        if (u.PageControl->isTabVisible(i))
            pages << u.PageControl->tabText(i);
    }
    QCOMPARE(pages, (QStringList{"NMEA Inputs/Outputs", "Options", "Conversions", "Routing"}));
    QCOMPARE(u.PageControl->currentIndex(), 0);
    QVERIFY(u.miStartLog->isEnabled());
    QVERIFY(!u.miStopLog->isEnabled());
    QVERIFY(!u.miStats->isEnabled());
    QVERIFY(!u.miShowNavDB->isVisible());
    // miTrevalo3Wi is a submenu, so its visibility lives on its menuAction().
    QVERIFY(!u.miTrevalo3Wi->menuAction()->isVisible());
    QVERIFY(!u.btnReadConfig->isEnabled());
    QVERIFY(!u.btnSend->isEnabled());
    QVERIFY(!u.cbViewFilter->isEnabled());
    QVERIFY(!f.form->ControlsEnabled());
    // The dynamic property "bit" is read back as an integer; these two boxes must carry 7 and 31.
    QCOMPARE(f.form->findChild<QCheckBox *>(QStringLiteral("chbOptModbus"))->property("bit").toInt(), 7);
    QCOMPARE(f.form->findChild<QCheckBox *>(QStringLiteral("chbConvAllPGNs"))->property("bit").toInt(), 31);
    QCOMPARE(f.form->routeFeatures().toInt(), 12u);
    QCOMPARE(u.NmeaViewer->font().pixelSize(), 13);
    // The viewer accepts no edits from any trigger.
    QCOMPARE(u.NmeaViewer->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// After SetControlsEnabled(true), the controls on the table pages must be enabled as well, not
// only those on the first page such as cbBaudIn1.
void TestMainWindow::tablePageControlsFollowEnabled()
{
    TFormFixture f;
    f.create();
    f.form->SetControlsEnabled(true);
    // The pages' own controls follow SetControlsEnabled.
    for (const char *name : {"cbModeFilter", "btnRouteCapture", "btnRouteStore", "btnModbusAdd", "btnMobStore",
                             "RouteGrid"})
        QVERIFY2(f.form->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(f.form->findChild<QWidget *>(QStringLiteral("cbBaudIn1"))->isEnabled());
}

// Puts non-default values in a check box, a combo box, a line edit and a palette, then disables
// the controls and expects each of them reset.
void TestMainWindow::disablingClearsControls()
{
    TFormFixture f;
    f.create();
    f.form->SetControlsEnabled(true);
    auto *check = f.form->findChild<QCheckBox *>(QStringLiteral("chbOptTAGBlocks"));
    auto *combo = f.form->findChild<QComboBox *>(QStringLiteral("cbBaudIn2"));
    auto *edit = f.form->findChild<QLineEdit *>(QStringLiteral("edtSAIn3"));
    auto *talker = f.form->findChild<QLineEdit *>(QStringLiteral("edtTalkID1"));
    check->setChecked(true);
    combo->setCurrentIndex(2);
    edit->setText(QStringLiteral("12"));
    QPalette red = talker->palette();
    red.setColor(QPalette::Base, Qt::red);
    talker->setPalette(red);
    // Disabling is the step under test: it must uncheck, clear the selection to index -1, empty
    // the text and drop the red background.
    f.form->SetControlsEnabled(false);
    QVERIFY(!check->isEnabled() && !check->isChecked());
    QVERIFY(!combo->isEnabled());
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(edit->text(), QString());
    QVERIFY(talker->palette().color(QPalette::Base) != QColor(Qt::red));
    // Resetting the controls must not leave the session marked as updating.
    QVERIFY(!f.session().Updating());
}

// An empty error means parsing must succeed and an empty choice means none was given. In "connect
// needs a choice" the connect column is never checked, because the test returns as soon as it has
// seen the error.
void TestMainWindow::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("connect");
    QTest::newRow("nothing") << QStringList{"tvlconfig3"} << "" << "" << false;
    QTest::newRow("tcp, connect")
        << QStringList{"tvlconfig3", "--choice", "TCP", "--host", "127.0.0.1", "--port", "10110", "--connect"}
        << "" << "TCP" << true;
    QTest::newRow("connect needs a choice") << QStringList{"tvlconfig3", "--connect"}
                                            << "--connect needs a connection (--choice)" << "" << true;
    QTest::newRow("stray argument") << QStringList{"tvlconfig3", "TCP"} << "Unexpected argument: TCP" << ""
                                    << false;
}

void TestMainWindow::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, choice);
    QFETCH(bool, connect);
    TStartOptions options;
    const std::optional<QString> result = ParseStartOptions(arguments, options);
    // ParseStartOptions gives no value on success and an error text otherwise; value_or turns
    // success into an empty string, so a single comparison covers both kinds of row.
    QCOMPARE(result.value_or(QString()), error);
    // After a parse error the options are left unchecked.
    if (!error.isEmpty())
        return;
    QCOMPARE(options.choice.value_or(QString()), choice);
    QCOMPARE(options.connect, connect);
}

// The short options work as the long ones: -c as --choice, -H as --host and -p as --port. A
// --serial port is appended to the start serial ports, so last() is the port just given.
void TestMainWindow::startOptionsChooseConnection()
{
    TStartOptions options;
    QVERIFY(!ParseStartOptions({"tvlconfig3", "--serial", "/dev/pts/77", "-c", "/dev/pts/77"}, options));
    QCOMPARE(StartSerialPorts(options).last().portName, QStringLiteral("/dev/pts/77"));
    TFormFixture f;
    // The fixture gets one extra serial port besides the three built-in choices, so choosing it
    // selects index 3, the fourth entry.
    f.create({{QString(), QStringLiteral("/dev/pts/77")}});
    QVERIFY(!ApplyStartOptions(*f.form, options));
    QCOMPARE(f.ui().cbPort->currentIndex(), 3);

    TStartOptions tcp;
    // The lower-case "tcp" has to select the entry shown as "TCP".
    QVERIFY(!ParseStartOptions({"tvlconfig3", "-c", "tcp", "-H", "127.0.0.1", "-p", "4000"}, tcp));
    QVERIFY(!ApplyStartOptions(*f.form, tcp));
    QCOMPARE(f.ui().cbPort->currentText(), QStringLiteral("TCP"));
    QCOMPARE(f.ui().edtMuxIP->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(f.ui().edtMuxPort->text(), QStringLiteral("4000"));
    // Applying the options must leave Connect enabled, which the test takes to mean host and port
    // are filled in.
    QVERIFY(f.ui().btnConnect->isEnabled());

    TStartOptions unknown;
    // Parsing accepts any choice text; only ApplyStartOptions finds no matching entry and returns
    // the message.
    QVERIFY(!ParseStartOptions({"tvlconfig3", "-c", "COM9"}, unknown));
    QCOMPARE(ApplyStartOptions(*f.form, unknown).value_or(QString()), QStringLiteral("No connection choice \"COM9\""));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
