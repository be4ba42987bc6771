#pragma once
// The "Sentences" view: the statistics table, sortable by any column.

#include <QTreeView>

class QSortFilterProxyModel;
class TSentenceStats;

class TSentencesView : public QTreeView
{
    Q_OBJECT
public:
    explicit TSentencesView(QWidget *parent = nullptr);

    void setStats(TSentenceStats *stats);
    QSortFilterProxyModel *proxy() const { return m_proxy; }

Q_SIGNALS:
    void pauseRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSortFilterProxyModel *m_proxy;
};
