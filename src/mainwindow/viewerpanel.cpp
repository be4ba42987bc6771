#include "mainwindow/viewerpanel.h"
#include "session/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

TViewerPanel::TViewerPanel(QPlainTextEdit *viewer, QComboBox *filter, QCheckBox *noScroll, QCheckBox *tagShow,
                           QPushButton *clear, TMuxSession &session, QObject *parent)
    : QObject(parent), m_viewer(viewer), m_session(session)
{
    connect(filter, &QComboBox::currentIndexChanged, this, &TViewerPanel::cbViewFilterChange);
    connect(noScroll, &QCheckBox::toggled, this, &TViewerPanel::chbNoScrollClick);
    connect(tagShow, &QCheckBox::toggled, this, [this](bool on) { m_lines.setShowTagBlocks(on); });
    connect(clear, &QPushButton::clicked, this, &TViewerPanel::btnClearClick);
}

void TViewerPanel::ShowSentence(const TSentence &sentence)
{
    m_lines.show(sentence);
}

void TViewerPanel::RefreshViewer()
{
    ++m_refreshes;
    const TViewerLines::Change change = m_lines.takeChange();
    if (change.rebuild) {
        m_viewer->setPlainText(m_lines.text());
        m_shown = int(m_lines.size());
    } else if (!change.appended.isEmpty()) {
        appendLines(change.appended);
    } else {
        return;
    }
    // The newest lines in view, whatever the viewer's height. Repaints wait
    // for the event loop, so one batch gives one repaint.
    if (!m_lines.noScroll())
        m_viewer->verticalScrollBar()->setValue(m_viewer->verticalScrollBar()->maximum());
}

void TViewerPanel::appendLines(const QList<QByteArray> &added)
{
    // One edit: the oldest lines out and the new ones in, so the viewer keeps
    // its length and its scroll position, and lays out only what it shows.
    QTextDocument *document = m_viewer->document();
    const int limit = TViewerLines::ScrollLimit + 1;
    const int drop = std::min(m_shown, std::max(0, m_shown + int(added.size()) - limit));
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (drop > 0) {
        cursor.setPosition(0);
        const QTextBlock keep = document->findBlockByNumber(drop);
        cursor.setPosition(keep.isValid() ? keep.position() : document->characterCount() - 1,
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        m_shown -= drop;
    }
    cursor.setPosition(document->characterCount() - 1);
    QString text = QString::fromLatin1(added.join('\n'));
    if (m_shown > 0)
        text.prepend(QLatin1Char('\n'));
    cursor.insertText(text);
    cursor.endEditBlock();
    m_shown = std::min(limit, m_shown + int(added.size()));
}

void TViewerPanel::setGreyed(bool greyed)
{
    QPalette palette = m_viewer->palette();
    const QPalette normal = QApplication::palette(m_viewer);
    palette.setColor(QPalette::Base, greyed ? normal.color(QPalette::Button) : normal.color(QPalette::Base));
    m_viewer->setPalette(palette);
}

void TViewerPanel::cbViewFilterChange(int index)
{
    m_session.setViewFilter(ViewFilterOfIndex(index));
}

void TViewerPanel::chbNoScrollClick(bool checked)
{
    m_lines.setNoScroll(checked);
    m_viewer->clear();
    m_shown = 0;
}

void TViewerPanel::btnClearClick()
{
    m_lines.clear();
    m_viewer->clear();
    m_shown = 0;
}
