#include "mainwindow/viewerlist.h"
#include "mainwindow/viewerdelegate.h"
#include "mainwindow/viewermodel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QScrollBar>
#include <algorithm>
#include <numeric>

namespace
{

// Marks the scroll bar changes the view makes itself, so they are not taken
// for the user's.
class TOwnScroll
{
public:
    explicit TOwnScroll(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~TOwnScroll() { m_flag = m_was; }

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

TNmeaViewer::TNmeaViewer(QWidget *parent) : QTableView(parent)
{
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new TViewerDelegate(this));
    horizontalHeader()->setSectionsMovable(false);
    // Hiding or widening the time and source columns makes room for lines.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section != TViewerModel::LineColumn) fitLineColumn();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TNmeaViewer::scrolled);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TNmeaViewer::rangeChanged);
}

void TNmeaViewer::setHeaderHidden(bool hidden)
{
    horizontalHeader()->setHidden(hidden);
}

bool TNmeaViewer::isHeaderHidden() const
{
    return horizontalHeader()->isHidden();
}

void TNmeaViewer::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
        fitLineColumn();
    }
}

void TNmeaViewer::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitLineColumn();
}

void TNmeaViewer::fitLineColumn()
{
    // The rest of the width, but wide enough for the longest line: a
    // narrower view scrolls sideways rather than cutting lines off.
    QHeaderView *columns = horizontalHeader();
    if (columns->count() <= TViewerModel::LineColumn) return;
    int others = 0;
    for (int c = 0; c < TViewerModel::LineColumn; ++c)
        others += columns->isSectionHidden(c) ? 0 : columns->sectionSize(c);
    const qsizetype characters = m_model ? m_model->longestLine() : 0;
    m_fittedLongest = characters;
    // The font has a fixed pitch.
    const int longest = fontMetrics().horizontalAdvance(QLatin1Char('0')) * int(characters) + 8;
    const int width = std::max(longest, viewport()->width() - others);
    if (columns->sectionSize(TViewerModel::LineColumn) != width)
        columns->resizeSection(TViewerModel::LineColumn, width);
}

void TNmeaViewer::paintEvent(QPaintEvent *event)
{
    if (!paintPlainRows(event->rect())) QTableView::paintEvent(event);
}

bool TNmeaViewer::paintPlainRows(const QRect &area)
{
    // At full traffic every row is new at each repaint, and the table's own
    // round per cell (a style option, several model queries, the style's
    // item painting for a cell that has nothing but text) cost more than
    // the text. Rows that show only their line, with nothing selected, no
    // focus frame and no hover effect to draw, are painted here; anything
    // else goes the table's way. A row that cannot go this way sends the
    // whole repaint the table's way, so nothing is painted twice.
    auto *delegate = qobject_cast<TViewerDelegate *>(itemDelegate());
    if (!m_model || !delegate || !isColumnHidden(TViewerModel::TimeColumn) ||
        !isColumnHidden(TViewerModel::SourceColumn) || isColumnHidden(TViewerModel::LineColumn) ||
        showGrid() || alternatingRowColors() || layoutDirection() != Qt::LeftToRight ||
        !delegate->plainFont(font()))
        return false;
    if (selectionModel() && selectionModel()->hasSelection()) return false;
    // Fusion draws nothing for a hovered row; other styles may.
    if (viewport()->underMouse() && style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return false;
    const int first = rowAt(area.top());
    if (first < 0) return false; // only background: cheap the table's way too
    int last = rowAt(area.bottom());
    if (last < 0) last = m_model->rowCount() - 1;
    // The current cell shows its focus frame the table's way.
    const QModelIndex current = currentIndex();
    const int focusRow = (hasFocus() || viewport()->hasFocus()) && current.isValid() &&
                                 current.column() == TViewerModel::LineColumn
                             ? current.row()
                             : -1;
    for (int row = first; row <= last; ++row) {
        if (!TViewerDelegate::plainText(m_model->line(row).text)) return false;
    }

    QStyleOptionViewItem base;
    initViewItemOption(&base);
    QStyleOptionViewItem option = base;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QPalette palette = option.palette;
    const int x = columnViewportPosition(TViewerModel::LineColumn);
    const int width = columnWidth(TViewerModel::LineColumn);
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row) {
        option.rect = QRect(x, rowViewportPosition(row), width, rowHeight(row));
        if (row == focusRow) {
            QStyleOptionViewItem cell = base;
            cell.rect = option.rect;
            cell.state |= QStyle::State_HasFocus;
            if (cell.state & QStyle::State_Enabled) cell.palette.setCurrentColorGroup(QPalette::Normal);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
            delegate->paint(&painter, cell, current);
            continue;
        }
        option.text = QString::fromLatin1(m_model->line(row).text);
        // A line in its own colour, as the delegate's style option has it.
        const QVariant colour =
            m_model->data(m_model->index(row, TViewerModel::LineColumn), Qt::ForegroundRole);
        option.palette = palette;
        if (colour.isValid()) option.palette.setBrush(QPalette::Text, colour.value<QColor>());
        delegate->paintPlainText(&painter, option);
    }
    ++m_plainPaints;
    return true;
}

