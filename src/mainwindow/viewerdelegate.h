#pragma once
// Paints the line view's cells. The style's own item painting lays every
// cell's text out and shapes it anew on each repaint, which at a saturated
// link was most of the user-interface thread's time. A cell of printable
// ASCII in a font that has all its glyphs needs none of that: its glyphs are
// looked up once and placed one advance apart, where the style would have put
// them. Anything else (other characters, a font without a fixed pitch, other
// alignment, right to left) goes the style's way.

#include <QRawFont>
#include <QStyledItemDelegate>

#include <array>

class TViewerDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Paints the text of an unselected cell without focus that the style
    // would leave otherwise empty, the way paint() does for such a cell. The
    // caller has made sure it can go that way: plainText() holds for the
    // text, plainFont() for the font, and it runs left to right. The line
    // view uses it to paint its rows without the per-cell round of style
    // options, model data and style calls.
    void paintPlainText(QPainter *painter, const QStyleOptionViewItem &option) const;
    bool plainFont(const QFont &font) const { return prepare(font); }
    static bool plainText(QByteArrayView text);

    // Cells painted without the style's text layout so far (for tests).
    quint64 directCells() const { return m_directCells; }

private:
    // The glyphs of the characters 32 to 126 in this font and where the
    // style's layout puts them; false when one is missing, a fallback font
    // is needed or the pitch is not fixed.
    bool prepare(const QFont &font) const;
    void drawText(QPainter *painter, const QStyleOptionViewItem &option,
                  const QWidget *widget) const;

    mutable QFont m_font;
    mutable bool m_prepared = false;
    mutable bool m_usable = false;
    mutable QRawFont m_raw;
    mutable std::array<quint32, 95> m_glyphs{};
    mutable std::array<qreal, 95> m_advances{};
    mutable qreal m_ascent = 0;
    mutable int m_lineHeight = 0;
    mutable quint64 m_directCells = 0;
};
