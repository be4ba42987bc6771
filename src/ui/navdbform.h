#pragma once
// "Navigation Database": what the multiplexer holds of the ship's data, one
// row per entry of its answer to "$PKLVDB". Shown beside the main window,
// not modal.

#include <QWidget>

class QTableWidget;
struct TNavDBEntry;

class TNavDBForm : public QWidget
{
    Q_OBJECT
public:
    explicit TNavDBForm(QWidget *parent = nullptr);

    // Back to the header and one empty row, before a new request.
    void resetGrid();
    void addEntry(const TNavDBEntry &entry);
    // The rows that hold an entry.
    int entryCount() const { return m_entries; }

    QTableWidget *DBGrid;

private:
    int m_entries = 0;
};
