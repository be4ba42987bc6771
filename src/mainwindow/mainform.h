#pragma once
// The main window. It owns the link, the configuration model and the session,
// builds the controls and wires them; the conversation with the device lives
// in TMuxSession, the viewer and the log in their own classes.

#include "config/muxconfig.h"
#include "link/portchoices.h"
#include "mainwindow/guard.h"
#include "mainwindow/routefeatures.h"
#include "session/sessionhost.h"

#include <QList>
#include <QMainWindow>
#include <QTimer>
#include <memory>

class QLabel;
class TAboutBox;
class TComm;
class TConfigControls;
class TFirmwareUpdate;
class TLogControl;
class TMuxSession;
class TNavDBForm;
class TN2KBusLink;
class TN2KDeviceInfoForm;
class TN2KDeviceList;
class TN2KDeviceListForm;
class TProgress;
class TStats;
class TUpdateWindowView;
class TUserDialogs;
class TViewerPanel;
class TWiSettings;
struct TMainFormUi;

// What a device that stays silent is told with.
inline constexpr char NoResponseText[] = "Multiplexer does not respond";
// What the session says when a write finds the TCP connection gone.
inline constexpr char TcpLostText[] = "TCP Connection lost";

class TMainForm : public QMainWindow, public TSessionHost
{
    Q_OBJECT
public:
    // serialPorts: the serial connection choices (the system's ports, or a
    // test's pseudo-terminal).
    TMainForm(TUserDialogs &dialogs, const QList<TSerialPortEntry> &serialPorts, QWidget *parent = nullptr);
    ~TMainForm() override;

    TMuxSession &session() { return *m_session; }
    TComm &link() { return *m_link; }
    TMuxConfig &config() { return m_config; }
    const TMainFormUi &ui() const { return *m_ui; }
    TViewerPanel &viewer() { return *m_viewer; }
    TStats &stats() { return *m_stats; }
    TAboutBox &aboutBox() { return *m_about; }
    TFirmwareUpdate &firmwareUpdate() { return *m_update; }
    TProgress &progress() { return *m_progress; }
    // The configuration pages' controllers, the File menu's configuration
    // commands and the factory reset.
    TConfigControls &configControls() { return *m_configControls; }
    // The WiFi model's access point dialog and the navigation database window.
    TWiSettings &wiSettings() { return *m_wiSettings; }
    TNavDBForm &navDBForm() { return *m_navDB; }
    void miWiFiSetupClick();
    void miWiFiInitClick();
    void miShowNavDBClick();
    // A test waits less for the device's answer to a WiFi write.
    void setWiFiReplyTimeout(int ms) { m_wifiReplyMs = ms; }
    // The NMEA 2000 device list, its windows and its way to the bus.
    TN2KDeviceList &n2kList() { return *m_n2kList; }
    TN2KDeviceListForm &n2kListForm() { return *m_n2kListForm; }
    TN2KDeviceInfoForm &n2kInfoForm() { return *m_n2kInfoForm; }
    TN2KBusLink &n2kBus() { return *m_n2kBus; }

    // Chooses a connection by its caption in the port box; false when there
    // is no such choice.
    bool selectConnection(const QString &caption);

    // Handlers and operations, named as on the window.
    void cbPortChange();
    void edtMuxIPChange();
    void btnConnectClick();
    void btnReadConfigClick();
    void btnSendClick();
    void btnClrHistoryClick();
    void miAboutClick();
    void miStatsClick(bool checked);
    void btnShowN2KDevicesClick();
    // Both update menu items and the incompatible-firmware offer; the sender
    // tells which image: this window or miAutomaticUpdate the embedded one,
    // miUpdateFirmware a file from the open dialog.
    void miUpdateFirmwareClick(QObject *sender);
    void UpdateMainWindow();
    void SetControlsEnabled(bool enable);
    void SaveSettings(bool remove);
    // The device list found a SeaTalk-STNG converter on the bus.
    void converterNotice();
    // A lost link is being retried ("Reconnect automatically").
    bool reconnecting() const { return m_reconnectTimer.isActive() || m_reconnectAttempt; }
    // Seconds between two attempts, counted down in the status bar.
    static constexpr int ReconnectSeconds = 2;
    // A test counts the seconds faster; the program keeps 1000 ms.
    void setReconnectTickMs(int ms) { m_reconnectTimer.setInterval(ms); }
    // The last value given to SetControlsEnabled.
    bool ControlsEnabled() const { return m_controlsEnabled; }
    // Routing grid features kept for the grid.
    TRouteFeatures routeFeatures() const { return m_routeFeatures; }

