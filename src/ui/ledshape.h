#pragma once
// The outline of each lamp shape of TAMAdvLed, fitted into a rectangle.

#include <QPainterPath>
#include <QRectF>

enum class TLedType {
    ltDiamond,
    ltEllipsHrz,
    ltEllipsVrt,
    ltMoonLeft,
    ltMoonRight,
    ltParallelBck,
    ltParallelFwd,
    ltPentagon,
    ltRound,
    ltRectangleHrz,
    ltRectangleVrt,
    ltSquare,
    ltTriangleDwn,
    ltTriangleLeft,
    ltTriangleRight,
    ltTriangleUp,
};

QPainterPath LedShapePath(TLedType type, const QRectF &box);
