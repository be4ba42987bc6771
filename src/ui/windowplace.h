#pragma once
// Where the auxiliary windows open: at the place they want, moved no more
// than needed to lie fully on the screen that shows their owner.

#include <QPoint>
#include <QRect>

class QWidget;

// frame moved into available; a frame larger than the screen keeps its top
// left corner on it.
QRect FitIntoScreen(QRect frame, const QRect &available);
// Moves window so that its frame's top left corner is at wanted, or as near
// as the owner's screen allows. The window's frame is taken as wide as the
// owner's while the system has not told it yet.
void PlaceOnScreen(QWidget *window, const QPoint &wanted, const QWidget *owner);
