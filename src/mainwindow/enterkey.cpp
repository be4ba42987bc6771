/*
 * Turns Return or Enter in a control into a single call of the stored action. The filter is
 * installed on the control and, for an editable combo box, on its line edit too, and it consumes
 * the key.
 */
#include "mainwindow/enterkey.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

// Parented to the control, so the filter is destroyed with it.
TEnterKey::TEnterKey(QWidget *control, std::function<void()> action) : QObject(control), m_action(std::move(action))
{
    control->installEventFilter(this);
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
}

bool TEnterKey::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    m_action();
    return true;
}
