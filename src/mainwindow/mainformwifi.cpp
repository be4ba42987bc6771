// The Tools menu's WiFi entries and the navigation database window.

#include "link/comm.h"
#include "mainwindow/guard.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "network/wisettings_ui.h"
#include "nmea/identity.h"
#include "nmea/navdatabase.h"
#include "nmea/pklv.h"
#include "session/session.h"
#include "ui/navdbform.h"
#include "ui/userdialogs.h"
#include "ui/waitcursor.h"

#include <QAction>

// Creates the WiFi settings dialog and the navigation database window once, both parented to this
// form. It then connects three menu actions from a table of member pointers, so each further entry
// there wires one more action.
void TMainForm::createWiFiTools()
{
    m_wiSettings = new TWiSettings(m_dialogs, this);
    m_navDB = new TNavDBForm(this);
    m_wifiReplyMs = WiFiReplyTimeoutMs;
    const std::pair<QAction *, void (TMainForm::*)()> entries[] = {
        {m_ui->miWiFiSetup, &TMainForm::miWiFiSetupClick},
        {m_ui->miWiFiInit, &TMainForm::miWiFiInitClick},
        {m_ui->miShowNavDB, &TMainForm::miShowNavDBClick}};
    for (const auto &[action, handler] : entries) {
        // handler is captured by value because the structured binding ends with each loop pass.
        // Each handler runs through runGuarded with m_dialogs.
        connect(action, &QAction::triggered, this,
                [this, handler] { runGuarded(m_dialogs, [&] { (this->*handler)(); }); });
    }
}

void TMainForm::updateWiFiEntries()
{
    // The setup and init entries are enabled only while the session is open and its host interface
    // is WiFi.
    const bool wifi = m_session->isOpen() && m_session->HostInterface() == hiWiFi;
    m_ui->miWiFiSetup->setEnabled(wifi);
    m_ui->miWiFiInit->setEnabled(wifi);
}

void TMainForm::miWiFiSetupClick()
{
    // The query goes out before the dialog opens. wifiSettings passes replies to the dialog with
    // showReply.
    m_session->SendSentence(CmdWiFiQuery());
    if (m_dialogs.exec(*m_wiSettings) != QDialog::Accepted) return;
    const TWiFiSettings values = m_wiSettings->settings();
    // The wait cursor stays until SendAndWait returns, which takes at most m_wifiReplyMs, waiting
    // for a reply of kind rkWI.
    TWaitCursor wait;
    // The device answers a write with the values it now uses.
    m_session->SendAndWait(CmdWiFiWrite(values.ssid, values.passPhrase, values.channel), rkWI,
                           m_wifiReplyMs);
}

void TMainForm::miWiFiInitClick()
{
    // The factory command is sent only if the user answers yes to a question built from the
    // device's serial.
    if (question(WiFiFactoryQuestion(m_session->DeviceSerial())))
        m_session->SendSentence(CmdWiFiFactory());
}

void TMainForm::miShowNavDBClick()
{
    m_session->RequestNavDatabase();
    // The grid is cleared after the request is sent; navDatabaseEntry adds the returned entries to
    // it.
    m_navDB->resetGrid();
    m_navDB->show();
}

void TMainForm::wifiSettings(const TSentence &sentence)
{
    m_wiSettings->showReply(sentence);
}

void TMainForm::navDatabaseEntry(const TSentence &sentence)
{
    // A sentence that ReadNavDBEntry cannot read gives an empty optional and is dropped.
    if (const std::optional<TNavDBEntry> entry = ReadNavDBEntry(sentence))
        m_navDB->addEntry(*entry);
}
