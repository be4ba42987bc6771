#pragma once
// The traffic viewer and its options: what the dispatcher hands over goes
// into the display list, and the viewer shows the list once per batch.

#include "mainwindow/viewerlines.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TMuxSession;

class TViewerPanel : public QObject
{
    Q_OBJECT
public:
    TViewerPanel(QPlainTextEdit *viewer, QComboBox *filter, QCheckBox *noScroll, QCheckBox *tagShow,
                 QPushButton *clear, TMuxSession &session, QObject *parent = nullptr);

    void ShowSentence(const TSentence &sentence);
    void RefreshViewer();
    // Button-face background while the device's firmware is not supported.
    void setGreyed(bool greyed);

    const TViewerLines &lines() const { return m_lines; }
    // Viewer refreshes so far; the benchmark compares it with the batches.
    quint64 refreshCount() const { return m_refreshes; }

private:
    void cbViewFilterChange(int index);
    void chbNoScrollClick(bool checked);
    void btnClearClick();
    void appendLines(const QList<QByteArray> &added);

    QPlainTextEdit *m_viewer;
    TMuxSession &m_session;
    TViewerLines m_lines;
    quint64 m_refreshes = 0;
    int m_shown = 0; // lines the viewer holds
};
