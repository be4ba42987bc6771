/*
 * Binds check boxes and two-item combo boxes to single bits of three option words in TMuxConfig,
 * and binds the unique ID field. The constructor finds the controls by object name anywhere in the
 * window, records each with its word and bit, and connects it. apply sets every recorded control
 * from the config. A click flips one bit, and sendWord then sends the whole word and waits for its
 * reply. The bit handlers do nothing while updating() is true.
 */
#include "mainwindow/optionscontrol.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "mainwindow/optionspage.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

namespace {

// The unique ID travels as one field of a sentence: characters that would
// end or split the field are not taken.
class TFieldTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // The input is Acceptable only if every character fits in one byte and passes IsNmeaChar. A
    // single other character makes the whole text Invalid, so the edit rejects the change. Empty
    // text is Acceptable.
    State validate(QString &input, int &) const override
    {
        for (const QChar ch : std::as_const(input)) {
            if (ch.unicode() > 0xFF || !IsNmeaChar(char(ch.unicode())))
                return Invalid;
        }
        return Acceptable;
    }
};

} // namespace

TOptionsControl::TOptionsControl(QWidget &window, TOptionsPage &page, const TPageContext &context, QObject *parent)
    : TPageControl(context, parent), m_uniqueId(page.edtUniqueID)
{
    // Any table entry whose control is not found in the window is skipped, so a bit without a
    // check box is simply not bound.
    const std::pair<const QList<OptionBit> *, Word> tables[] = {
        {&OptionBits, wOptions}, {&ConversionBits, wConversions}, {&N2KOptionBits, wN2KOptions}};
    for (const auto &[table, w] : tables) {
        for (const OptionBit &b : *table) {
            if (auto *box = window.findChild<QCheckBox *>(QLatin1String(b.control)))
                m_boxes.append({box, w, b.bit});
        }
    }
    for (const BitBox &b : std::as_const(m_boxes)) {
        QCheckBox *box = b.box;
        const int bit = b.bit;
        // The word decides which config field the click writes. box and bit are captured by value
        // for each connection.
        switch (b.word) {
        case wOptions:
            onClicked(box, [this, box, bit] { OptionsClick(box, bit); });
            break;
        case wConversions:
            onClicked(box, [this, box, bit] { ConversionsClick(box, bit); });
            break;
        case wN2KOptions:
            onClicked(box, [this, box, bit] { Nmea2kOptionsClick(box, bit); });
            break;
        }
    }

    // Two-item boxes whose second item sets one bit.
    const struct {
        const char *name;
        Word word;
        int bit;
        void (TOptionsControl::*handler)();
    } combos[] = {
        {"cbTrueWind", wOptions, obTrueWindSog, &TOptionsControl::cbTrueWindChange},
        {"cbModeFilter", wOptions, obBlockUnrouted, &TOptionsControl::cbModeFilterChange},
        {"cbDepth", wN2KOptions, nbDepthDBT, &TOptionsControl::cbDepthChange},
        {"cbAttitude", wN2KOptions, nbAttitudePFEC, &TOptionsControl::cbAttitudeChange},
        {"cbTrueHeading", wN2KOptions, nbTrueHeadingTHS, &TOptionsControl::cbTrueHeadingChange},
    };
    for (const auto &c : combos) {
        auto *box = window.findChild<QComboBox *>(QLatin1String(c.name));
        // Unlike the check boxes, every combo named here must exist. Q_ASSERT checks this only in
        // debug builds.
        Q_ASSERT(box);
        m_combos.append({box, c.word, c.bit});
        // The member pointer is copied into the lambda because c is local to the loop.
        onChosen(box, [this, handler = c.handler] { (this->*handler)(); });
    }

    m_uniqueId->setValidator(new TFieldTextValidator(m_uniqueId));
    markEdits(m_uniqueId);
    onEnter(m_uniqueId, [this] { edtUniqueIDKeyPress(); });
}

// Returns a reference into the config so that SetBit can change the word in place. wOptions, and
// any value outside the enum, fall through to Options.
uint32_t &TOptionsControl::word(Word w) const
{
    TMuxConfig &c = config();
    switch (w) {
    case wConversions:
        return c.Conversions;
    case wN2KOptions:
        return c.N2KOptions;
    case wOptions:
        break;
    }
    return c.Options;
}

void TOptionsControl::sendWord(Word w)
{
    // Each word has its own command and its own reply kind to wait for.
    switch (w) {
    case wOptions:
        sendAndWait(CmdOptions(config()), rkOP);
        break;
    case wConversions:
        sendAndWait(CmdConversions(config()), rkCNV);
        break;
    case wN2KOptions:
        sendAndWait(CmdN2KOptions(config()), rkNO);
        break;
    }
}

void TOptionsControl::apply()
{
    // A box is checked when its bit is set. A combo shows item 1 when the bit is set and item 0
    // when it is clear. For example, with obTrueWindSog set, cbTrueWind shows "SOG".
    for (const BitBox &b : std::as_const(m_boxes))
        b.box->setChecked(TestBit(word(b.word), b.bit));
    for (const BitCombo &c : std::as_const(m_combos))
        c.box->setCurrentIndex(TestBit(word(c.word), c.bit) ? 1 : 0);
    m_uniqueId->setText(config().UniqueID);
}

void TOptionsControl::OptionsClick(QCheckBox *sender, int bit)
{
    if (updating())
        return;
    SetBit(config().Options, bit, sender->isChecked());
    sendWord(wOptions);
    // Modbus and the AIS MOB alarm change what the pages show.
    if (bit == obModbus || bit == obAisMobAlarm)
        refresh();
}

void TOptionsControl::ConversionsClick(QCheckBox *sender, int bit)
{
    if (updating())
        return;
    SetBit(config().Conversions, bit, sender->isChecked());
    sendWord(wConversions);
}

void TOptionsControl::Nmea2kOptionsClick(QCheckBox *sender, int bit)
{
    if (updating())
        return;
    SetBit(config().N2KOptions, bit, sender->isChecked());
    sendWord(wN2KOptions);
}

// Finds the combo by object name and sets its bit only when item 1 is chosen. For example,
// choosing "DBT" in cbDepth sets nbDepthDBT in N2KOptions and sends CmdN2KOptions. A name that no
// combo has changes nothing.
void TOptionsControl::bitComboChange(const char *name)
{
    if (updating())
        return;
    for (const BitCombo &c : std::as_const(m_combos)) {
        if (c.box->objectName() == QLatin1String(name)) {
            SetBit(word(c.word), c.bit, c.box->currentIndex() == 1);
            sendWord(c.word);
            return;
        }
    }
}

void TOptionsControl::cbTrueWindChange() { bitComboChange("cbTrueWind"); }
void TOptionsControl::cbModeFilterChange() { bitComboChange("cbModeFilter"); }
void TOptionsControl::cbDepthChange() { bitComboChange("cbDepth"); }
void TOptionsControl::cbAttitudeChange() { bitComboChange("cbAttitude"); }
void TOptionsControl::cbTrueHeadingChange() { bitComboChange("cbTrueHeading"); }

// There is no updating() check here; this runs on Enter only. The validator has already limited
// the characters, and the text is stored as typed.
void TOptionsControl::edtUniqueIDKeyPress()
{
    setFieldState(m_uniqueId, TFieldState::Normal);
    config().UniqueID = m_uniqueId->text();
    sendAndWait(CmdUniqueId(config()), rkUI);
    m_uniqueId->deselect();
}
