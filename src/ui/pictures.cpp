#include "ui/pictures.h"

#include <QPainter>
#include <QPainterPath>

QPixmap ConnectionPicture(bool connected)
{
    // A plug and a socket: joined and green while connected, apart and red
    // otherwise.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = connected ? QColor(0x2e, 0x9d, 0x3a) : QColor(0xc6, 0x28, 0x28);
    const qreal gap = connected ? 0 : 4;
    p.setPen(QPen(colour.darker(130), 1.2));
    p.setBrush(colour);
    // Plug body with two pins, facing right.
    p.drawRoundedRect(QRectF(3 - gap / 2, 7, 7, 10), 2, 2);
    p.drawRect(QRectF(10 - gap / 2, 9, 3, 1.6));
    p.drawRect(QRectF(10 - gap / 2, 13.4, 3, 1.6));
    // Socket body, facing left.
    p.drawRoundedRect(QRectF(13 + gap / 2, 7, 7, 10), 2, 2);
    // Cables.
    p.setPen(QPen(colour.darker(130), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.5, 12), QPointF(3 - gap / 2, 12));
    p.drawLine(QPointF(20 + gap / 2, 12), QPointF(23.5, 12));
    return pixmap;
}

QPixmap ProgramPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, size - 1, size - 1);
    p.setPen(QPen(QColor(0x0d, 0x3b, 0x66), 1));
    p.setBrush(QColor(0x1f, 0x6f, 0xb5));
    p.drawRoundedRect(box, size / 6.0, size / 6.0);
    // Three merging lines: the multiplexer's inputs meeting in one output.
    p.setPen(QPen(Qt::white, size / 14.0, Qt::SolidLine, Qt::RoundCap));
    const qreal l = size * 0.2, m = size * 0.55, r = size * 0.82, c = size / 2.0;
    for (const qreal y : {size * 0.28, c, size * 0.72})
        p.drawLine(QPointF(l, y), QPointF(m, c));
    p.drawLine(QPointF(m, c), QPointF(r, c));
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(ProgramPicture(size));
    return icon;
}
