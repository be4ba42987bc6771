#pragma once
// Common ground of the configuration pages' control logic: each page's
// controller shows the model in its controls and turns a user's change into
// the model update and the one sentence that carries it.
//
// Handlers hang on the signals that only a user raises (a combo box's
// activated, a button's clicked, an edited text), so filling the controls by
// program never reaches them; those marked guarded also do nothing while
// Updating is set. Every handler runs inside runGuarded: its errors go to the
// window's error display.

#include "nmea/sentence.h"

#include <QObject>
#include <QPalette>
#include <cstdint>
#include <functional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class TMuxConfig;
class TMuxSession;
class TUserDialogs;

struct TPageContext {
    TMuxConfig &config;
    TMuxSession &session;
    TUserDialogs &dialogs;
    // UpdateMainWindow: shows the model again after a change that alters
    // what the pages show.
    std::function<void()> refresh;
};

class TPageControl : public QObject
{
    Q_OBJECT
public:
    TPageControl(const TPageContext &context, QObject *parent);

protected:
    TMuxConfig &config() const { return m_context.config; }
    TMuxSession &session() const { return m_context.session; }
    uint32_t capabilities() const;
    bool updating() const;
    void sendAndWait(const QByteArray &text, ReplyKind kind);
    void refresh() const;

    void onChosen(QComboBox *box, std::function<void()> handler);
    void onClicked(QAbstractButton *button, std::function<void()> handler);
    // Enter confirms a text field.
    void onEnter(QLineEdit *edit, std::function<void()> handler);
    // Typing marks a text field as not yet confirmed.
    void markEdits(QLineEdit *edit);
    // Runs work as a handler: errors reach the error display.
    void guarded(const std::function<void()> &work) const;

private:
    TPageContext m_context;
};

// Shows an index; one outside the item list shows no selection.
void showIndex(QComboBox *box, int32_t index);
// The box's index, or the model's value when the box shows no selection (a
// value the list does not hold must not go out as -1).
int32_t chosenIndex(const QComboBox *box, int32_t modelValue);

// Edit state of a text field, shown by its colour.
enum class TFieldState { Normal, Edited, Rejected };
// normal: the colour role the field has when nothing is pending.
void setFieldState(QLineEdit *edit, TFieldState state, QPalette::ColorRole normal = QPalette::Base);
