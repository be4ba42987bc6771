#pragma once
// Paints the table cells from the model's roles and makes the cell editors:
// a line edit with the column's input mask, or a drop-down list for the
// columns chosen from one. The keys that commit or discard an edit go to
// the grid, which decides (TBaseGrid::editorKey).

#include <QStyledItemDelegate>

class TBaseGrid;

class TGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TGridDelegate(TBaseGrid &grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Commits go through the grid only: Qt's own commit on leaving a cell
    // must not store anything.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TBaseGrid &m_grid;
};
