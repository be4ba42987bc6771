#include "mainwindow/viewerdelegate.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <QVarLengthArray>

namespace
{

constexpr char16_t FirstChar = 32;
constexpr char16_t LastChar = 126;

// Printable ASCII only: anything else may need another font or shaping.
bool plain(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < FirstChar || c.unicode() > LastChar) return false;
    }
    return true;
}

} // namespace

bool TViewerDelegate::plainText(QByteArrayView text)
{
    for (const char c : text) {
        if (uchar(c) < FirstChar || uchar(c) > LastChar) return false;
    }
    return true;
}

bool TViewerDelegate::prepare(const QFont &font) const
{
    if (m_prepared && font == m_font) return m_usable;
    m_font = font;
    m_prepared = true;
    m_usable = false;
    // The style lays a cell's text out as one line; doing that once for
    // every character tells which glyph each gets and where it goes.
    QString all;
    for (char16_t c = FirstChar; c <= LastChar; ++c)
        all += QChar(c);
    QTextLayout layout(all, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return false;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return false; // a fallback font took part
    const QGlyphRun &run = runs.first();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.size() != all.size() || positions.size() != all.size()) return false;
    for (int i = 0; i < glyphs.size(); ++i) {
        if (glyphs.at(i) == 0) return false;
        m_glyphs[size_t(i)] = glyphs.at(i);
        const qreal next =
            i + 1 < positions.size() ? positions.at(i + 1).x() : line.naturalTextWidth();
        m_advances[size_t(i)] = next - positions.at(i).x();
    }
    // A fixed pitch: every character one advance, whatever its neighbours.
    for (const qreal advance : m_advances) {
        if (!qFuzzyCompare(advance, m_advances[0])) return false;
    }
    m_raw = run.rawFont();
    m_ascent = line.ascent();
    m_lineHeight = qRound(line.height());
    m_usable = m_raw.isValid();
    return m_usable;
}

void TViewerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool simple = !opt.text.isEmpty() && opt.features == QStyleOptionViewItem::HasDisplay &&
                        opt.direction == Qt::LeftToRight && opt.showDecorationSelected &&
                        opt.displayAlignment == (Qt::AlignLeft | Qt::AlignVCenter) &&
                        !(opt.state & (QStyle::State_Editing | QStyle::State_HasFocus)) &&
                        plain(opt.text) && prepare(opt.font);
    if (simple) ++m_directCells;
    if (!simple) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // The background and selection as the style draws them, then the text
    // where the style would have laid it out. The focus frame goes over the
    // text, so the one cell that has it is left to the style.
    const QString text = opt.text;
    opt.text.clear();
    opt.features = {};
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    opt.text = text;
    drawText(painter, opt, widget);
}

void TViewerDelegate::paintPlainText(QPainter *painter, const QStyleOptionViewItem &option) const
{
    if (option.text.isEmpty()) return;
    ++m_directCells;
    drawText(painter, option, option.widget);
}

void TViewerDelegate::drawText(QPainter *painter, const QStyleOptionViewItem &option,
                               const QWidget *widget) const
{
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    // Vertically centred on whole pixels, as the style aligns its layout.
    const int top = textRect.y() + (textRect.height() - m_lineHeight) / 2;
    const QPointF origin(textRect.x(), top + m_ascent);

    const QString &text = option.text;
    QVarLengthArray<quint32, 256> glyphs(text.size());
    QVarLengthArray<QPointF, 256> positions(text.size());
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const size_t c = size_t(text.at(i).unicode() - FirstChar);
        glyphs[i] = m_glyphs[c];
        positions[i] = QPointF(x, 0);
        x += m_advances[c];
    }
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setRawData(glyphs.constData(), positions.constData(), int(text.size()));

    QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QPen pen(option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // The style clips a cell's text to the cell.
    const bool clip =
        origin.x() + x > option.rect.right() + 1 || m_lineHeight > option.rect.height();
    const QPen oldPen = painter->pen();
    if (clip) {
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
    }
    painter->setPen(pen);
    painter->drawGlyphRun(origin, run);
    if (clip)
        painter->restore();
    else
        painter->setPen(oldPen);
}
