/*
 * Keeps auxiliary windows on their owner's screen. PlaceOnScreen works out the frame size and the
 * screen, and FitIntoScreen shifts the frame by the least amount.
 */
#include "ui/windowplace.h"

#include <QScreen>
#include <QWidget>

QRect FitIntoScreen(QRect frame, const QRect &available)
{
    if (frame.right() > available.right()) frame.moveRight(available.right());
    if (frame.bottom() > available.bottom()) frame.moveBottom(available.bottom());
    if (frame.left() < available.left()) frame.moveLeft(available.left());
    if (frame.top() < available.top()) frame.moveTop(available.top());
    return frame;
}

void PlaceOnScreen(QWidget *window, const QPoint &wanted, const QWidget *owner)
{
    QSize frame = window->frameGeometry().size();
    // Equal frame and client sizes mean no decoration is known yet, so the owner's decoration size
    // is added as the estimate.
    if (owner && frame == window->size()) frame += owner->frameGeometry().size() - owner->size();
    const QScreen *screen = owner ? owner->screen() : window->screen();
    // Without a screen there is no area to fit into, so the window goes to wanted unchanged.
    if (!screen) {
        window->move(wanted);
        return;
    }
    window->move(FitIntoScreen(QRect(wanted, frame), screen->availableGeometry()).topLeft());
}
