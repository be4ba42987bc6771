// The window's state after connection, dispatch or capability changes:
// UpdateMainWindow, SetControlsEnabled and the capability word's effects.

#include "common/flagscope.h"
#include "link/comm.h"
#include "mainwindow/configcontrols.h"
#include "mainwindow/entryreasons.h"
#include "mainwindow/inputspage.h"
#include "mainwindow/logcontrol.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/optionspage.h"
#include "mainwindow/tablepages.h"
#include "mainwindow/tablescontrol.h"
#include "nmea/identity.h"
#include "nmea/pklv.h"
#include "session/session.h"
#include "ui/pictures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// Empties a control according to its type: a check box is unchecked, a combo box loses its
// selection and, when editable, its edit text, and a line edit is cleared. Any other widget keeps
// its content.
void clearControl(QWidget *w)
{
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        check->setChecked(false);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->clearEditText();
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->clear();
    }
}

// Only direct children are enabled and cleared. A group nested inside a container is disabled
// along with it, but its own fields are cleared only when that group is listed too, which is why
// SetControlsEnabled names both tabNMEA2000 and its inner groups.
void enableChildren(QWidget *container, bool enable, bool clear)
{
    const auto children = container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        w->setEnabled(enable);
        if (clear)
            clearControl(w);
    }
}

void setItems(QComboBox *combo, const QStringList &items)
{
    // An identical list returns at once, so the current selection and the combo's signals stay as
    // they are.
    if (combo->count() == items.size()) {
        bool same = true;
        for (int i = 0; i < items.size() && same; ++i)
            same = combo->itemText(i) == items.at(i);
        if (same)
            return;
    }
    // A list refilled by the program is no user's change.
    const QSignalBlocker blocker(combo);
    const int index = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    // The old index is kept when it still fits. For example, index 5 refilled with 4 items gives
    // -1 (no selection), while an old -1 stays -1.
    combo->setCurrentIndex(index < items.size() ? index : -1);
}

} // namespace

void TMainForm::SetControlsEnabled(bool enable)
{
    TMainFormUi &u = *m_ui;
    // The flag is raised by hand rather than by a scope and lowered before UpdateMainWindow, which
    // takes its own scope.
    m_session->setUpdating(true);
    // This is set before UpdateMainWindow runs, because ApplyConfig reads it. With false,
    // ApplyConfig returns early, so the fields just cleared stay empty.
    m_controlsEnabled = enable;
    QWidget *const containers[] = {
        u.gbSendNmea,       u.tabInputs->gbNMEAIn,       u.tabInputs->gbNMEAOut,
        u.tabInputs->gbPriority, u.tabOptions->gbGenOptions, u.tabOptions->gbNmeaGen,
        u.tabConversions->gbConversions, u.tabRouting, u.tabModbus,
        u.tabAISMob,        u.tabNMEA2000,               u.tabNMEA2000->gbN2KOptions,
        u.tabNMEA2000->gbN2kDeviceSettings};
    for (QWidget *container : containers)
        enableChildren(container, enable, !enable);
    if (!enable) {
        // A rejected or unconfirmed talker ID loses its colour with its text.
        for (QLineEdit *edit : u.tabInputs->edtTalkID)
            edit->setPalette(QApplication::palette(edit));
        u.tabInputs->edtTalkIDConv->setPalette(QApplication::palette(u.tabInputs->edtTalkIDConv));
    }
    m_session->setUpdating(false);
    UpdateMainWindow();
}

