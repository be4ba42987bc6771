#pragma once
// The main window's controls: traffic viewer on top, connection and send box
// at the left, configuration pages beside them, status bar below. Building
// only; TMainForm wires the behaviour.

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QScrollArea;
class QSize;
class QTabWidget;
class QWidget;
class TAMAdvLed;
class TConversionsPage;
class TInputsPage;
class TMobPage;
class TModbusPage;
class TN2KPage;
class TNmeaViewer;
class TSentencesView;
class TOptionsPage;
class TRoutingPage;

struct TMainFormUi {
    explicit TMainFormUi(QMainWindow *window);

    // Top: traffic viewer (lines and sentences), its options, overflow lamps.
    QTabWidget *ViewerTabs;
    TNmeaViewer *NmeaViewer;
    TSentencesView *SentencesView;
    QPushButton *btnPause;
    QLabel *lblPaused;
    QLineEdit *edtFind;
    QCheckBox *chbFindRegex;
    QGroupBox *gbViewOptions;
    QComboBox *cbViewFilter;
    QCheckBox *chbNoScroll;
    QCheckBox *chbTAGShow;
    QCheckBox *chbTimeShow;
    QCheckBox *chbSourceShow;
    QCheckBox *chbSentShow;
    QCheckBox *chbLongHistory;
    QPushButton *btnClear;
    QGroupBox *gbOverflow;
    TAMAdvLed *ldOverflow1;
    TAMAdvLed *ldOverflow2;

    // Left: connection, read, send box.
    QGroupBox *gbHost;
    QComboBox *cbPort;
    QLabel *lbHost;
    QLineEdit *edtMuxIP;
    QLabel *lbPort;
    QLineEdit *edtMuxPort;
    QCheckBox *chbReconnect;
    QPushButton *btnConnect;
    QPushButton *btnReadConfig;
    QGroupBox *gbSendNmea;
    QComboBox *cbSentence;
    QPushButton *btnSend;
    QPushButton *btnClrHistory;

    // Configuration pages.
    QScrollArea *PageScroll;
    QTabWidget *PageControl;
    TInputsPage *tabInputs;
    TOptionsPage *tabOptions;
    TConversionsPage *tabConversions;
    TRoutingPage *tabRouting;
    TModbusPage *tabModbus;
    TMobPage *tabAISMob;
    TN2KPage *tabNMEA2000;

    // Menus.
    QAction *miStartLog;
    QAction *miTimedLog;
    QAction *miStopLog;
    QAction *miLoad;
    QAction *miSave;
    QAction *miSaveAs;
    QAction *miSep2;
    QAction *miUpdateFirmware;
    QAction *miExit;
    QAction *miShowNavDB;
    QAction *miStats;
    QMenu *miTrevalo3E;
    QAction *miNetworkSetup;
    QAction *miSearch3E;
    QAction *miAssignIP;
    QMenu *miTrevalo3Wi;
    QAction *miWiFiSetup;
    QAction *miWiFiInit;
    QAction *miResetFactorySettings;
    QAction *miAutomaticUpdate;
    QAction *miAbout;

    // Status bar panels: device, version, serial, configuration file, log.
    QLabel *StatusPanels[5];

    // The window's size with every page shown without scrolling.
    QSize naturalSize(const QMainWindow *window) const;

private:
    // In viewerui.cpp.
    void buildViewer(QWidget *parent);
    QWidget *buildLeft(QWidget *parent);
    void buildPages(QWidget *parent);
    void buildMenus(QMainWindow *window);
    void buildStatusBar(QMainWindow *window);
};