void TNmeaViewer::setLineModel(TViewerModel *model)
{
    m_model = model;
    setModel(model);
    model->setShiftInPlace(m_follow);
    fitLineColumn();
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                if (first == 0) rowsDroppedAtTop(last + 1);
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        fitLineColumn();
        followEnd();
    });
    // New lines widen the column only when longer than any before.
    auto longerLines = [this] {
        if (m_model->longestLine() != m_fittedLongest) fitLineColumn();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, longerLines);
    connect(model, &QAbstractItemModel::dataChanged, this, longerLines);
}

void TNmeaViewer::rowsDroppedAtTop(int count)
{
    if (m_follow) return;
    // The lines in view stay in view: the rows above them went away.
    QScrollBar *bar = verticalScrollBar();
    const TOwnScroll own(m_scrolling);
    bar->setValue(std::max(0, bar->value() - count));
}

void TNmeaViewer::scrolled(int value)
{
    if (m_scrolling) return;
    setFollow(value >= verticalScrollBar()->maximum());
}

void TNmeaViewer::setFollow(bool follow)
{
    m_follow = follow;
    // Lines in view stay put only for a reader who scrolled away.
    if (m_model) m_model->setShiftInPlace(follow);
}

void TNmeaViewer::rangeChanged(int, int maximum)
{
    if (!m_follow) return;
    const TOwnScroll own(m_scrolling);
    verticalScrollBar()->setValue(maximum);
}

void TNmeaViewer::followEnd()
{
    setFollow(true);
    const TOwnScroll own(m_scrolling);
    scrollToBottom();
}

QList<int> TNmeaViewer::shownColumns() const
{
    QList<int> columns;
    if (!model()) return columns;
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (!isColumnHidden(c)) columns << c;
    }
    return columns;
}

QString TNmeaViewer::textOfRows(const QList<int> &rows) const
{
    const QList<int> columns = shownColumns();
    QStringList lines;
    lines.reserve(rows.size());
    for (int row : rows)
        lines << m_model->rowText(row, columns);
    return lines.join(QLatin1Char('\n'));
}

QString TNmeaViewer::toPlainText() const
{
    if (!m_model) return {};
    QList<int> rows(m_model->rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    return textOfRows(rows);
}

QString TNmeaViewer::selectedText() const
{
    if (!m_model || !selectionModel()) return {};
    QList<int> rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return textOfRows(rows);
}

void TNmeaViewer::copySelection() const
{
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text + QLatin1Char('\n'));
}

void TNmeaViewer::copyAll() const
{
    const QString text = toPlainText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text + QLatin1Char('\n'));
}

QMenu *TNmeaViewer::createContextMenu()
{
    auto *menu = new QMenu(this);
    QAction *copy = menu->addAction(QStringLiteral("&Copy"), this, &TNmeaViewer::copySelection);
    copy->setObjectName(QStringLiteral("miViewerCopy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selectionModel() && selectionModel()->hasSelection());
    QAction *all = menu->addAction(QStringLiteral("Copy &all"), this, &TNmeaViewer::copyAll);
    all->setObjectName(QStringLiteral("miViewerCopyAll"));
    QAction *save = menu->addAction(QStringLiteral("&Save visible lines as..."), this,
                                    &TNmeaViewer::saveRequested);
    save->setObjectName(QStringLiteral("miViewerSave"));
    const bool any = m_model && m_model->rowCount() > 0;
    all->setEnabled(any);
    save->setEnabled(any);
    return menu;
}

void TNmeaViewer::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TNmeaViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_End) {
        // End goes back to the stream without touching the selection.
        followEnd();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Space) {
        Q_EMIT pauseRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
