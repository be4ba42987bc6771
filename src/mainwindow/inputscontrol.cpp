/*
 * Connects the controls of the inputs/outputs page to the multiplexer configuration. wire() hooks
 * each combo box, check box and talker ID field to a handler once. apply() copies the
 * configuration into the controls and sets which of them are visible. Each handler reads the page
 * back into the configuration and sends the matching command through sendAndWait, and some of them
 * then call refresh(). The priority, time-out and route handlers return at once while updating()
 * is true. A refused talker ID is thrown as ETalkerID.
 */
#include "mainwindow/inputscontrol.h"
#include "common/errors.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "mainwindow/inputspage.h"
#include "mainwindow/pagerules.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

namespace {

// Two letters or digits, shown in upper case. A blank stays possible, as an
// unfilled position of the field: the talker ID rules refuse it with their
// own message.
class TTalkerIdValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Upper-cases the text in place, so typed lower-case letters are shown and stored as capitals.
    // Any character other than A–Z, 0–9 or a space makes the whole input Invalid, and QLineEdit
    // then refuses the keystroke. Otherwise the result is always Acceptable, never Intermediate.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        for (const QChar ch : std::as_const(input)) {
            const bool letter = ch >= QLatin1Char('A') && ch <= QLatin1Char('Z');
            const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
            if (!letter && !digit && ch != QLatin1Char(' '))
                return Invalid;
        }
        return Acceptable;
    }
};

// The Delete key and leaving a talker ID field.
class TTalkerIdEvents : public QObject
{
public:
    // Parented to the edit, so the filter lives as long as the field.
    TTalkerIdEvents(QLineEdit *edit, std::function<void()> onDelete, std::function<void()> onExit)
        : QObject(edit), m_onDelete(std::move(onDelete)), m_onExit(std::move(onExit))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Delete is consumed. Instead of removing one character, the callback empties the whole
        // field.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            m_onDelete();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // A message box or a menu taking the focus is no leaving of the
            // field.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_onExit();
        }
        return false;
    }

private:
    std::function<void()> m_onDelete;
    std::function<void()> m_onExit;
};

} // namespace

TInputsControl::TInputsControl(TInputsPage &page, const TPageContext &context, QObject *parent)
    : TPageControl(context, parent), m_page(page)
{
    wire();
}

QList<QLineEdit *> TInputsControl::talkerFields() const
{
    // The order matters: the four input fields in input order, then the conversion field at index
    // 4. edtTalkIDKeyPress uses this order to turn StoreTalkerIds' rejected index back into a
    // field.
    return {m_page.edtTalkID[0], m_page.edtTalkID[1], m_page.edtTalkID[2], m_page.edtTalkID[3],
            m_page.edtTalkIDConv};
}

void TInputsControl::wire()
{
    TInputsPage &p = m_page;
    // All six speed boxes share one handler that is told which box changed, because input 4 and
    // output 1 hold one shared value, BaudIn4Out1.
    for (QComboBox *box : {p.cbBaudIn[0], p.cbBaudIn[1], p.cbBaudIn[2], p.cbBaudIn[3], p.cbBaudOut[0], p.cbBaudOut[1]})
        onChosen(box, [this, box] { cbBaudIOChange(box); });
    // The four input priorities and the NMEA 2000 priority share one handler, which rereads all
    // five and sends them in one command.
    for (QComboBox *box : {p.cbPrioIn[0], p.cbPrioIn[1], p.cbPrioIn[2], p.cbPrioIn[3], p.cbPrioN2K})
        onChosen(box, [this] { cbPrioChange(); });
    onChosen(p.cbPrioTimeout, [this] { cbPrioTimeoutChange(); });
    for (int i = 0; i < 4; ++i) {
        onClicked(p.chbRouteInOut1[i], [this] { chbRouteClick(); });
        onClicked(p.chbRouteInOut2[i], [this] { chbRouteClick(); });
        onChosen(p.cbModeIn[i], [this] { cbModeInChange(); });
    }
    for (QCheckBox *box : {p.chbRouteConvOut1, p.chbRouteConvOut2, p.chbRouteN2KOut1, p.chbRouteN2KOut2})
        onClicked(box, [this] { chbRouteClick(); });
    // Output host-data modes go through the route handler, because one default-routes command
    // carries both route masks and both output modes.
    for (QComboBox *box : p.cbModeOut)
        onChosen(box, [this] { chbRouteClick(); });
    for (QLineEdit *edit : talkerFields()) {
        edit->setValidator(new TTalkerIdValidator(edit));
        markEdits(edit);
        onEnter(edit, [this] { edtTalkIDKeyPress(); });
        // Leaving is checked once the focus has moved: the check may put it
        // back and show a message, neither of which belongs in the move.
        const QPointer<QLineEdit> field(edit);
        // A field that went off meanwhile (Disconnect took the focus) has
        // been emptied and greyed; there is nothing left to check.
        const auto exit = [this, field] {
            if (field && field->isEnabled())
                guarded([this, field] { edtTalkIDExit(field); });
        };
        // The exit check is posted with a zero-delay single shot on this object. It therefore runs
        // after the focus change has finished, and it is dropped if this object is destroyed
        // first.
        new TTalkerIdEvents(
            edit, [this, edit] { guarded([this, edit] { edtTalkIDKeyDown(edit); }); },
            [this, exit] { QTimer::singleShot(0, this, exit); });
    }
}

