/*
 * Builds and runs the main window. FormCreate makes the UI, the link, the session and the helper
 * controllers in dependency order. wireHandlers connects the signals through on(), which runs each
 * handler inside runGuarded so that errors go to the error display. The first show hides the
 * model-specific tabs and tags the option check boxes with their bit numbers. Closing runs
 * FormClose once: it disconnects, saves or removes the settings and closes the log. The destructor
 * blocks the signals of all children and clears the configuration's callbacks before the members
 * are destroyed.
 */
#include "mainwindow/mainform.h"
#include "link/comm.h"
#include "mainwindow/configcontrols.h"
#include "mainwindow/enterkey.h"
#include "mainwindow/entryreasons.h"
#include "mainwindow/inputspage.h"
#include "mainwindow/logcontrol.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/optionspage.h"
#include "mainwindow/settingsstore.h"
#include "mainwindow/tablepages.h"
#include "mainwindow/tablescontrol.h"
#include "mainwindow/updateview.h"
#include "mainwindow/viewerpanel.h"
#include "network/netmodulemenu_ui.h"
#include "n2k/n2kbus_link.h"
#include "nmea/pklv.h"
#include "session/session.h"
#include "ui/aboutbox.h"
#include "ui/pictures.h"
#include "ui/stats.h"
#include "ui/version.h"
#include "ui/windowplace.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

TMainForm::TMainForm(TUserDialogs &dialogs, const QList<TSerialPortEntry> &serialPorts, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs)
{
    FormCreate(serialPorts);
}

TMainForm::~TMainForm()
{
    // The controls go after this object's members; nothing they signal on
    // the way out may reach a handler.
    const auto descendants = findChildren<QObject *>();
    for (QObject *child : descendants)
        child->blockSignals(true);
    // The table models and the device list are children, destroyed after the
    // configuration member: it must not call back into them on its way out,
    // and they must not write into it once it is gone.
    m_config.OnRoutesChanged = nullptr;
    m_config.OnModbusChanged = nullptr;
    m_config.OnMobsChanged = nullptr;
    m_config.n2kNameLookup = nullptr;
}

template <typename Sender, typename Signal, typename Handler>
void TMainForm::on(Sender *sender, Signal signal, Handler handler)
{
    // Every handler connected this way runs inside runGuarded, so an exception never leaves a
    // slot. Using this as the context drops the connection once the window is gone.
    connect(sender, signal, this, [this, handler] { runGuarded(m_dialogs, handler); });
}

void TMainForm::FormCreate(const QList<TSerialPortEntry> &serialPorts)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Trevalo-3 Configuration Tool V") + ProgramVersionText());
    setWindowIcon(ProgramIcon());
    // m_ui must exist first, because the port list, the settings and every later controller use
    // its widgets.
    m_ui = std::make_unique<TMainFormUi>(this);

    m_link = new TComm(serialPorts, this);
    // The port list is filled before loadSettings, so a stored index can be checked against its
    // count.
    m_ui->cbPort->addItems(m_link->PortCaptions);
    m_ui->cbPort->setCurrentIndex(-1);
    loadSettings();
    setConnectPicture(false);

    // The session needs the link and the configuration, and the viewer and log control need the
    // session, hence this order.
    m_session = new TMuxSession(*m_link, m_config, *this, this);
    m_viewer = new TViewerPanel(*m_ui, *m_session, m_dialogs, this);
    m_logControl = new TLogControl(m_session->log(), m_dialogs, m_ui->miStartLog, m_ui->miTimedLog, m_ui->miStopLog,
                                   m_ui->StatusPanels[4], this);
    m_stats = new TStats(this);
    // Shown only once UDP datagrams have been lost to a full receive queue.
    m_droppedPanel = new QLabel(statusBar());
    m_droppedPanel->setObjectName(QStringLiteral("StatusDropped"));
    m_droppedPanel->hide();
    statusBar()->addPermanentWidget(m_droppedPanel);
    // Shown while a lost link is retried, with the seconds to the next attempt.
    m_reconnectPanel = new QLabel(statusBar());
    m_reconnectPanel->setObjectName(QStringLiteral("StatusReconnect"));
    m_reconnectPanel->hide();
    statusBar()->addPermanentWidget(m_reconnectPanel);
    // The interval is set here, but the timer is not started.
    m_reconnectTimer.setInterval(1000);
    m_about = new TAboutBox(m_dialogs, this);
    createFirmwareUpdate();
    createConfigControls();
    createWiFiTools();
    new TNetModuleMenu(*this, m_dialogs);
    createN2K();

    m_ui->PageControl->setCurrentIndex(0);
    // Handlers are wired last, so the index and text changes made during setup fire none of them.
    SetControlsEnabled(false);
    wireHandlers();
    // As wide as the pages want, as far as the screen allows.
    QSize size(std::max(1000, m_ui->naturalSize(this).width()), 700);
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size());
    resize(size);
}

void TMainForm::loadSettings()
{
    const TConnectionSettings stored = TSettingsStore::load();
    // A stored index outside the current list, such as 5 with three ports, leaves the box blank.
    const bool inList = stored.port >= 0 && stored.port < m_ui->cbPort->count();
    m_ui->cbPort->setCurrentIndex(inList ? stored.port : -1);
    m_ui->edtMuxIP->setText(stored.ip);
    m_ui->edtMuxPort->setText(stored.netPort);
    m_ui->chbReconnect->setChecked(stored.reconnect);
}

void TMainForm::SaveSettings(bool remove)
{
    // remove is true after the About box returned its clear-settings result. The stored settings
    // are then deleted instead of saved.
    if (remove) {
        TSettingsStore::remove();
        return;
    }
    TSettingsStore::save({m_ui->cbPort->currentIndex(), m_ui->edtMuxIP->text(), m_ui->edtMuxPort->text(),
                          m_ui->chbReconnect->isChecked()});
}

