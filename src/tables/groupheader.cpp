/*
 * Paints the grid header from the model's header roles: each section gets its caption, grey or
 * lighter as ActiveRole says, and when any column has a group caption the header grows to two
 * lines. paintEvent then draws each group's caption across the upper half, over the sections the
 * base class has already painted.
 */
#include "tables/groupheader.h"
#include "tables/tablemodel.h"

#include <QPaintEvent>
#include <QPainter>

namespace
{

const QColor CaptionGrey(128, 128, 128);
const QColor InactiveGrey(192, 192, 192);

} // namespace

// Sections neither click nor resize, since TBaseGrid sets every width; a minimum of 0 lets a
// column shrink to nothing.
TGroupHeader::TGroupHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(0);
}

int TGroupHeader::lineHeight() const
{
    // One caption line: the font height plus 2, at least 16 pixels.
    return std::max(16, fontMetrics().height() + 2);
}

bool TGroupHeader::hasGroups() const
{
    if (!model()) return false;
    for (int i = 0; i < count(); ++i) {
        if (!model()->headerData(i, Qt::Horizontal, TTableModel::GroupRole).toString().isEmpty())
            return true;
    }
    return false;
}

QSize TGroupHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(lineHeight() * (hasGroups() ? 2 : 1));
    return size;
}

void TGroupHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(CaptionGrey);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    QRect caption = rect;
    // With groups the caption takes the lower half, leaving the upper half for paintEvent.
    if (hasGroups()) caption.setTop(rect.top() + rect.height() / 2);
    const bool active =
        model()->headerData(logicalIndex, Qt::Horizontal, TTableModel::ActiveRole).toBool();
    painter->setPen(active ? CaptionGrey : InactiveGrey);
    const QString text =
        model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    // The text is elided to the section width less one pixel on each side.
    painter->drawText(caption.adjusted(1, 0, -1, 0), Qt::AlignCenter,
                      fontMetrics().elidedText(text, Qt::ElideRight, caption.width() - 2));
    painter->restore();
}

void TGroupHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    if (!model() || !hasGroups()) return;
    // Each run of visible columns with the same group caption gets one
    // caption across the upper half.
    QPainter painter(viewport());
    const int half = height() / 2;
    int i = 0;
    // Collects each run of neighbouring columns with the same group caption; an empty caption
    // means no group and nothing is drawn.
    while (i < count()) {
        const QString group =
            model()->headerData(i, Qt::Horizontal, TTableModel::GroupRole).toString();
        int last = i;
        while (last + 1 < count() &&
               model()->headerData(last + 1, Qt::Horizontal, TTableModel::GroupRole).toString() ==
                   group)
            ++last;
        if (!group.isEmpty()) {
            int left = -1;
            int right = -1;
            // Hidden and zero-width columns are skipped: if columns 2 to 4 share a group and
            // column 3 is hidden, the span runs from the left of 2 to the right of 4.
            for (int c = i; c <= last; ++c) {
                if (isSectionHidden(c) || sectionSize(c) == 0) continue;
                const int x = sectionViewportPosition(c);
                if (left < 0) left = x;
                right = x + sectionSize(c);
            }
            // A group whose columns are all hidden draws nothing.
            if (left >= 0) {
                const QRect span(left, 0, right - left, half);
                painter.fillRect(span, palette().color(QPalette::Button));
                painter.setPen(CaptionGrey);
                painter.drawLine(span.bottomLeft(), span.bottomRight());
                painter.drawLine(span.topRight(), span.bottomRight() - QPoint(0, 0));
                painter.drawText(span, Qt::AlignCenter,
                                 fontMetrics().elidedText(group, Qt::ElideRight, span.width() - 2));
            }
        }
        i = last + 1;
    }
}
