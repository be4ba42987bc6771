#include "mainwindow/viewerpanel.h"
#include "session/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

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
    // The viewer keeps as many lines as the list: appending is enough while
    // scrolling, and the viewer drops its oldest lines itself. Repaints wait
    // for the event loop, so one batch gives one repaint.
    const int blocks = m_lines.noScroll() ? 0 : TViewerLines::ScrollLimit + 1;
    if (m_viewer->maximumBlockCount() != blocks)
        m_viewer->setMaximumBlockCount(blocks);
    if (change.rebuild)
        m_viewer->setPlainText(m_lines.text());
    else if (!change.appended.isEmpty())
        m_viewer->appendPlainText(QString::fromLatin1(change.appended.join('\n')));
    else
        return;
    // The newest lines in view, whatever the viewer's height.
    if (!m_lines.noScroll())
        m_viewer->verticalScrollBar()->setValue(m_viewer->verticalScrollBar()->maximum());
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
    m_session.ViewFilter = ViewFilterOfIndex(index);
}

void TViewerPanel::chbNoScrollClick(bool checked)
{
    m_lines.setNoScroll(checked);
    m_viewer->clear();
}

void TViewerPanel::btnClearClick()
{
    m_lines.clear();
    m_viewer->clear();
}