void TInputsControl::apply()
{
    TInputsPage &p = m_page;
    TMuxConfig &c = config();
    // NormaliseForDisplay may change c before the view is derived, so both InputsViewOf and the
    // controls see the normalised values.
    NormaliseForDisplay(c);
    const TInputsView v = InputsViewOf(c, capabilities());

    p.cbBaudIn[0]->setEnabled(v.baudIn1Enabled);
    // Input 4's speed, priority, Out 1 route box and mode hide together under input4Shown. Its Out
    // 2 route box follows its own flag further down.
    for (QWidget *w : {static_cast<QWidget *>(p.cbBaudIn[3]), static_cast<QWidget *>(p.cbPrioIn[3]),
                       static_cast<QWidget *>(p.chbRouteInOut1[3]), static_cast<QWidget *>(p.cbModeIn[3])})
        w->setVisible(v.input4Shown);
    p.lblAISMobEnabled->setVisible(v.mobLabelShown);
    for (int i = 0; i < 4; ++i)
        p.edtTalkID[i]->setVisible(v.talkIdShown[i]);
    for (QWidget *w : {static_cast<QWidget *>(p.chbRouteInOut2[0]), static_cast<QWidget *>(p.chbRouteInOut2[1]),
                       static_cast<QWidget *>(p.chbRouteInOut2[2]), static_cast<QWidget *>(p.chbRouteConvOut2),
                       static_cast<QWidget *>(p.cbModeOut[1]), static_cast<QWidget *>(p.chbNmeaV15),
                       static_cast<QWidget *>(p.chbNoDiv), static_cast<QWidget *>(p.lblOut2)})
        w->setVisible(v.output2Shown);
    p.lblModbus->setVisible(v.modbusLabelShown);
    p.chbRouteInOut2[3]->setVisible(v.routeIn4Out2Shown);
    p.chbRouteN2KOut2->setVisible(v.routeN2KOut2Shown);

    // Input 4 and output 1 share BaudIn4Out1, so cbBaudIn[3] and cbBaudOut[0] show the same index.
    const int32_t speeds[4] = {c.BaudIn1, c.BaudIn2, c.BaudIn3, c.BaudIn4Out1};
    const int32_t modes[4] = {c.ModeIn1, c.ModeIn2, c.ModeIn3, c.ModeIn4};
    const int32_t priorities[4] = {c.PrioIn1, c.PrioIn2, c.PrioIn3, c.PrioIn4};
    const QString talkers[4] = {c.TalkID1, c.TalkID2, c.TalkID3, c.TalkID4};
    for (int i = 0; i < 4; ++i) {
        showIndex(p.cbBaudIn[i], speeds[i]);
        showIndex(p.cbModeIn[i], modes[i]);
        showIndex(p.cbPrioIn[i], priorities[i]);
        p.edtTalkID[i]->setText(talkers[i]);
        // Route positions 0–3 are inputs 1–4, 4 is the conversions and 5 is NMEA 2000, in each of
        // the two output masks.
        p.chbRouteInOut1[i]->setChecked(RouteBoxChecked(c.RouteOut1, i));
        p.chbRouteInOut2[i]->setChecked(RouteBoxChecked(c.RouteOut2, i));
    }
    showIndex(p.cbBaudOut[0], c.BaudIn4Out1);
    showIndex(p.cbBaudOut[1], c.BaudOut2);
    p.edtTalkIDConv->setText(c.TalkIDConv);
    showIndex(p.cbPrioN2K, c.PrioN2K);
    showIndex(p.cbModeOut[0], c.ModeOut1);
    showIndex(p.cbModeOut[1], c.ModeOut2);
    showIndex(p.cbPrioTimeout, c.PrioTimeout);
    p.chbRouteConvOut1->setChecked(RouteBoxChecked(c.RouteOut1, 4));
    p.chbRouteConvOut2->setChecked(RouteBoxChecked(c.RouteOut2, 4));
    p.chbRouteN2KOut1->setChecked(RouteBoxChecked(c.RouteOut1, 5));
    p.chbRouteN2KOut2->setChecked(RouteBoxChecked(c.RouteOut2, 5));
}

