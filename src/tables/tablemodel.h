#pragma once
// Common ground of the three table models: each shows one list of
// TMuxConfig, one record per row, and owns none of them. Column 0 is the row
// number. The list's change notification refreshes the view, at most once per
// RefreshMs, so that route capture at full link rate does not lay the view
// out again for every sentence. A refresh lays the view out again only when
// the number of rows has changed; otherwise it repaints the rows whose record
// differs from what is shown, and nothing when none does (capture merges most
// sentences into an entry without changing it).

#include "config/tablecells.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>

class TTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int RefreshMs = 20;

    enum Role {
        KindRole = Qt::UserRole + 1, // TCellKind of the column (int)
        EditMaskRole,                // the editor's input mask
        ComboItemsRole,              // items of a column chosen from a list
        ChosenItemRole,              // the record's item in that list; -1 none
        HighlightRole,               // the column shows the selection
        GroupRole,                   // header: caption over a span of columns
        ActiveRole,                  // header: the device offers the column's function
        WidthRole,                   // header: least width in pixels; 0 hidden
    };

    TTableModel(int columns, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The list has changed from outside (reply, capture, Add, Clear, file).
    void listChanged();
    // Shows the list as it is now.
    void refreshNow();
    // How often the view has been refreshed (laid out or rows repainted).
    int refreshCount() const { return m_refreshes; }

    // The user's changes, straight into the record (no list notification).
    // commit throws EConvertError when the text does not convert.
    void commit(const QModelIndex &index, const QString &text);
    bool clearField(const QModelIndex &index);
    bool toggle(const QModelIndex &index);
    void choose(const QModelIndex &index, int item);
    void removeRecord(int row);

    virtual int recordCount() const = 0;
    virtual TGridColumn gridColumn(int column) const = 0;

Q_SIGNALS:
    // After every full refresh: the grid re-synchronises its rows.
    void refreshed();

protected:
    // Cell roles of a record (row < recordCount()).
    virtual QVariant cell(int row, int column, int role) const = 0;
    virtual void doCommit(int row, int column, const QString &text) = 0;
    virtual bool doClear(int row, int column) = 0;
    virtual bool doToggle(int row, int column) = 0;
    virtual void doChoose(int row, int column, int item) { (void)row, (void)column, (void)item; }
    virtual void doRemove(int row) = 0;
    // The records as the view shows them, kept at each refresh.
    virtual void keepShown() = 0;
    virtual bool shownDiffers(int row) const = 0;
    bool valid(const QModelIndex &index) const;
    void cellChanged(const QModelIndex &index);
    void allChanged();

private:
    int m_columns;
    int m_rows = 0;
    int m_refreshes = 0;
    QTimer m_timer;
    QElapsedTimer m_sinceRefresh;
};
