/*
 * Keeps the log's menu items and status panel in step with the traffic log. The two start items
 * are enabled only while no log is open, and Stop only while one is. The line count reaches the
 * panel through a single-shot timer, started by the first line after the last update. When opening
 * fails with an input/output error, the message is shown as information and the menu is synced
 * again.
 */
#include "mainwindow/logcontrol.h"
#include "common/errors.h"
#include "session/session.h"
#include "session/trafficlog.h"
#include "ui/userdialogs.h"

#include <QAction>
#include <QLabel>

TLogControl::TLogControl(TTrafficLog &log, TUserDialogs &dialogs, QAction *startLog, QAction *timedLog,
                         QAction *stopLog, QLabel *panel, QObject *parent)
    : QObject(parent), m_log(log), m_dialogs(dialogs), m_startLog(startLog), m_timedLog(timedLog),
      m_stopLog(stopLog), m_panel(panel)
{
    // The count shows with the viewer's refresh, not once per batch: a busy
    // link would lay the status bar out hundreds of times a second.
    m_panelUpdate.setSingleShot(true);
    m_panelUpdate.setInterval(TMuxSession::RefreshMs);
    connect(&m_panelUpdate, &QTimer::timeout, this,
            [this] { m_panel->setText(QStringLiteral("Log: %1 lines").arg(m_lines)); });
    syncMenu();
}

void TLogControl::miStartLogClick(bool diagnostic)
{
    const QString txt = QLatin1String(LogExtension);
    const QString name = WithDefaultExtension(m_dialogs.saveFileName(MainSaveFilters(), LogFileFilter, txt), txt);
    // An empty name opens nothing and leaves the menu unchanged.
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
    // The pending count update is stopped so that it cannot overwrite the closed-log text.
    m_panelUpdate.stop();
    m_panel->setText(QStringLiteral("Log: ---"));
}

void TLogControl::lineWritten(int lines)
{
    m_lines = lines;
    // Further lines before the timer fires only update m_lines, and the panel then shows the
    // latest count.
    if (!m_panelUpdate.isActive())
        m_panelUpdate.start();
}

void TLogControl::syncMenu()
{
    const bool open = m_log.isOpen();
    m_startLog->setEnabled(!open);
    m_timedLog->setEnabled(!open);
    m_stopLog->setEnabled(open);
}
