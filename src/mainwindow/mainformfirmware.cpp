// The firmware update's entry points and the session's bootloader hooks.
// The update itself runs in TFirmwareUpdate; the window shows it through
// TUpdateWindowView and TProgress.

#include "firmware/progress_ui.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/updateview.h"
#include "session/firmwareupdate.h"
#include "session/session.h"

#include <QAction>

void TMainForm::createFirmwareUpdate()
{
    m_progress = new TProgress(this);
    m_updateView = std::make_unique<TUpdateWindowView>(*this, m_dialogs, *m_progress);
    m_update = new TFirmwareUpdate(*m_session, *m_updateView, this);
}

void TMainForm::miUpdateFirmwareClick(QObject *sender)
{
    const bool embedded = sender == this || sender == m_ui->miAutomaticUpdate;
    m_update->start(embedded ? TFirmwareUpdate::EmbeddedImage : TFirmwareUpdate::ChosenFile);
}

void TMainForm::startAutomaticUpdate()
{
    miUpdateFirmwareClick(this);
}

void TMainForm::bootloaderAnnounced(uint8_t muxType, bool updateWaiting)
{
    m_ui->miSep2->setVisible(true);
    m_ui->miUpdateFirmware->setVisible(true);
    m_ui->miUpdateFirmware->setEnabled(true);
    m_update->bootloaderAnnounced(muxType, updateWaiting);
}

void TMainForm::bootloaderTimedOut()
{
    m_update->bootloaderTimedOut();
}
