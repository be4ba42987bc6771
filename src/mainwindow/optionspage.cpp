/*
 * Builds the Options and Conversions pages from the bit tables OptionBits, N2KOptionBits and
 * ConversionBits. Each table entry gets one check box named after its control field, so
 * TOptionsControl can find the box by that name. Entries whose boxes belong on other pages are
 * skipped here. Only layout is done here; no behaviour is connected.
 */
#include "mainwindow/optionspage.h"
#include "mainwindow/controls.h"
#include "nmea/pklv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Option word bits whose check boxes sit on other pages.
bool shownElsewhere(const QByteArray &control)
{
    // A name missing from this list would get a second box with the same object name, and
    // findChild would return only one of the two.
    return control == "chbPrioGPSStatus" || control == "chbNmeaV15" || control == "chbNoDiv" ||
           control == "chbOptModbusError";
}

} // namespace

TOptionsPage::TOptionsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabOptions"));

    gbGenOptions = makeGroup(this, "gbGenOptions", QStringLiteral("General Options"));
    auto *general = new QGridLayout(gbGenOptions);
    int row = 0;
    for (const OptionBit &b : OptionBits) {
        if (shownElsewhere(b.control))
            continue;
        QCheckBox *box = makeOptionCheck(gbGenOptions, b.control);
        optionChecks.append(box);
        // Each box spans both columns, so the label and edit row below them lines up.
        general->addWidget(box, row++, 0, 1, 2);
    }
    edtUniqueID = makeEdit(gbGenOptions, "edtUniqueID", 12);
    general->addWidget(makeLabel(gbGenOptions, QStringLiteral("Unique ID:")), row, 0);
    general->addWidget(edtUniqueID, row, 1);
    // An empty stretching row pushes the contents to the top of the group.
    general->setRowStretch(row + 1, 1);

    gbNmeaGen = makeGroup(this, "gbNmeaGen", QStringLiteral("NMEA 0183 Generation from NMEA 2000 and SeaTalk"));
    auto *generation = new QGridLayout(gbNmeaGen);
    constexpr int Columns = 3;
    int i = 0;
    for (const OptionBit &b : N2KOptionBits) {
        if (b.bit >= nbUnknownPGNs) // the PGN encapsulation sits on the NMEA 2000 page
            continue;
        QCheckBox *box = makeOptionCheck(gbNmeaGen, b.control);
        generationChecks.append(box);
        // Boxes fill three to a row; for example, the fifth box (i = 4) goes to row 1, column 1.
        generation->addWidget(box, i / Columns, i % Columns);
        ++i;
    }
    // Rounds up: seven boxes take rows 0 to 2, so the combos start at row 3.
    row = (i + Columns - 1) / Columns;
    // Item order matters: choosing item 1 sets the bit, so the second item must name the bit's
    // meaning, such as "DBT" for nbDepthDBT.
    cbDepth = makeCombo(gbNmeaGen, "cbDepth", {QStringLiteral("DPT"), QStringLiteral("DBT")});
    cbAttitude = makeCombo(gbNmeaGen, "cbAttitude", {QStringLiteral("XDR"), QStringLiteral("PFEC")});
    cbTrueHeading = makeCombo(gbNmeaGen, "cbTrueHeading", {QStringLiteral("HDT"), QStringLiteral("THS")});
    const QString captions[] = {QStringLiteral("Depth:"), QStringLiteral("Attitude:"), QStringLiteral("True heading:")};
    QComboBox *const combos[] = {cbDepth, cbAttitude, cbTrueHeading};
    for (int k = 0; k < 3; ++k) {
        generation->addWidget(makeLabel(gbNmeaGen, captions[k]), row + k, 0);
        generation->addWidget(combos[k], row + k, 1, Qt::AlignLeft);
    }
    generation->setRowStretch(row + 3, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(gbGenOptions, 1);
    layout->addWidget(gbNmeaGen, 1);
}

TConversionsPage::TConversionsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabConversions"));
    gbConversions = makeGroup(this, "gbConversions", QStringLiteral("NMEA 0183 Conversions"));
    auto *grid = new QGridLayout(gbConversions);
    // half rounds up, so the first column gets any odd box. For example, 9 entries give half 5:
    // column 0 holds rows 0 to 4 and column 1 holds rows 0 to 3.
    const int half = int(ConversionBits.size() + 1) / 2;
    int i = 0;
    for (const OptionBit &b : ConversionBits) {
        QCheckBox *box = makeOptionCheck(gbConversions, b.control);
        conversionChecks.append(box);
        // Boxes fill column by column, in contrast to the row-by-row layout of the generation
        // group.
        grid->addWidget(box, i % half, i / half);
        ++i;
    }
    cbTrueWind = makeCombo(gbConversions, "cbTrueWind", {QStringLiteral("STW"), QStringLiteral("SOG")});
    auto *windRow = new QHBoxLayout;
    windRow->addWidget(makeLabel(gbConversions, QStringLiteral("Speed source for True Wind:")));
    windRow->addWidget(cbTrueWind);
    windRow->addStretch();
    // The wind row goes at row half, below both columns and spanning them.
    grid->addLayout(windRow, half, 0, 1, 2);
    grid->setRowStretch(half + 1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbConversions);
}
