#include "mainwindow/updateview.h"
#include "firmware/progress_ui.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "ui/userdialogs.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

TUpdateWindowView::TUpdateWindowView(TMainForm &form, TUserDialogs &dialogs, TProgress &progress)
    : m_form(form), m_dialogs(dialogs), m_progress(progress)
{
}

TUpdateWindowView::~TUpdateWindowView()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

void TUpdateWindowView::message(const QString &text)
{
    m_dialogs.information(text);
}

bool TUpdateWindowView::question(const QString &text)
{
    return m_dialogs.question(text);
}

QString TUpdateWindowView::chooseFirmwareFile()
{
    return m_dialogs.openFileName(MainOpenFilters(), FirmwareFileFilter);
}

void TUpdateWindowView::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    const TMainFormUi &u = m_form.ui();
    if (busy) {
        // An update started on a device whose configuration was never read
        // (incompatible firmware) must not open the controls when it ends.
        m_controlsWereEnabled = m_form.ControlsEnabled();
        m_form.SetControlsEnabled(false);
        u.btnReadConfig->setEnabled(false);
        u.gbHost->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        u.gbHost->setEnabled(true);
        u.btnReadConfig->setEnabled(true);
        // Once pages have been written the device restarts (or stays in its
        // bootloader): the controls stay off until a read fills them again.
        const bool programmed = m_form.firmwareUpdate().phase() == TFirmwareUpdate::Programming;
        m_form.SetControlsEnabled(m_controlsWereEnabled && !programmed);
    }
}

void TUpdateWindowView::showProgress(const QString &caption, const QString &task)
{
    m_progress.start(caption, task);
}

void TUpdateWindowView::progress(const QString &task, int maximum, int position)
{
    m_progress.setTask(task);
    m_progress.setBar(maximum, position);
}

void TUpdateWindowView::hideProgress()
{
    m_progress.finish();
}
