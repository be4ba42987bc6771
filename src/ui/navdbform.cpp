/*
 * Builds the navigation database window as a read-only three-column table and fills it one entry
 * at a time. resetGrid empties the table to a single blank row and sets the entry count to zero.
 * addEntry then writes each entry into the next row and grows the table only once that blank row
 * is used. The constructor calls resetGrid once so the table starts in that state, and resetGrid
 * must run again before each new series of addEntry calls.
 */
#include "ui/navdbform.h"
#include "nmea/navdatabase.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

TNavDBForm::TNavDBForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("NavDBForm"));
    setWindowTitle(QStringLiteral("Navigation Database"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    DBGrid = new QTableWidget(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setColumnCount(3);
    DBGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("Value"), QStringLiteral("Source")});
    // Pixel widths of Parameter, Value and Source. The resize below repeats 100, 100 and 70
    // literally, so a change here needs the same change there.
    const int widths[] = {100, 100, 70};
    for (int column = 0; column < 3; ++column)
        DBGrid->setColumnWidth(column, widths[column]);
    DBGrid->verticalHeader()->hide();
    DBGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style's minimum would make the rows taller than 16 pixels.
    DBGrid->verticalHeader()->setMinimumSectionSize(16);
    DBGrid->verticalHeader()->setDefaultSectionSize(16);
    // Always shown, so the scroll bar width that the resize below reserves is always used.
    DBGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionMode(QAbstractItemView::NoSelection);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGrid);
    // Three columns and the scroll bar, a screenful of rows.
    resize(100 + 100 + 70 + DBGrid->verticalScrollBar()->sizeHint().width() +
               2 * DBGrid->frameWidth(),
           300);
    resetGrid();
}

void TNavDBForm::resetGrid()
{
    DBGrid->clearContents();
    DBGrid->setRowCount(1);
    m_entries = 0;
}

// Writes to row m_entries. After resetGrid the first entry fills row 0 without growing the table,
// the second sets the row count to 2, and so on.
void TNavDBForm::addEntry(const TNavDBEntry &entry)
{
    // The first entry takes the empty row.
    if (m_entries >= DBGrid->rowCount()) DBGrid->setRowCount(m_entries + 1);
    const QString texts[] = {entry.parameter, entry.value, entry.source};
    for (int column = 0; column < 3; ++column)
        DBGrid->setItem(m_entries, column, new QTableWidgetItem(texts[column]));
    ++m_entries;
}