    // TSessionHost
    void message(const QString &text, MessageKind kind) override;
    bool question(const QString &text) override;
    void sentenceReceived(const TSentence &sentence) override;
    void showSentence(const TSentence &sentence) override;
    void sentenceSent(const QByteArray &sentence) override;
    void refreshViewer() override;
    void updateWindow() override { UpdateMainWindow(); }
    void setControlsEnabled(bool enable) override { SetControlsEnabled(enable); }
    void applyCapabilities() override;
    void setViewerGreyed(bool greyed) override;
    void overflow(bool output1, bool output2) override;
    void overflowOff() override;
    void statistics(const QList<int32_t> &fields) override;
    void logWritten(int32_t lines) override;
    void startAutomaticUpdate() override;
    void bootloaderAnnounced(uint8_t muxType, bool updateWaiting) override;
    void bootloaderTimedOut() override;
    void n2kSettingsChanged() override;
    void wifiSettings(const TSentence &sentence) override;
    void navDatabaseEntry(const TSentence &sentence) override;
    void n2kSentence(const TSentence &sentence) override;
    void n2kReset(bool scan) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QList<TSerialPortEntry> &serialPorts);
    void FormShow();
    void FormClose();
    void wireHandlers();
    // Status tips of the entries that are off, saying what they need.
    void showWhyDisabled();
    void loadSettings();
    void setConnectPicture(bool connected);
    // The receive side of a serial link ended: the port is gone.
    void serialPortLost();
    // Opens the chosen connection as the Connect button does. quiet: a
    // failure is not shown, because another attempt follows.
    bool openChosenLink(bool quiet);
    // After a lost link, with "Reconnect automatically" on: counts down and
    // tries again until the device is back or the user stops it.
    void startReconnect(const QString &why);
    void stopReconnect();
    void reconnectTick();
    void showReconnect();
    // The count of UDP datagrams lost to a full receive queue, in the status bar.
    void showDropped();
    void ApplyConfig();
    void createFirmwareUpdate();
    void createConfigControls();
    void createWiFiTools();
    // The WiFi entries work on a connected WiFi model only.
    void updateWiFiEntries();
    void createN2K();

    // Connects a signal to a handler that runs guarded.
    template <typename Sender, typename Signal, typename Handler>
    void on(Sender *sender, Signal signal, Handler handler);

    TUserDialogs &m_dialogs;
    std::unique_ptr<TMainFormUi> m_ui;
    TComm *m_link = nullptr;
    TMuxConfig m_config;
    TMuxSession *m_session = nullptr;
    TViewerPanel *m_viewer = nullptr;
    QLabel *m_droppedPanel = nullptr;
    quint64 m_droppedShown = 0;
    QLabel *m_reconnectPanel = nullptr;
    QTimer m_reconnectTimer;
    QString m_reconnectWhy;
    int m_reconnectLeft = 0;
    bool m_reconnectAttempt = false;
    TLogControl *m_logControl = nullptr;
    TStats *m_stats = nullptr;
    TAboutBox *m_about = nullptr;
    TProgress *m_progress = nullptr;
    std::unique_ptr<TUpdateWindowView> m_updateView;
    TFirmwareUpdate *m_update = nullptr;
    TConfigControls *m_configControls = nullptr;
    TWiSettings *m_wiSettings = nullptr;
    TNavDBForm *m_navDB = nullptr;
    int m_wifiReplyMs = 0;
    TN2KDeviceList *m_n2kList = nullptr;
    std::unique_ptr<TN2KBusLink> m_n2kBus;
    TN2KDeviceInfoForm *m_n2kInfoForm = nullptr;
    TN2KDeviceListForm *m_n2kListForm = nullptr;
    // Entry points whose function comes with a later version: visibly
    // disabled whatever the connection state.
    bool m_controlsEnabled = false;
    bool m_settingsRemoval = false;
    bool m_shown = false;
    bool m_closed = false;
    TRouteFeatures m_routeFeatures = RouteFeaturesDisconnected;
};