// Brings every control in line with the choice in the port box, the session's open state, its
// dispatch state and the capabilities, then refreshes the status tips.
void TMainForm::UpdateMainWindow()
{
    TMainFormUi &u = *m_ui;
    TMuxSession &s = *m_session;
    const FlagScope updating = s.updatingScope();

    const int choice = u.cbPort->currentIndex();
    // Only the UDP and TCP choices, which lie between ccUdpAll and ccTcp, show the host and port
    // fields. They also need a non-empty host before Connect is allowed, while a serial choice
    // needs nothing more.
    const bool network = choice >= ccUdpAll && choice <= ccTcp;
    if (choice >= 0) {
        for (QWidget *w : {static_cast<QWidget *>(u.lbHost), static_cast<QWidget *>(u.lbPort),
                           static_cast<QWidget *>(u.edtMuxIP), static_cast<QWidget *>(u.edtMuxPort)})
            w->setVisible(network);
        u.miTrevalo3E->menuAction()->setVisible(network);
        u.btnConnect->setEnabled(!network || !u.edtMuxIP->text().isEmpty());
    } else {
        // Index -1 means the port box has no choice, so there is nothing to connect to.
        u.btnConnect->setEnabled(false);
    }

    QAction *const connectedItems[] = {u.miLoad, u.miSave, u.miSaveAs, u.miUpdateFirmware,
                                       u.miResetFactorySettings, u.miAutomaticUpdate, u.miShowNavDB, u.miStats};
    const bool open = s.isOpen();
    if (open) {
        enableChildren(u.gbSendNmea, true, false);
        u.btnConnect->setText(QStringLiteral("Disconnect"));
        setConnectPicture(true);
        u.edtMuxIP->setEnabled(false);
        u.edtMuxPort->setEnabled(false);
        u.btnReadConfig->setEnabled(true);
        for (QAction *a : connectedItems)
            a->setEnabled(true);
        u.StatusPanels[0]->setText(QStringLiteral("Device: ") + s.DeviceName());
        u.StatusPanels[1]->setText(QStringLiteral("Version: ") + s.VersionText());
        u.StatusPanels[2]->setText(QStringLiteral("Serial: ") + s.DeviceSerial());
        u.cbViewFilter->setEnabled(true);
        setAcceptDrops(true);
        // The model is shown only while the session is idle. During a capture the route tables
        // show the captured routes instead, and Read Configuration stays off.
        if (s.DispatchState() == dsIdle)
            ApplyConfig();
        else if (s.DispatchState() == dsCapture) {
            u.btnReadConfig->setEnabled(false);
            m_configControls->tables().applyCapture();
        }
    } else {
        // Without a link, the routes, Modbus and MOB entries of the model are emptied.
        m_config.ClearRoutes();
        m_config.ClearModbus();
        m_config.ClearMobs();
        // While a lost link is retried, the button stops the retrying.
        u.btnConnect->setText(reconnecting() ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
        setConnectPicture(false);
        u.edtMuxIP->setEnabled(true);
        u.edtMuxPort->setEnabled(true);
        u.btnReadConfig->setEnabled(false);
        for (QAction *a : connectedItems)
            a->setEnabled(false);
        u.miTrevalo3Wi->menuAction()->setVisible(false);
        // The identity is cleared here so the status panels below and the next showWhyDisabled
        // find no device.
        s.clearIdentity();
        u.StatusPanels[0]->setText(QStringLiteral("Device: "));
        u.StatusPanels[1]->setText(QStringLiteral("Version: "));
        u.StatusPanels[2]->setText(QStringLiteral("Serial: "));
        u.cbViewFilter->setCurrentIndex(0);
        u.cbViewFilter->setEnabled(false);
        setAcceptDrops(false);
        m_routeFeatures = RouteFeaturesDisconnected;
        // The last device's NMEA 2000 page goes with it; the next device's
        // identification shows it again when that one has the port.
        u.PageControl->setTabVisible(u.PageControl->indexOf(u.tabNMEA2000), false);
    }
    m_logControl->syncMenu();
    updateWiFiEntries();
    // The device list asks the bus: only a device with an NMEA 2000 port has one.
    if (!open || !HasN2K(s.Capabilities()))
        u.tabNMEA2000->btnShowN2KDevices->setEnabled(false);
    // Skipped while no configuration controls have been created.
    if (m_configControls)
        m_configControls->tables().setRouteFeatures(uint8_t(m_routeFeatures.toInt()));
    // This runs last, so each status tip matches the final enabled state set above.
    showWhyDisabled();
}

void TMainForm::showWhyDisabled()
{
    const TMainFormUi &u = *m_ui;
    const TMuxSession &s = *m_session;
    // The state carries whether the link is open, whether the device's host interface is known,
    // the interface itself and the capability word, which MissingNeed checks against each entry's
    // need.
    const TEntryState state{s.isOpen(), s.HostInterface() != hiUnknown, s.HostInterface(), s.Capabilities()};
    using N = TEntryNeed;
    const std::pair<QObject *, TEntryNeed> entries[] = {
        {u.miLoad, N::Connection},       {u.miSave, N::Connection},
        {u.miSaveAs, N::Connection},     {u.miUpdateFirmware, N::Connection},
        {u.miResetFactorySettings, N::Connection}, {u.miAutomaticUpdate, N::Connection},
        {u.miStats, N::Connection},      {u.miShowNavDB, N::Connection},
        {u.btnReadConfig, N::Connection}, {u.cbSentence, N::Connection},
        {u.btnSend, N::Connection},      {u.btnClrHistory, N::Connection},
        {u.miWiFiSetup, N::WiFi},
        {u.miWiFiInit, N::WiFi},         {u.tabNMEA2000->btnShowN2KDevices, N::N2K}};
    // An enabled entry gets an empty tip. A disabled one gets the text MissingNeed returns for
    // what it lacks. Widgets also get it as a tool tip, actions only as a status tip.
    for (const auto &[entry, need] : entries) {
        const QString why = MissingNeed(need, state);
        if (auto *action = qobject_cast<QAction *>(entry)) {
            action->setStatusTip(action->isEnabled() ? QString() : why);
        } else if (auto *widget = qobject_cast<QWidget *>(entry)) {
            const QString tip = widget->isEnabled() ? QString() : why;
            widget->setStatusTip(tip);
            widget->setToolTip(tip);
        }
    }
}

void TMainForm::applyCapabilities()
{
    TMainFormUi &u = *m_ui;
    const TMuxSession &s = *m_session;
    // The flag is cleared first, so a device without WiFi does not keep it from the one before.
    m_routeFeatures.setFlag(rfWiFiOut, false);
    if (s.HostInterface() == hiWiFi) {
        m_routeFeatures.setFlag(rfWiFiOut);
        // The WiFi menu is shown only when the WiFi model is reached over a serial link.
        u.miTrevalo3Wi->menuAction()->setVisible(m_link->LinkKind == lkSerial);
    }
    const bool n2k = HasN2K(s.Capabilities());
    // setItems leaves a list that is already right untouched, so repeated capability reports do
    // not reset the user's choice.
    setItems(u.tabInputs->cbModeIn[0], InputModeItems(1, n2k));
    for (QComboBox *prio : u.tabInputs->cbPrioIn)
        setItems(prio, PriorityItems(n2k));
    u.tabInputs->lblN2KInput->setVisible(n2k);
    u.tabInputs->cbPrioN2K->setVisible(n2k);
    u.tabInputs->chbRouteN2KOut1->setVisible(n2k);
    m_routeFeatures.setFlag(rfN2K, n2k);
    // The NMEA 2000 page follows the capability. UpdateMainWindow hides it again when the link
    // closes.
    u.PageControl->setTabVisible(u.PageControl->indexOf(u.tabNMEA2000), n2k);
}