void TMainForm::setConnectPicture(bool connected)
{
    m_ui->btnConnect->setIcon(QIcon(ConnectionPicture(connected)));
}

void TMainForm::wireHandlers()
{
    TMainFormUi &u = *m_ui;
    on(u.cbPort, &QComboBox::currentIndexChanged, [this] { cbPortChange(); });
    on(u.edtMuxIP, &QLineEdit::textChanged, [this] { edtMuxIPChange(); });
    on(u.edtMuxPort, &QLineEdit::textChanged, [this] { edtMuxIPChange(); });
    on(u.btnConnect, &QPushButton::clicked, [this] { btnConnectClick(); });
    on(m_link, &TComm::connectionLost, [this] { serialPortLost(); });
    // Turning reconnect off stops any pending retry, and either way the choice is saved at once.
    on(u.chbReconnect, &QCheckBox::toggled, [this] {
        if (!m_ui->chbReconnect->isChecked())
            stopReconnect();
        SaveSettings(false);
    });
    on(&m_reconnectTimer, &QTimer::timeout, [this] { reconnectTick(); });
    on(u.btnReadConfig, &QPushButton::clicked, [this] { btnReadConfigClick(); });
    on(u.btnSend, &QPushButton::clicked, [this] { btnSendClick(); });
    // cbSentenceKeyPress: Enter sends as the button does.
    new TEnterKey(u.cbSentence, [this] { runGuarded(m_dialogs, [this] { btnSendClick(); }); });
    on(u.btnClrHistory, &QPushButton::clicked, [this] { btnClrHistoryClick(); });
    on(u.miStartLog, &QAction::triggered, [this] { m_logControl->miStartLogClick(false); });
    on(u.miTimedLog, &QAction::triggered, [this] { m_logControl->miStartLogClick(true); });
    on(u.miStopLog, &QAction::triggered, [this] { m_logControl->miStopLogClick(); });
    on(u.miExit, &QAction::triggered, [this] { close(); });
    on(u.miAbout, &QAction::triggered, [this] { miAboutClick(); });
    on(u.miStats, &QAction::triggered, [this] { miStatsClick(m_ui->miStats->isChecked()); });
    on(u.miUpdateFirmware, &QAction::triggered, [this] { miUpdateFirmwareClick(m_ui->miUpdateFirmware); });
    on(u.miAutomaticUpdate, &QAction::triggered, [this] { miUpdateFirmwareClick(m_ui->miAutomaticUpdate); });
    // The identification changes what the status bar shows.
    on(m_session, &TMuxSession::identified, [this] { UpdateMainWindow(); });
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent comes on every show, and m_shown makes FormShow run only the first time.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    QTabWidget *pages = m_ui->PageControl;
    // The NMEA 2000, Modbus and AIS MOB tabs start hidden.
    for (QWidget *page : {static_cast<QWidget *>(m_ui->tabNMEA2000), static_cast<QWidget *>(m_ui->tabModbus),
                          static_cast<QWidget *>(m_ui->tabAISMob)})
        pages->setTabVisible(pages->indexOf(page), false);
    m_routeFeatures = RouteFeaturesAtStart;
    m_configControls->tables().setRouteFeatures(uint8_t(m_routeFeatures.toInt()));
    // Each option check box carries its bit number for its click handler.
    for (const QList<OptionBit> *table : {&OptionBits, &ConversionBits, &N2KOptionBits}) {
        for (const OptionBit &b : *table) {
            // A control that is named in a table but not present in the window is skipped.
            if (auto *box = findChild<QCheckBox *>(QLatin1String(b.control)))
                box->setProperty("bit", b.bit);
        }
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // closeEvent can come more than once. m_closed limits FormClose to the first, and the event is
    // accepted even if FormClose raised an error.
    if (!m_closed) {
        m_closed = true;
        runGuarded(m_dialogs, [this] { FormClose(); });
    }
    event->accept();
}

void TMainForm::FormClose()
{
    stopReconnect();
    m_session->disconnectLink();
    // m_settingsRemoval, set by the About box, makes this delete the stored settings instead of
    // saving them.
    SaveSettings(m_settingsRemoval);
    m_session->log().close();
    m_logControl->syncMenu();
    m_stats->hide();
}

bool TMainForm::selectConnection(const QString &caption)
{
    // An exact match is tried first, then a case-insensitive one, so "com3" finds "COM3". The
    // result is false when neither search finds the caption.
    int index = m_ui->cbPort->findText(caption, Qt::MatchExactly);
    if (index < 0)
        index = m_ui->cbPort->findText(caption, Qt::MatchFixedString);
    if (index < 0)
        return false;
    m_ui->cbPort->setCurrentIndex(index);
    return true;
}

void TMainForm::miAboutClick()
{
    // Any result other than clear-settings changes nothing. Clear-settings marks the settings for
    // removal and closes the window, and FormClose then removes them.
    if (m_dialogs.exec(*m_about) != TAboutBox::ClearSettingsResult)
        return;
    m_settingsRemoval = true;
    close();
}

void TMainForm::miStatsClick(bool checked)
{
    if (checked) {
        // Beside the window, but never off the screen that shows it.
        const QRect frame = frameGeometry();
        PlaceOnScreen(m_stats, QPoint(frame.x() + frame.width(), frame.y()), this);
        // Statistics are switched on in the device before the window shows, and switched off when
        // it is hidden.
        m_session->SendSentence(CmdStatistics(true));
        m_stats->show();
    } else {
        m_session->SendSentence(CmdStatistics(false));
        m_stats->hide();
    }
}
