// The connection group, "Read Configuration" and the "Send NMEA" box.

#include "common/errors.h"
#include "config/commands.h"
#include "link/comm.h"
#include "mainwindow/inputspage.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "session/session.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr int HistorySize = 20;

} // namespace

void TMainForm::cbPortChange()
{
    // Closing through the session also stops the keep-alive and the pending
    // time-out: a link that is gone must neither be kept alive nor reported
    // as silent.
    stopReconnect();
    m_session->disconnectLink();
    SetControlsEnabled(false);
    UpdateMainWindow();
    SaveSettings(false);
}

void TMainForm::edtMuxIPChange()
{
    const int choice = m_ui->cbPort->currentIndex();
    if (choice >= ccUdpAll && choice <= ccTcp)
        m_ui->btnConnect->setEnabled(!m_ui->edtMuxIP->text().isEmpty());
}

void TMainForm::btnConnectClick()
{
    if (m_link->opening()) {
        // The button reads "Cancel" while a connection is being made; the
        // user's cancel also ends the retrying.
        stopReconnect();
        m_link->cancelOpen();
        return;
    }
    if (reconnecting()) {
        // While a lost link is retried the button reads "Disconnect".
        stopReconnect();
        UpdateMainWindow();
        return;
    }
    if (m_session->isOpen()) {
        m_session->disconnectLink();
        return;
    }
    openChosenLink(false);
}

bool TMainForm::openChosenLink(bool quiet)
{
    const int choice = m_ui->cbPort->currentIndex();
    if (choice < 0)
        return false;
    QString address = m_ui->edtMuxIP->text();
    if (!m_ui->edtMuxPort->text().isEmpty())
        address += QLatin1Char(':') + m_ui->edtMuxPort->text();

    TWaitCursor cursor;
    const QString portName = choice >= ccFirstSerial ? m_link->PortNames.value(choice) : QString();
    bool opened = false;
    // The window stays live while the link opens; the button cancels.
    m_ui->btnConnect->setText(QStringLiteral("Cancel"));
    try {
        opened = m_session->connectTo(choice, address, portName);
    } catch (const EError &e) {
        UpdateMainWindow();
        cursor.restore();
        if (quiet)
            return false;
        if (choice != ccTcp || !dynamic_cast<const ESocketError *>(&e))
            throw; // a UDP port that cannot be bound goes to the error display
        m_dialogs.information(e.message());
        return false;
    }
    UpdateMainWindow();
    cursor.restore();
    if (m_link->cancelled() || quiet)
        return opened;
    if (!opened && choice >= ccFirstSerial)
        m_dialogs.information(QStringLiteral("Unable to open ") + m_link->PortCaptions.value(choice) +
                              QStringLiteral(".\rThe port may be opened by another application."));
    return opened;
}

void TMainForm::serialPortLost()
{
    // A TCP peer that leaves shows up at the next write ("TCP Connection
    // lost"), unless the link is to be retried: then the end of reception
    // starts the retrying at once. A serial port that is gone reports nothing
    // on writes, so the end of reception is what tells.
    const bool retry = m_ui->chbReconnect->isChecked();
    if (m_link->LinkKind != lkSerial && !(retry && m_link->LinkKind == lkTcp))
        return;
    QString caption = m_link->PortCaptions.value(m_session->ConnectionChoice());
    if (caption.isEmpty())
        caption = m_link->PortNames.value(m_session->ConnectionChoice());
    if (m_link->LinkKind == lkTcp)
        caption = m_ui->edtMuxIP->text() + QLatin1Char(':') + m_ui->edtMuxPort->text();
    const bool serial = m_link->LinkKind == lkSerial;
    m_session->disconnectLink();
    if (retry) {
        // No message box: it would stand in front of a window that has
        // reconnected meanwhile. The status bar says what happened.
        startReconnect(QStringLiteral("Connection to %1 lost.").arg(caption));
        return;
    }
    if (serial)
        m_dialogs.information(
            QStringLiteral("Connection to %1 lost.\rThe serial port is no longer available.").arg(caption));
}

void TMainForm::startReconnect(const QString &why)
{
    if (!m_ui->chbReconnect->isChecked() || m_closed)
        return;
    m_reconnectWhy = why;
    m_reconnectLeft = ReconnectSeconds;
    m_reconnectTimer.start();
    showReconnect();
    UpdateMainWindow();
}

void TMainForm::stopReconnect()
{
    m_reconnectTimer.stop();
    m_reconnectAttempt = false;
    m_reconnectPanel->hide();
}

void TMainForm::showReconnect()
{
    const QString next = m_reconnectAttempt ? QStringLiteral("Reconnecting...")
                                            : QStringLiteral("Reconnecting in %1 s").arg(m_reconnectLeft);
    m_reconnectPanel->setText(m_reconnectWhy.isEmpty() ? next : m_reconnectWhy + QLatin1Char(' ') + next);
    m_reconnectPanel->show();
}

void TMainForm::reconnectTick()
{
    if (--m_reconnectLeft > 0) {
        showReconnect();
        return;
    }
    m_reconnectTimer.stop();
    m_reconnectAttempt = true;
    showReconnect();
    // The normal connect path: a device that is back is identified again.
    const bool opened = openChosenLink(true);
    if (!m_reconnectAttempt)
        return; // stopped by the user meanwhile
    m_reconnectAttempt = false;
    if (opened) {
        m_reconnectPanel->hide();
        UpdateMainWindow();
        return;
    }
    m_reconnectLeft = ReconnectSeconds;
    m_reconnectTimer.start();
    showReconnect();
    UpdateMainWindow();
}

void TMainForm::btnReadConfigClick()
{
    m_session->StartIdentification();
}

void TMainForm::btnSendClick()
{
    QComboBox *box = m_ui->cbSentence;
    const QString text = box->currentText();
    if (text.isEmpty())
        return;
    bool known = false;
    for (int i = 0; i < box->count() && !known; ++i)
        known = box->itemText(i).compare(text, Qt::CaseInsensitive) == 0;
    if (!known) {
        box->insertItem(0, text);
        if (box->count() > HistorySize)
            box->removeItem(box->count() - 1);
        box->setEditText(text);
    }
    m_session->SendSentence(text.toLatin1());
}

void TMainForm::btnClrHistoryClick()
{
    QComboBox *box = m_ui->cbSentence;
    const QString text = box->currentText();
    box->clear();
    box->setEditText(text);
}

void TMainForm::converterNotice()
{
    if (m_config.ModeIn1 != ModeSeaTalkSTNG)
        return;
    m_dialogs.information(QStringLiteral("Raymarine SeaTalk-STNG Converter found.\rInput 1 is set from "
                                         "SeaTalk-STNG to\rSeaTalk to avoid a data-loop."));
    m_config.ModeIn1 = ModeSeaTalk;
    {
        const QSignalBlocker blocker(m_ui->tabInputs->cbModeIn[0]);
        m_ui->tabInputs->cbModeIn[0]->setCurrentIndex(ModeSeaTalk);
    }
    m_session->SendAndWait(CmdInputModes(m_config), rkIN);
}