void TInputsControl::cbBaudIOChange(QComboBox *sender)
{
    TInputsPage &p = m_page;
    // Both arrays are in SpeedBox order. Positions 3 and 4 both read BaudIn4Out1, because
    // cbBaudIn[3] and cbBaudOut[0] share that value.
    QComboBox *const boxes[SpeedBoxCount] = {p.cbBaudIn[0], p.cbBaudIn[1], p.cbBaudIn[2],
                                             p.cbBaudIn[3], p.cbBaudOut[0], p.cbBaudOut[1]};
    TMuxConfig &c = config();
    const int32_t held[SpeedBoxCount] = {c.BaudIn1, c.BaudIn2, c.BaudIn3, c.BaudIn4Out1, c.BaudIn4Out1, c.BaudOut2};
    TSpeedIndexes indexes{};
    // from stays at input 1 when the sender matches no box. Choosing in cbBaudOut[0] matches at i
    // = 4, which gives from = SpeedBox(4).
    SpeedBox from = sbIn1;
    for (int i = 0; i < SpeedBoxCount; ++i) {
        indexes[i] = chosenIndex(boxes[i], held[i]);
        if (boxes[i] == sender)
            from = SpeedBox(i);
    }
    StoreSpeeds(c, indexes, from);
    // The pair of boxes for the shared value is redrawn from indexes after StoreSpeeds, so the box
    // the user did not touch shows the same value as the one they did.
    showIndex(p.cbBaudIn[3], indexes[sbIn4]);
    showIndex(p.cbBaudOut[0], indexes[sbOut1]);
    sendAndWait(CmdSpeeds(c), rkSP);
}

void TInputsControl::cbPrioChange()
{
    if (updating())
        return;
    TInputsPage &p = m_page;
    TMuxConfig &c = config();
    c.PrioIn1 = chosenIndex(p.cbPrioIn[0], c.PrioIn1);
    c.PrioIn2 = chosenIndex(p.cbPrioIn[1], c.PrioIn2);
    c.PrioIn3 = chosenIndex(p.cbPrioIn[2], c.PrioIn3);
    c.PrioIn4 = chosenIndex(p.cbPrioIn[3], c.PrioIn4);
    c.PrioN2K = chosenIndex(p.cbPrioN2K, c.PrioN2K);
    sendAndWait(CmdPriorities(c), rkPR);
    refresh();
}

void TInputsControl::cbPrioTimeoutChange()
{
    if (updating())
        return;
    config().PrioTimeout = chosenIndex(m_page.cbPrioTimeout, config().PrioTimeout);
    sendAndWait(CmdPrioTimeout(config()), rkCF);
}

