#pragma once
// The traffic viewer and its options: what the dispatcher hands over goes
// into the display list, and the line view follows the list once per batch
// unless the user has paused it. While the lines that come between two
// repaints fill the visible rows anyway, the view repaints at most every
// FloodRepaintMs: nobody reads lines that show for 20 ms, and each repaint
// costs the same whatever it shows. Every received line is counted for the
// "Sentences" view, which shows its table at most four times a second.

#include "mainwindow/viewerlines.h"
#include "mainwindow/viewermodel.h"
#include "mainwindow/viewerstats.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TMuxSession;
class TUserDialogs;
struct TMainFormUi;

class TViewerPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr int StatsIntervalMs = 250;
    static constexpr int FloodRepaintMs = 60;

    TViewerPanel(const TMainFormUi &ui, TMuxSession &session, TUserDialogs &dialogs,
                 QObject *parent = nullptr);

    // A received sentence that passed the view filter.
    void ShowSentence(const TSentence &sentence);
    // Every received sentence, for the "Sentences" view.
    void sentenceReceived(const TSentence &sentence);
    // A sentence the tool wrote to the device, as logged; shown as it went
    // on the wire.
    void sentenceSent(const QByteArray &sentence);
    void RefreshViewer();
    // Button-face background while the device's firmware is not supported.
    void setGreyed(bool greyed);

    // The line view stands still while paused; the display list, the log and
    // the dispatch go on.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    // Lines that came for the view while it was paused.
    qint64 pausedLines() const { return m_pausedLines; }

    // "Save visible lines as...": the lines the view shows, one a line.
    void saveVisibleLines();
    // Shows the counts as of now.
    void publishStats();

    const TViewerLines &lines() const { return m_lines; }
    TViewerModel &model() { return m_model; }
    TSentenceStats &stats() { return m_stats; }
    // Viewer refreshes so far; the benchmark compares it with the batches.
    quint64 refreshCount() const { return m_refreshes; }

private:
    void cbViewFilterChange(int index);
    void chbNoScrollClick(bool checked);
    void btnClearClick();
    void setLongHistory(bool on);
    void findChanged();
    void updateLineView();
    void applyChange();
    int visibleRows() const;
    void showPausedCount();
    void statsShown(bool shown);

    const TMainFormUi &m_ui;
    TMuxSession &m_session;
    TUserDialogs &m_dialogs;
    TViewerLines m_lines;
    TViewerModel m_model;
    TSentenceStats m_stats;
    QElapsedTimer m_clock;
    QTimer m_statsTimer;
    QTimer m_sentRefresh;
    QTimer m_floodRepaint;
    QElapsedTimer m_lastApply;
    bool m_flooded = false; // the last change filled the visible rows
    quint64 m_refreshes = 0;
    qint64 m_lastPublish = -1;
    qint64 m_pausedLines = 0;
    bool m_paused = false;
    bool m_showSent = false;
};
