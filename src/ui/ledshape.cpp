/*
 * Turns each TLedType into a closed QPainterPath inside a given box. It uses polygons through the
 * box's corners, edge midpoints and centre, or ellipses and rectangles. Half-height and half-width
 * shapes are centred by offsetting them a quarter of the other dimension. A value outside the enum
 * yields an empty path.
 */
#include "ui/ledshape.h"

#include <QPolygonF>
#include <QtMath>

namespace {

QPainterPath polygonPath(const QList<QPointF> &points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // Closing joins the last point to the first, so a stroke also draws the final edge.
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath LedShapePath(TLedType type, const QRectF &box)
{
    const qreal l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    const qreal w = box.width(), h = box.height();
    const QPointF c = box.center();
    QPainterPath path;
    switch (type) {
    case TLedType::ltDiamond:
        return polygonPath({{c.x(), t}, {r, c.y()}, {c.x(), b}, {l, c.y()}});
    case TLedType::ltEllipsHrz:
        // The quarter-height offset centres a half-height ellipse: in a box 12 high it spans t+3
        // to t+9.
        path.addEllipse(QRectF(l, t + h / 4, w, h / 2));
        return path;
    case TLedType::ltEllipsVrt:
        path.addEllipse(QRectF(l + w / 4, t, w / 2, h));
        return path;
    case TLedType::ltMoonLeft:
    case TLedType::ltMoonRight: {
        // A crescent: the disc less a disc shifted towards the open side.
        QPainterPath disc, bite;
        disc.addEllipse(box);
        // The bite moves 40% of the width, 4.8 on a 12-wide box. ltMoonLeft shifts it right, so
        // the crescent that remains lies on the left.
        const qreal shift = type == TLedType::ltMoonLeft ? w * 0.4 : -w * 0.4;
        bite.addEllipse(box.translated(shift, 0));
        return disc.subtracted(bite);
    }
    case TLedType::ltParallelBck:
        // Each side slants by a third of the width: the top edge stops a third short of the right,
        // and the bottom starts a third in from the left.
        return polygonPath({{l, t}, {r - w / 3, t}, {r, b}, {l + w / 3, b}});
    case TLedType::ltParallelFwd:
        return polygonPath({{l + w / 3, t}, {r, t}, {r - w / 3, b}, {l, b}});
    case TLedType::ltPentagon: {
        QList<QPointF> points;
        for (int i = 0; i < 5; ++i) {
            // Starting at -90 degrees puts the first vertex at the top centre. With 72 degrees
            // between vertices and y growing downward on screen, the points run clockwise.
            const qreal a = qDegreesToRadians(-90.0 + 72.0 * i);
            points.append({c.x() + w / 2 * qCos(a), c.y() + h / 2 * qSin(a)});
        }
        return polygonPath(points);
    }
    case TLedType::ltRound:
        path.addEllipse(box);
        return path;
    case TLedType::ltRectangleHrz:
        path.addRect(QRectF(l, t + h / 4, w, h / 2));
        return path;
    case TLedType::ltRectangleVrt:
        path.addRect(QRectF(l + w / 4, t, w / 2, h));
        return path;
    case TLedType::ltSquare:
        path.addRect(box);
        return path;
    case TLedType::ltTriangleDwn:
        return polygonPath({{l, t}, {r, t}, {c.x(), b}});
    case TLedType::ltTriangleLeft:
        return polygonPath({{r, t}, {r, b}, {l, c.y()}});
    case TLedType::ltTriangleRight:
        return polygonPath({{l, t}, {r, c.y()}, {l, b}});
    case TLedType::ltTriangleUp:
        return polygonPath({{c.x(), t}, {r, b}, {l, b}});
    }
    // Reached only for a value outside the enum, which yields the empty path.
    return path;
}
