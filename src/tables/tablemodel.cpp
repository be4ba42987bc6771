/*
 * Implements the shared base of the three table models. data, headerData and flags answer from the
 * subclass's column description (gridColumn) and its per-record cell(), and the row numbers of
 * column 0 are drawn here. Outside changes to the list go through listChanged, which throttles
 * refreshNow with a single-shot timer. refreshNow either compares rows with the snapshot kept by
 * keepShown and repaints the changed span, or resets the model when the count differs. User edits
 * call the subclass's do* hook, then repaint the whole row. m_rows is the count the view last saw
 * and may lag recordCount until the next refresh.
 */
#include "tables/tablemodel.h"

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

TTableModel::TTableModel(int columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
    // Single-shot so that one pending refresh covers any number of list changes arriving before it
    // fires; listChanged checks isActive rather than restarting it.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TTableModel::refreshNow);
}

int TTableModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invisible root has rows. The count is m_rows, what the view was last
    // told, not recordCount.
    return parent.isValid() ? 0 : m_rows;
}

int TTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

bool TTableModel::valid(const QModelIndex &index) const
{
    // Between a change of the list and the refresh the view may still ask
    // for rows that have gone.
    return index.isValid() && index.row() < m_rows && index.row() < recordCount();
}

QVariant TTableModel::data(const QModelIndex &index, int role) const
{
    // A row that has gone answers an invalid QVariant, so the view draws nothing for it.
    if (!valid(index)) return {};
    const int column = index.column();
    const TGridColumn c = gridColumn(column);
    // Roles answered from the column description alone come first and are the same for every row:
    // Text columns use the system fixed-width font, and Letter and row-number columns are centred.
    switch (role) {
    case KindRole:
        return int(c.kind);
    case HighlightRole:
        return c.highlighted;
    case Qt::FontRole:
        if (c.kind == TCellKind::Text) return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        break;
    case Qt::TextAlignmentRole:
        if (c.kind == TCellKind::Letter || c.kind == TCellKind::RowNumber)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        break;
    }
    // The row-number column never reaches cell(): it shows the 1-based row (row 0 shows "1") in
    // grey on the button colour, and nothing for any other role.
    if (c.kind == TCellKind::RowNumber) {
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(index.row() + 1);
        case Qt::BackgroundRole:
            return QGuiApplication::palette().color(QPalette::Button);
        case Qt::ForegroundRole:
            return QColor(128, 128, 128);
        default:
            return {};
        }
    }
    // A record with no background of its own is drawn white rather than in a palette colour; the
    // text colour always comes from the palette.
    if (role == Qt::BackgroundRole) {
        const QVariant own = cell(index.row(), column, role);
        return own.isValid() ? own : QVariant(QColor(Qt::white));
    }
    if (role == Qt::ForegroundRole) return QGuiApplication::palette().color(QPalette::WindowText);
    return cell(index.row(), column, role);
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections 0..columns-1 are described; vertical headers and out-of-range
    // sections get an invalid value.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns) return {};
    const TGridColumn c = gridColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        return c.caption;
    case GroupRole:
        return c.group;
    case ActiveRole:
        return c.active;
    case WidthRole:
        return c.width;
    case KindRole:
        return int(c.kind);
    default:
        return {};
    }
}

Qt::ItemFlags TTableModel::flags(const QModelIndex &index) const
{
    if (!valid(index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editability comes from the column description, so a column is editable in every row or in
    // none.
    if (gridColumn(index.column()).editable) f |= Qt::ItemIsEditable;
    return f;
}

void TTableModel::listChanged()
{
    // A shorter list is shown at once: the view must not ask for rows that
    // are gone. A longer or changed one waits for the next refresh slot.
    if (recordCount() < m_rows) {
        refreshNow();
        return;
    }
    // A refresh already scheduled will pick up this change too.
    if (m_timer.isActive()) return;
    // Before the first refresh the clock is invalid and counts as RefreshMs elapsed, so the first
    // change refreshes at once. A change 5 ms after a refresh starts the timer for the remaining
    // 15 ms.
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : RefreshMs;
    if (since >= RefreshMs)
        refreshNow();
    else
        m_timer.start(int(RefreshMs - since));
}

void TTableModel::refreshNow()
{
    // Stopping the timer keeps a pending refresh from running again right after this one;
    // restarting the clock makes the next listChanged wait a full RefreshMs.
    m_timer.stop();
    m_sinceRefresh.restart();
    // Same row count: only the span from the first to the last differing row is repainted, across
    // all columns. If rows 3 and 7 differ, one dataChanged covers rows 3..7. When no row differs
    // nothing is emitted and the refresh count stays put.
    if (recordCount() == m_rows) {
        int first = -1;
        int last = -1;
        for (int row = 0; row < m_rows; ++row) {
            if (shownDiffers(row)) {
                first = first < 0 ? row : first;
                last = row;
            }
        }
        // The snapshot is taken after the comparison, so the next refresh compares with what this
        // one shows.
        keepShown();
        if (first >= 0) {
            Q_EMIT dataChanged(index(first, 0), index(last, m_columns - 1));
            ++m_refreshes;
        }
        return;
    }
    // A different count lays the view out again. m_rows and the snapshot change between begin and
    // end, so the view never sees a count without its records. Only this path emits refreshed.
    beginResetModel();
    m_rows = recordCount();
    keepShown();
    endResetModel();
    ++m_refreshes;
    Q_EMIT refreshed();
}

void TTableModel::cellChanged(const QModelIndex &index)
{
    // A change of one field may change what other cells of the row show
    // (the Device cell after an input toggle, R after the data type).
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), m_columns - 1));
}

void TTableModel::allChanged()
{
    // With no rows only the headers are announced, because index(-1, …) would be invalid.
    if (m_rows > 0) Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void TTableModel::commit(const QModelIndex &index, const QString &text)
{
    if (!valid(index)) return;
    // If doCommit throws on text that does not convert, cellChanged is skipped and the exception
    // reaches the caller.
    doCommit(index.row(), index.column(), text);
    cellChanged(index);
}

bool TTableModel::clearField(const QModelIndex &index)
{
    // False when the row has gone or the subclass has nothing to clear there; the row is repainted
    // only on success.
    if (!valid(index) || !doClear(index.row(), index.column())) return false;
    cellChanged(index);
    return true;
}

bool TTableModel::toggle(const QModelIndex &index)
{
    if (!valid(index) || !doToggle(index.row(), index.column())) return false;
    cellChanged(index);
    return true;
}

void TTableModel::choose(const QModelIndex &index, int item)
{
    if (!valid(index)) return;
    // The default doChoose does nothing, yet the row is still repainted.
    doChoose(index.row(), index.column(), item);
    cellChanged(index);
}

void TTableModel::removeRecord(int row)
{
    // Brings m_rows and the snapshot up to the list first, so that the row index and
    // beginRemoveRows refer to the list as it is now.
    if (m_rows != recordCount()) refreshNow();
    if (row < 0 || row >= m_rows) return;
    beginRemoveRows({}, row, row);
    doRemove(row);
    m_rows = recordCount();
    // The snapshot is retaken inside the removal, so a later refresh does not see the following
    // rows shifting up as changes.
    keepShown();
    endRemoveRows();
}
