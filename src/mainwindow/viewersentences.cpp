/*
 * Shows the sentence statistics in a tree view through a sort proxy. setStats makes the statistics
 * model the proxy's source and sizes the first six columns, while the last one stretches. The
 * proxy sorts by the model's SortRole values and re-sorts as rows change. A bare Space key is
 * turned into pauseRequested instead of reaching the tree view.
 */
#include "mainwindow/viewersentences.h"
#include "mainwindow/viewerstats.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>

TSentencesView::TSentencesView(QWidget *parent)
    : QTreeView(parent), m_proxy(new QSortFilterProxyModel(this))
{
    // The model answers SortRole with numbers for the number columns, so a count of 10 sorts after
    // 9 and not before it.
    m_proxy->setSortRole(TSentenceStats::SortRole);
    // Rows keep the chosen order as publish changes and inserts them.
    m_proxy->setDynamicSortFilter(true);
    setModel(m_proxy);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    sortByColumn(TSentenceStats::SentenceColumn, Qt::AscendingOrder);
    header()->setStretchLastSection(true);
}

void TSentencesView::setStats(TSentenceStats *stats)
{
    m_proxy->setSourceModel(stats);
    // Wide enough for the widest value they take, so they do not jump.
    const QFontMetrics metrics(font());
    // Each column is as wide as its sample text plus 16 pixels, measured in the view's font as it
    // is when setStats runs.
    const int widths[] = {metrics.horizontalAdvance(QStringLiteral("GPRMCXX")),
                          metrics.horizontalAdvance(QStringLiteral("N2K 0xFFX")),
                          metrics.horizontalAdvance(QStringLiteral("99999999")),
                          metrics.horizontalAdvance(QStringLiteral("Rate/sXX")),
                          metrics.horizontalAdvance(QStringLiteral("Last (s)XX")),
                          metrics.horizontalAdvance(QStringLiteral("Checksum errorsX"))};
    for (int c = 0; c < int(std::size(widths)); ++c)
        header()->resizeSection(c, widths[c] + 16);
}

void TSentencesView::keyPressEvent(QKeyEvent *event)
{
    // Accepted and returned, so the tree view's own Space handling never runs.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Space) {
        Q_EMIT pauseRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