void TInputsControl::chbRouteClick()
{
    if (updating())
        return;
    TInputsPage &p = m_page;
    TMuxConfig &c = config();
    // Hidden boxes count too: they keep the routes of a function that is off.
    const TRouteBoxes out1 = {p.chbRouteInOut1[0]->isChecked(), p.chbRouteInOut1[1]->isChecked(),
                              p.chbRouteInOut1[2]->isChecked(), p.chbRouteInOut1[3]->isChecked(),
                              p.chbRouteConvOut1->isChecked(),  p.chbRouteN2KOut1->isChecked()};
    const TRouteBoxes out2 = {p.chbRouteInOut2[0]->isChecked(), p.chbRouteInOut2[1]->isChecked(),
                              p.chbRouteInOut2[2]->isChecked(), p.chbRouteInOut2[3]->isChecked(),
                              p.chbRouteConvOut2->isChecked(),  p.chbRouteN2KOut2->isChecked()};
    // Each mask is built from its current value and the six boxes of its output column.
    c.RouteOut1 = RouteMaskWith(c.RouteOut1, out1);
    c.RouteOut2 = RouteMaskWith(c.RouteOut2, out2);
    // The output modes are read here because changes to cbModeOut are wired to this handler.
    c.ModeOut1 = chosenIndex(p.cbModeOut[0], c.ModeOut1);
    c.ModeOut2 = chosenIndex(p.cbModeOut[1], c.ModeOut2);
    sendAndWait(CmdDefaultRoutes(c), rkDR);
    refresh();
}

void TInputsControl::cbModeInChange()
{
    TInputsPage &p = m_page;
    TMuxConfig &c = config();
    c.ModeIn1 = chosenIndex(p.cbModeIn[0], c.ModeIn1);
    c.ModeIn2 = chosenIndex(p.cbModeIn[1], c.ModeIn2);
    c.ModeIn3 = chosenIndex(p.cbModeIn[2], c.ModeIn3);
    c.ModeIn4 = chosenIndex(p.cbModeIn[3], c.ModeIn4);
    sendAndWait(CmdInputModes(c), rkIN);
    // The device sets its SeaTalk option with the mode; the model follows
    // without a sentence of its own.
    SetBit(c.Options, obSeaTalkInput, IsSeaTalkMode(c.ModeIn1));
    refresh();
}

void TInputsControl::edtTalkIDKeyPress()
{
    // Enter in any talker field stores all five at once. StoreTalkerIds gives the refused position
    // in rejected, or -1 when all five pass.
    const QList<QLineEdit *> fields = talkerFields();
    std::array<QString, 5> texts;
    for (int i = 0; i < 5; ++i)
        texts[i] = fields[i]->text();
    const TTalkerIdStore stored = StoreTalkerIds(config(), texts);
    // Example: rejected = 2 marks fields 0 and 1 Normal, marks field 2 Rejected and throws before
    // anything is sent. rejected = -1 gives accepted = 5, so all five fields turn Normal and the
    // command is sent.
    const int accepted = stored.rejected < 0 ? 5 : stored.rejected;
    for (int i = 0; i < accepted; ++i)
        setFieldState(fields[i], TFieldState::Normal);
    if (stored.rejected >= 0) {
        QLineEdit *refused = fields[stored.rejected];
        setFieldState(refused, TFieldState::Rejected);
        refused->deselect();
        throw ETalkerID(stored.message);
    }
    sendAndWait(CmdTalkerIds(config()), rkID);
}

void TInputsControl::edtTalkIDKeyDown(QLineEdit *sender)
{
    // Delete empties the field and marks it Edited. Nothing is stored or sent here.
    sender->clear();
    setFieldState(sender, TFieldState::Edited);
}

void TInputsControl::edtTalkIDExit(QLineEdit *sender)
{
    // An empty error means the text passes. The field turns Normal, but its value is neither
    // stored nor sent on leaving.
    const QString error = TalkerIdError(sender->text());
    if (error.isEmpty()) {
        setFieldState(sender, TFieldState::Normal);
        return;
    }
    setFieldState(sender, TFieldState::Rejected);
    sender->deselect();
    // The focus goes back to the refused field before the throw, so the user corrects it in place.
    sender->setFocus(Qt::OtherFocusReason);
    throw ETalkerID(error);
}
