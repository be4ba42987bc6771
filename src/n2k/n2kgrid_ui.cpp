/*
 * A table model and view that show the list's Found devices, one row each. The model keeps its own
 * row count, changed only by refresh through a full model reset, while data reads the device for a
 * row from Found each time it is asked. The view installs a delegate that drops the selected state
 * while highlight is off, so a row can be selected yet drawn plain. The column widths fix the
 * view's width, which the device list window lays itself out from.
 */
#include "n2k/n2kgrid_ui.h"
#include "n2k/devicelist.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>

namespace
{

// The order matches the column numbers that cellText handles, 0 to 7.
const char *const Headers[TN2KGridModel::ColumnCount] = {
    "Manufacturer", "Model ID", "Serial No.", "Version", "LE (mA)", "SA", "DI", "SI"};
// Columns 0 to 4 (Manufacturer to LE) get the tint; SA, DI and SI are white.
constexpr int InfoColumns = 5; // product information on the tinted background

// Draws a selected row like any other while no device is chosen.
class TSelectionDelegate : public QStyledItemDelegate
{
public:
    // The grid is taken as the delegate's parent so that the delegate is deleted with the grid.
    TSelectionDelegate(const TN2KGrid &grid)
        : QStyledItemDelegate(const_cast<TN2KGrid *>(&grid)), m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        // Only the drawing changes; the selection model still holds the selected row.
        if (!m_grid.highlight()) o.state &= ~QStyle::State_Selected;
        // The focus rectangle is never drawn.
        o.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    const TN2KGrid &m_grid;
};

} // namespace

TN2KGridModel::TN2KGridModel(const TN2KDeviceList &list, QObject *parent)
    : QAbstractTableModel(parent), m_list(list)
{
    // The count at creation; after this only refresh changes it.
    m_rows = m_list.Count();
}

int TN2KGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TN2KGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TN2KGridModel::cellText(const TN2KDevice &d, int column) const
{
    switch (column) {
    case 0:
        return m_list.ManufacturerName(N2KManufacturerCode(d.N2KName));
    case 1:
        return d.ModelID;
    case 2:
        return d.SerialCode;
    case 3:
        return d.SoftwareVersion;
    case 4:
        // Load equivalency is in units of 50 mA, so a stored 2 shows as "100".
        return QString::number(int(d.LoadEquivalency) * 50);
    case 5:
        return QString::number(d.Address);
    case 6:
        // Device instance is the NAME's byte at bits 32 to 39, system instance its bits 56 to 59.
        return QString::number(N2KDeviceInstance(d.N2KName));
    case 7:
        return QString::number(N2KSystemInstance(d.N2KName));
    default:
        return {};
    }
}

QVariant TN2KGridModel::data(const QModelIndex &index, int role) const
{
    // Rows are checked against the list's count, which can differ from m_rows until the next
    // refresh.
    if (!index.isValid() || index.row() >= m_list.Count()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(*m_list.Found().at(index.row()), index.column());
    case Qt::BackgroundRole:
        return index.column() < InfoColumns ? QColor(224, 240, 248) : QColor(Qt::white);
    case Qt::ForegroundRole:
        // Every row's text uses the palette's window text colour, selected or not.
        return QApplication::palette().color(QPalette::WindowText);
    default:
        return {};
    }
}

QVariant TN2KGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(Headers[section]);
    return {};
}

void TN2KGridModel::refresh()
{
    // A reset makes attached views drop their rows and their selection.
    beginResetModel();
    m_rows = m_list.Count();
    endResetModel();
}

TN2KGrid::TN2KGrid(const TN2KDeviceList &list, QWidget *parent) : QTableView(parent), m_model(list)
{
    setObjectName(QStringLiteral("N2KGrid"));
    setModel(&m_model);
    setItemDelegate(new TSelectionDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Header cells in the hot-light colour with white text.
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: palette(link); color: white; "
                       "border: 1px solid grey;"
                       " padding-left: 2px; padding-top: 2px; }"));
    setStyleSheet(QStringLiteral("QTableView { gridline-color: lightgrey; }"));
    // The width is 21 plus the eight column widths: 21 + 711 = 732 pixels.
    int width = 21;
    for (int c = 0; c < TN2KGridModel::ColumnCount; ++c) {
        setColumnWidth(c, ColumnWidths[c]);
        width += ColumnWidths[c];
    }
    setGeometry(8, 8, width, 212);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int TN2KGrid::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection allows at most one selected row.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TN2KGrid::selectRow(int row)
{
    // Any row outside the device rows, -1 included, clears the selection.
    if (row < 0 || row >= deviceRows()) {
        clearSelection();
        return;
    }
    QTableView::selectRow(row);
}

void TN2KGrid::setHighlight(bool on)
{
    m_highlight = on;
    // Repainting makes the delegate draw the new highlight state at once.
    viewport()->update();
}
