#pragma once
// Control logic of the pages "Options" and "Conversions", and of every
// control that stands for a bit of an option word wherever it sits (the
// output and priority boxes of the inputs page, "No Match:" on the routing
// page, "Enable Diagnostics" on the Modbus page, the PGN boxes of the
// NMEA 2000 page).

#include "mainwindow/pagecontrol.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class TOptionsPage;

class TOptionsControl : public TPageControl
{
    Q_OBJECT
public:
    // window: where the option boxes are found by their names.
    TOptionsControl(QWidget &window, TOptionsPage &page, const TPageContext &context, QObject *parent);

    // The option words' part of ApplyConfig, and the unique ID.
    void apply();

    // Change handlers, named as on the window.
    void OptionsClick(QCheckBox *sender, int bit);
    void ConversionsClick(QCheckBox *sender, int bit);
    void Nmea2kOptionsClick(QCheckBox *sender, int bit);
    void cbTrueWindChange();
    void cbModeFilterChange();
    void cbDepthChange();
    void cbAttitudeChange();
    void cbTrueHeadingChange();
    void edtUniqueIDKeyPress();

private:
    enum Word { wOptions, wConversions, wN2KOptions };
    struct BitBox {
        QCheckBox *box;
        Word word;
        int bit;
    };
    struct BitCombo {
        QComboBox *box;
        Word word;
        int bit;
    };

    uint32_t &word(Word w) const;
    // Sends the word that holds a bit, waiting for its acknowledgement.
    void sendWord(Word w);
    void bitComboChange(const char *name);

    QList<BitBox> m_boxes;
    QList<BitCombo> m_combos;
    QLineEdit *m_uniqueId;
};
