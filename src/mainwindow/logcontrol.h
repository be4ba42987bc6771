#pragma once
// The traffic log's menu items and status panel: "Log NMEA...", "Log
// Diagnostic Info...", "Stop Log" and "Log: n lines".

#include <QObject>
#include <QTimer>

class QAction;
class QLabel;
class TTrafficLog;
class TUserDialogs;

class TLogControl : public QObject
{
    Q_OBJECT
public:
    TLogControl(TTrafficLog &log, TUserDialogs &dialogs, QAction *startLog, QAction *timedLog, QAction *stopLog,
                QLabel *panel, QObject *parent = nullptr);

    // diagnostic: the sender was "Log Diagnostic Info...".
    void miStartLogClick(bool diagnostic);
    void miStopLogClick();
    // A line went into the log.
    void lineWritten(int lines);
    // Menu items after the log closed itself (write error) or on closing.
    void syncMenu();

private:
    TTrafficLog &m_log;
    TUserDialogs &m_dialogs;
    QAction *m_startLog;
    QAction *m_timedLog;
    QAction *m_stopLog;
    QLabel *m_panel;
    // The panel shows the count once per burst of lines, not once per line.
    QTimer m_panelUpdate;
    int m_lines = 0;
};
