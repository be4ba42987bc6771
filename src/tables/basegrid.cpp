/*
 * Shows one TTableModel record per row and routes every edit through the grid: the delegate hands
 * over the keys that end an edit, editorKey and editorChosen close the editor and only then commit
 * into the model, and closeEditor turns Qt's own submit into no hint. The grid tracks the open
 * editor in m_editor, sizes its columns from the model's header roles, and keeps the Delete button
 * enabled only while a column 0 cell is current and rows exist.
 */
#include "tables/basegrid.h"
#include "common/errors.h"
#include "tables/griddelegate.h"
#include "tables/groupheader.h"
#include "tables/tablemodel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

TBaseGrid::TBaseGrid(QWidget *parent) : QTableView(parent), m_header(new TGroupHeader(this))
{
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    setItemDelegate(new TGridDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // No horizontal scroll bar: fitColumns sets a minimum width that holds every column.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // Rows fit the fixed system font with 4 pixels to spare, never below 16.
    const int rowHeight = std::max(
        16, QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).height() + 4);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
}

void TBaseGrid::setTableModel(TTableModel *model)
{
    m_model = model;
    setModel(model);
    // Columns are fitted first, so that UpdateRows selects a cell in the final layout.
    connect(model, &TTableModel::refreshed, this, &TBaseGrid::UpdateRows);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &TBaseGrid::fitColumns);
    fitColumns();
    UpdateRows();
}

int TBaseGrid::neededWidth(int column) const
{
    // A least width of 0 means the column is hidden; fitColumns relies on that.
    const int least = m_model->headerData(column, Qt::Horizontal, TTableModel::WidthRole).toInt();
    if (least == 0) return 0;
    const auto kind =
        TCellKind(m_model->headerData(column, Qt::Horizontal, TTableModel::KindRole).toInt());
    const QString caption = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The caption plus 6 pixels is the floor for every kind.
    int width = std::max(least, m_header->fontMetrics().horizontalAdvance(caption) + 6);
    const QFontMetrics fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    switch (kind) {
    case TCellKind::Check:
        width = std::max(width, style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8);
        break;
    case TCellKind::RowNumber:
        width = std::max(width, fontMetrics().horizontalAdvance(QStringLiteral("00")) + 8);
        break;
    case TCellKind::Text:
    case TCellKind::Letter:
        // As many characters as the width held in the grid's fixed font.
        width = std::max(
            width, fixed.horizontalAdvance(QLatin1Char('0')) * std::max(1, (least - 4) / 8) + 8);
        break;
    case TCellKind::Status:
        width = std::max(width, fontMetrics().horizontalAdvance(QStringLiteral("NRSP")) + 8);
        break;
    default:
        break;
    }
    return width;
}

void TBaseGrid::fitColumns()
{
    if (!m_model) return;
    int total = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int width = neededWidth(c);
        setColumnHidden(c, width == 0);
        if (width > 0) setColumnWidth(c, width);
        total += width;
    }
    m_header->updateGeometry();
    // The header is fixed to one or two caption lines, depending on whether any column has a
    // group.
    m_header->setFixedHeight(m_header->sizeHint().height());
    // The sum of the visible column widths plus the vertical scroll bar and both frames.
    setMinimumWidth(total + verticalScrollBar()->sizeHint().width() + 2 * frameWidth() + 2);
    viewport()->update();
}

bool TBaseGrid::opensOnSelect(int) const
{
    return false;
}

void TBaseGrid::Delete()
{
    if (!m_model || m_model->rowCount() == 0) return;
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    // Any open editor is discarded first, so it does not outlive the row it edits.
    if (m_editor) closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    m_model->removeRecord(current.row());
    if (m_model->rowCount() == 0 && DeleteButton) DeleteButton->setEnabled(false);
    viewport()->update();
}

void TBaseGrid::UpdateRows()
{
    if (!m_model) return;
    const int rows = m_model->rowCount();
    if (rows == 0) {
        if (DeleteButton) DeleteButton->setEnabled(false);
        return;
    }
    // Keeps the current row where it can: row 7 with 5 rows left becomes row 4; with none current,
    // row 0. Column 1 is chosen because column 0 is the row number.
    const int row = std::clamp(currentIndex().isValid() ? currentIndex().row() : 0, 0, rows - 1);
    setCurrentIndex(m_model->index(row, 1));
    viewport()->update();
}

void TBaseGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Delete applies to the whole row, so it is offered only from the row number column.
    if (DeleteButton)
        DeleteButton->setEnabled(current.isValid() && current.column() == 0 && m_model &&
                                 m_model->rowCount() > 0);
    if (current.isValid() && opensOnSelect(current.column()) && isEnabled())
        edit(current, QAbstractItemView::AllEditTriggers, nullptr);
}

void TBaseGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Clears the record of the open editor before Qt deletes it, so openEditor never hands back a
    // closing editor.
    if (editor == m_editor) m_editor = nullptr;
    // Whatever the hint, nothing was committed: the cell shows the record.
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache
                                        ? QAbstractItemDelegate::NoHint
                                        : hint);
}

void TBaseGrid::reportError(const QString &text)
{
    if (onError) onError(text);
}

void TBaseGrid::editorKey(QWidget *editor, int key)
{
    // The index is taken before the editor closes, because closing may move the focus.
    const QModelIndex index = currentIndex();
    if (key == Qt::Key_Escape) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        setFocus();
        viewport()->update();
        return;
    }
    // The text is read before closing, since the editor is gone afterwards. A drop-down list
    // reaches this only with Escape, because the delegate passes its other keys on.
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        const QString text = edit->text();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        setFocus();
        try {
            // A text that does not convert raises EError; it goes to onError, and the record keeps
            // its old value.
            m_model->commit(index, text);
        } catch (const EError &e) {
            reportError(e.message());
        }
    }
    // The commit is made before the grid moves to the next row.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int row = index.row() + (key == Qt::Key_Up ? -1 : 1);
        // The row moves in the same column and stops at the first and last rows.
        if (row >= 0 && row < m_model->rowCount())
            setCurrentIndex(m_model->index(row, index.column()));
    }
    viewport()->update();
}

void TBaseGrid::editorChosen(QWidget *editor, int item)
{
    const QModelIndex index = currentIndex();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus();
    m_model->choose(index, item);
}

void TBaseGrid::keyPressEvent(QKeyEvent *event)
{
    // With no rows the view handles every key as usual.
    if (!m_model || m_model->rowCount() == 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    const QModelIndex index = currentIndex();
    switch (event->key()) {
    case Qt::Key_Delete:
        if (index.column() == 0)
            Delete();
        else
            m_model->clearField(index);
        viewport()->update();
        return;
    // Return and Enter are consumed here, so the view does nothing with them.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without an open editor the cell holds the stored value: nothing to commit.
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

void TBaseGrid::mousePressEvent(QMouseEvent *event)
{
    // The base class runs first, so a click on a check box also makes that cell current.
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !m_model) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // The model toggles only where the cell is a check box and reports true when a bit changed.
    if (index.isValid() && m_model->toggle(index)) viewport()->update();
}
