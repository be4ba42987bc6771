#pragma once
// Enter (or Return) in a control as one event. An editable combo box passes
// the key between itself and its line edit, so the line edit's own signal
// can come twice for one key press; this filter acts once and consumes it.

#include <QObject>
#include <functional>

class QWidget;

class TEnterKey : public QObject
{
    Q_OBJECT
public:
    // Installs itself on the control (and its line edit, when it has one).
    TEnterKey(QWidget *control, std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_action;
};
