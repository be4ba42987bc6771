/*
 * Connects the viewer's controls to the line list, the row model and the sentence statistics.
 * Sentences are first recorded in m_lines. When RefreshViewer() is called, or a zero-delay timer
 * fires after a sent line, applyChange() takes the pending change and hands it to the model,
 * unless paused. While paused, lines keep collecting in m_lines and are counted, and resuming
 * applies them as one change and returns the view to the end. The statistics take every received
 * sentence and are published on a timer only while the sentences tab is current.
 */
#include "mainwindow/viewerpanel.h"
#include "common/errors.h"
#include "mainwindow/guard.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/viewerlist.h"
#include "mainwindow/viewersentences.h"
#include "nmea/sentence.h"
#include "session/session.h"
#include "ui/userdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace
{

qint64 timeOfDay()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

TViewerPanel::TViewerPanel(const TMainFormUi &ui, TMuxSession &session, TUserDialogs &dialogs,
                           QObject *parent)
    : QObject(parent), m_ui(ui), m_session(session), m_dialogs(dialogs)
{
    m_clock.start();
    TNmeaViewer *viewer = ui.NmeaViewer;
    viewer->setLineModel(&m_model);
    // Both extra columns start hidden, along with the heading row. Their widths fit a sample of
    // their text plus a margin, ready for when they are shown.
    viewer->setColumnHidden(TViewerModel::TimeColumn, true);
    viewer->setColumnHidden(TViewerModel::SourceColumn, true);
    const QFontMetrics metrics(viewer->font());
    viewer->horizontalHeader()->resizeSection(
        TViewerModel::TimeColumn, metrics.horizontalAdvance(QStringLiteral("00:00:00.000")) + 16);
    viewer->horizontalHeader()->resizeSection(
        TViewerModel::SourceColumn, metrics.horizontalAdvance(QStringLiteral("N2K 0xFF")) + 16);
    viewer->setHeaderHidden(true);
    ui.SentencesView->setStats(&m_stats);

    connect(ui.cbViewFilter, &QComboBox::currentIndexChanged, this,
            &TViewerPanel::cbViewFilterChange);
    connect(ui.chbNoScroll, &QCheckBox::toggled, this, &TViewerPanel::chbNoScrollClick);
    connect(ui.chbTAGShow, &QCheckBox::toggled, this,
            [this](bool on) { m_lines.setShowTagBlocks(on); });
    connect(ui.btnClear, &QPushButton::clicked, this, &TViewerPanel::btnClearClick);
    connect(ui.chbTimeShow, &QCheckBox::toggled, this, [this](bool on) {
        m_ui.NmeaViewer->setColumnHidden(TViewerModel::TimeColumn, !on);
        m_ui.NmeaViewer->setHeaderHidden(!on && !m_ui.chbSourceShow->isChecked());
    });
    connect(ui.chbSourceShow, &QCheckBox::toggled, this, [this](bool on) {
        m_ui.NmeaViewer->setColumnHidden(TViewerModel::SourceColumn, !on);
        m_ui.NmeaViewer->setHeaderHidden(!on && !m_ui.chbTimeShow->isChecked());
    });
    connect(ui.chbSentShow, &QCheckBox::toggled, this, [this](bool on) { m_showSent = on; });
    connect(ui.chbLongHistory, &QCheckBox::toggled, this, &TViewerPanel::setLongHistory);
    connect(ui.btnPause, &QPushButton::toggled, this, &TViewerPanel::setPaused);
    // Requests go through the button's click, so its checked state and text stay in step with the
    // pause. Its toggled signal is what reaches setPaused().
    connect(viewer, &TNmeaViewer::pauseRequested, ui.btnPause, &QPushButton::click);
    connect(ui.SentencesView, &TSentencesView::pauseRequested, ui.btnPause, &QPushButton::click);
    connect(viewer, &TNmeaViewer::saveRequested, this,
            [this] { runGuarded(m_dialogs, [this] { saveVisibleLines(); }); });
    connect(ui.edtFind, &QLineEdit::textChanged, this, &TViewerPanel::findChanged);
    connect(ui.chbFindRegex, &QCheckBox::toggled, this, &TViewerPanel::findChanged);

    m_statsTimer.setInterval(StatsIntervalMs);
    connect(&m_statsTimer, &QTimer::timeout, this, &TViewerPanel::publishStats);
    connect(ui.ViewerTabs, &QTabWidget::currentChanged, this, [this](int index) {
        statsShown(m_ui.ViewerTabs->widget(index) == m_ui.SentencesView);
    });
    // A sent line shows at once, not only with the next received batch.
    m_sentRefresh.setSingleShot(true);
    m_sentRefresh.setInterval(0);
    connect(&m_sentRefresh, &QTimer::timeout, this, &TViewerPanel::updateLineView);
    m_floodRepaint.setSingleShot(true);
    connect(&m_floodRepaint, &QTimer::timeout, this, &TViewerPanel::applyChange);
}

void TViewerPanel::ShowSentence(const TSentence &sentence)
{
    if (sentence.Kind == rkSTAT) return;
    m_lines.show(sentence, timeOfDay());
    // Counted only for the paused label; the line itself waits in m_lines.
    if (m_paused) ++m_pausedLines;
}

void TViewerPanel::sentenceReceived(const TSentence &sentence)
{
    // Statistics take each received sentence, paused or not, timed by the panel's own clock.
    m_stats.add(TViewerLines::lookupKey(sentence), TLineSource::of(sentence), sentence.TagBlock,
                sentence.Text, CheckLine(sentence.Text), m_clock.elapsed());
}

void TViewerPanel::sentenceSent(const QByteArray &sentence)
{
    if (!m_showSent) return;
    QByteArray wire = FrameSentence(sentence);
    wire.chop(2); // CR LF
    m_lines.showSent(wire, timeOfDay());
    if (m_paused) ++m_pausedLines;
    // Several sends in one pass of the event loop restart the same zero-delay timer and lead to
    // one update.
    m_sentRefresh.start();
}

void TViewerPanel::RefreshViewer()
{
    ++m_refreshes;
    if (m_paused)
        showPausedCount();
    else
        updateLineView();
}

void TViewerPanel::updateLineView()
{
    if (m_paused) return;
    // Repaints go with the session's batches, every third one while flooded;
    // the timer only catches the lines of a batch that is not followed by
    // another.
    const qint64 since = m_lastApply.isValid() ? m_lastApply.elapsed() : FloodRepaintMs;
    // While flooded, a batch that arrives sooner than the flood interval is deferred, with half a
    // refresh of slack so a batch arriving just early still applies. The timer runs one refresh
    // past the interval, so a following batch normally applies first and stops it.
    if (m_flooded && since < FloodRepaintMs - TMuxSession::RefreshMs / 2) {
        if (!m_floodRepaint.isActive())
            m_floodRepaint.start(int(FloodRepaintMs - since) + TMuxSession::RefreshMs);
        return;
    }
    applyChange();
}

void TViewerPanel::applyChange()
{
    // Stops a deferred apply, since this one takes the pending change now. While paused nothing is
    // taken, so changes pile up in m_lines.
    m_floodRepaint.stop();
    if (m_paused) return;
    TViewerLines::Change change = m_lines.takeChange();
    // Flooded means the batch appended at least a screenful of rows, e.g. 25 new lines with 22
    // rows visible. A rebuild never counts.
    m_flooded = !change.rebuild && change.appended.size() >= visibleRows();
    m_lastApply.start();
    m_model.apply(std::move(change), m_lines);
}

int TViewerPanel::visibleRows() const
{
    const TNmeaViewer *viewer = m_ui.NmeaViewer;
    // Rows that fit in the viewport, at least 1. A 400-pixel viewport with 18-pixel rows gives 22.
    return std::max(1, viewer->viewport()->height() /
                           std::max(1, viewer->verticalHeader()->defaultSectionSize()));
}

void TViewerPanel::setPaused(bool paused)
{
    if (paused == m_paused) return;
    m_paused = paused;
    m_pausedLines = 0;
    // Keeps the button in step when the pause is set other than by clicking it.
    if (m_ui.btnPause->isChecked() != paused) m_ui.btnPause->setChecked(paused);
    m_ui.btnPause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    if (paused) {
        showPausedCount();
        return;
    }
    m_ui.lblPaused->clear();
    // Every line that came in while paused shows as one change, and the view follows the end
    // again.
    applyChange();
    m_ui.NmeaViewer->followEnd();
}

void TViewerPanel::showPausedCount()
{
    m_ui.lblPaused->setText(QStringLiteral("Paused: %1 new lines").arg(m_pausedLines));
}

void TViewerPanel::setGreyed(bool greyed)
{
    for (QWidget *view :
         {static_cast<QWidget *>(m_ui.NmeaViewer), static_cast<QWidget *>(m_ui.SentencesView)}) {
        QPalette palette = view->palette();
        const QPalette normal = QApplication::palette(view);
        // Greyed views take the button colour as background; otherwise the application's base
        // colour is restored.
        palette.setColor(QPalette::Base,
                         greyed ? normal.color(QPalette::Button) : normal.color(QPalette::Base));
        view->setPalette(palette);
    }
}

void TViewerPanel::cbViewFilterChange(int index)
{
    m_session.setViewFilter(ViewFilterOfIndex(index));
}

void TViewerPanel::chbNoScrollClick(bool checked)
{
    m_lines.setNoScroll(checked);
    // The user asked for an empty viewer: it empties even while paused.
    m_floodRepaint.stop();
    m_model.apply(m_lines.takeChange(), m_lines);
}

void TViewerPanel::btnClearClick()
{
    m_lines.clear();
    m_floodRepaint.stop();
    m_model.apply(m_lines.takeChange(), m_lines);
    m_pausedLines = 0;
    if (m_paused) showPausedCount();
    m_stats.clear();
}

void TViewerPanel::setLongHistory(bool on)
{
    m_lines.setHistory(on ? TViewerLines::LongHistory : TViewerLines::DefaultHistory);
    // While paused this applies nothing; the new history length shows on resume.
    applyChange();
}

void TViewerPanel::findChanged()
{
    QLineEdit *edit = m_ui.edtFind;
    const QString error = m_model.setFind(edit->text(), m_ui.chbFindRegex->isChecked());
    QPalette palette = QApplication::palette(edit);
    // An expression that fails to compile tints the field. Otherwise the fresh application palette
    // removes an earlier tint.
    if (!error.isEmpty()) palette.setColor(QPalette::Base, QColor(255, 200, 200));
    edit->setPalette(palette);
    edit->setToolTip(error.isEmpty() ? QStringLiteral("Shows only the lines that contain this text")
                                     : QStringLiteral("Not a regular expression: ") + error);
    // Refiltering may change the rows, so a following view is sent back to the bottom.
    if (m_ui.NmeaViewer->following()) m_ui.NmeaViewer->followEnd();
}

void TViewerPanel::statsShown(bool shown)
{
    if (shown) {
        // At once, unless the table was shown less than an interval ago.
        if (m_lastPublish < 0 || m_clock.elapsed() - m_lastPublish >= StatsIntervalMs)
            publishStats();
        m_statsTimer.start();
    } else {
        m_statsTimer.stop();
    }
}

void TViewerPanel::publishStats()
{
    m_lastPublish = m_clock.elapsed();
    m_stats.publish(m_lastPublish);
}

void TViewerPanel::saveVisibleLines()
{
    const QString txt = QLatin1String(LogExtension);
    const QString name =
        WithDefaultExtension(m_dialogs.saveFileName(MainSaveFilters(), LogFileFilter, txt), txt);
    if (name.isEmpty()) return;
    // Every row the find filter shows is saved, not only those on screen, with the shown columns
    // separated by tabs. It is written as Latin-1 with CR LF after each line.
    const QString text = m_ui.NmeaViewer->toPlainText();
    QByteArray bytes = text.toLatin1();
    bytes.replace('\n', "\r\n");
    if (!bytes.isEmpty()) bytes += "\r\n";
    QFile file(name);
    // A failed open, a short write or a failed flush throws EInOutError naming the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Unable to write to %1").arg(name));
}
