/*
 * Draws a fixed 13-pixel lamp whose outline comes from LedShapePath, filled with the on or off
 * colour and edged according to the border style. Every setter repaints, and setLedOn also counts
 * and reports real changes. The border-style and 3D setters keep each other consistent. Mouse
 * presses and releases are forwarded as signals, with clicked added only when the release lands
 * inside the widget.
 */
#include "ui/amadvled.h"

#include <QMouseEvent>
#include <QPainter>

// An unlit lamp starts in the palette's button colour.
TAMAdvLed::TAMAdvLed(QWidget *parent) : QWidget(parent), m_colorOff(palette().color(QPalette::Button))
{
    setFixedSize(RunTimeSize, RunTimeSize);
}

void TAMAdvLed::setLedOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    // The count grows only on real changes: setLedOn(true), setLedOn(true), setLedOn(false) from
    // off leaves it at 2.
    ++m_changes;
    Q_EMIT ledStateChanged(this, m_on, m_changes);
    update();
}

void TAMAdvLed::setColorOn(const QColor &c)
{
    m_colorOn = c;
    update();
}

void TAMAdvLed::setColorOff(const QColor &c)
{
    m_colorOff = c;
    update();
}

void TAMAdvLed::setLedType(TLedType type)
{
    m_type = type;
    update();
}

void TAMAdvLed::setBorderStyle(BorderStyle style)
{
    m_border = style;
    if (style != bsNone)
        m_ctl3D = true;
    update();
}

void TAMAdvLed::setCtl3D(bool on)
{
    m_ctl3D = on;
    if (!on)
        m_border = bsNone;
    update();
}

void TAMAdvLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Straight shapes stay crisp on the pixel grid; curved ones need smoothing.
    const bool curved = m_type == TLedType::ltRound || m_type == TLedType::ltEllipsHrz ||
                        m_type == TLedType::ltEllipsVrt || m_type == TLedType::ltMoonLeft ||
                        m_type == TLedType::ltMoonRight || m_type == TLedType::ltPentagon;
    p.setRenderHint(QPainter::Antialiasing, curved);
    // Inset by half a pixel, so a 1-pixel pen centred on the outline stays within the widget's
    // pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = LedShapePath(m_type, box);
    const QColor fill = m_on ? m_colorOn : m_colorOff;
    const QColor dark = palette().color(QPalette::Shadow);
    const QColor light = palette().color(QPalette::Light);

    p.fillPath(shape, fill);
    switch (m_border) {
    case bsNone:
        // With no border the outline is a darker shade of the fill (darker(150)), so the lamp
        // keeps a visible edge.
        p.strokePath(shape, QPen(fill.darker(150), 1));
        break;
    case bsSingle:
        p.strokePath(shape, QPen(dark, 1));
        break;
    case bsLowered:
    case bsRaised: {
        // Light from the top left: the upper half of the outline lit for a
        // raised lamp, shaded for a lowered one.
        const QColor upper = m_border == bsRaised ? light : dark;
        const QColor lower = m_border == bsRaised ? dark : light;
        p.save();
        // The same outline is stroked twice, each time clipped to one half; at 13 pixels the split
        // falls at 6.5.
        p.setClipRect(QRectF(0, 0, width(), height() / 2.0));
        p.strokePath(shape, QPen(upper, 1));
        p.setClipRect(QRectF(0, height() / 2.0, width(), height() / 2.0));
        p.strokePath(shape, QPen(lower, 1));
        p.restore();
        break;
    }
    }
}

void TAMAdvLed::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT mouseDown(event);
}

void TAMAdvLed::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT mouseUp(event);
    // A release outside the lamp still sends mouseUp but not clicked.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
