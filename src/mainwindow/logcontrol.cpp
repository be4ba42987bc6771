#include "mainwindow/logcontrol.h"
#include "common/errors.h"
#include "session/trafficlog.h"
#include "ui/userdialogs.h"

#include <QAction>
#include <QLabel>

TLogControl::TLogControl(TTrafficLog &log, TUserDialogs &dialogs, QAction *startLog, QAction *timedLog,
                         QAction *stopLog, QLabel *panel, QObject *parent)
    : QObject(parent), m_log(log), m_dialogs(dialogs), m_startLog(startLog), m_timedLog(timedLog),
      m_stopLog(stopLog), m_panel(panel)
{
    syncMenu();
}

void TLogControl::miStartLogClick(bool diagnostic)
{
    const QString name = m_dialogs.saveFileName(MainSaveFilters(), LogFileFilter);
    if (name.isEmpty())
        return;
    try {
        m_log.open(name, diagnostic);
    } catch (const EInOutError &e) {
        syncMenu();
        m_dialogs.information(e.message());
        return;
    }
    syncMenu();
}

void TLogControl::miStopLogClick()
{
    if (!m_log.isOpen())
        return;
    m_log.close();
    syncMenu();
    m_panel->setText(QStringLiteral("Log: ---"));
}

void TLogControl::lineWritten(int lines)
{
    m_panel->setText(QStringLiteral("Log: %1 lines").arg(lines));
}

void TLogControl::syncMenu()
{
    const bool open = m_log.isOpen();
    m_startLog->setEnabled(!open);
    m_timedLog->setEnabled(!open);
    m_stopLog->setEnabled(open);
}
