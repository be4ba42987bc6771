/*
 * Base for the page controllers: the accessors forward to the shared context and session, and the
 * on* helpers attach a handler to a widget's user signal wrapped in guarded, so every handler runs
 * through runGuarded with the context's dialogs. The free functions move indexes and edit states
 * between widgets and the model.
 */
#include "mainwindow/pagecontrol.h"
#include "mainwindow/enterkey.h"
#include "mainwindow/guard.h"
#include "session/session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

TPageControl::TPageControl(const TPageContext &context, QObject *parent) : QObject(parent), m_context(context) {}

uint32_t TPageControl::capabilities() const
{
    return m_context.session.Capabilities();
}

bool TPageControl::updating() const
{
    return m_context.session.Updating();
}

void TPageControl::sendAndWait(const QByteArray &text, ReplyKind kind)
{
    m_context.session.SendAndWait(text, kind);
}

// An empty refresh function is allowed; then nothing is shown again.
void TPageControl::refresh() const
{
    if (m_context.refresh)
        m_context.refresh();
}

void TPageControl::guarded(const std::function<void()> &work) const
{
    runGuarded(m_context.dialogs, work);
}

void TPageControl::onChosen(QComboBox *box, std::function<void()> handler)
{
    // The controller is the connection's context object, so the connection ends when the
    // controller is destroyed; the handler is moved into the lambda and kept there.
    connect(box, &QComboBox::activated, this, [this, handler = std::move(handler)] { guarded(handler); });
}

void TPageControl::onClicked(QAbstractButton *button, std::function<void()> handler)
{
    connect(button, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] { guarded(handler); });
}

void TPageControl::onEnter(QLineEdit *edit, std::function<void()> handler)
{
    new TEnterKey(edit, [this, handler = std::move(handler)] { guarded(handler); });
}

void TPageControl::markEdits(QLineEdit *edit)
{
    // Only textEdited, not textChanged, so a setText by program leaves the field's colour alone.
    connect(edit, &QLineEdit::textEdited, this, [edit] { setFieldState(edit, TFieldState::Edited); });
}

void showIndex(QComboBox *box, int32_t index)
{
    // Example: with three items, index 5 or -2 becomes -1 and the box shows nothing.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

int32_t chosenIndex(const QComboBox *box, int32_t modelValue)
{
    const int index = box->currentIndex();
    return index >= 0 ? index : modelValue;
}

void setFieldState(QLineEdit *edit, TFieldState state, QPalette::ColorRole normal)
{
    // The palette starts from the application's palette for this widget, so a colour set earlier
    // on the field is replaced, not stacked.
    QPalette palette = QApplication::palette(edit);
    switch (state) {
    case TFieldState::Normal:
        // Normal copies the colour of role normal into Base; with the default role Base the field
        // gets its ordinary background back.
        palette.setColor(QPalette::Base, palette.color(normal));
        break;
    case TFieldState::Edited:
        palette.setColor(QPalette::Base, Qt::yellow);
        break;
    case TFieldState::Rejected:
        palette.setColor(QPalette::Base, Qt::red);
        break;
    }
    edit->setPalette(palette);
}
