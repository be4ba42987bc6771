#pragma once
// Base of the table grids: one record per row from a TTableModel, column 0
// the row number. The editing conventions of every table grid live here:
//
// - Selecting a cell enables the table's Delete button in column 0 only.
// - Return, Up and Down commit the open editor into the record (Up and Down
//   then move to the row above or below); Escape, a click elsewhere or the
//   focus moving away discard it, and the cell shows the stored value again.
// - Delete removes the row in column 0 and clears an optional value in the
//   columns that hold one.
// - A left click on a check box toggles its bit.
// A committed text that does not convert is reported through onError; the
// record keeps its value.

#include <QPointer>
#include <QTableView>
#include <functional>

class QAbstractButton;
class TGroupHeader;
class TTableModel;

class TBaseGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TBaseGrid(QWidget *parent = nullptr);

    void setTableModel(TTableModel *model);
    TTableModel *tableModel() const { return m_model; }

    // The Delete button of the table's page; may be unset.
    QPointer<QAbstractButton> DeleteButton;
    // Conversion errors of a commit.
    std::function<void(const QString &)> onError;

    // Removes the record of the selected row.
    void Delete();
    // The list has been refreshed: rows, Delete button, column 1 selected.
    void UpdateRows();
    // The editor open now, or null.
    QWidget *openEditor() const { return m_editor; }

    // From the delegate: a key that commits or discards the editor, and an
    // item chosen from a drop-down list.
    void editorKey(QWidget *editor, int key);
    void editorChosen(QWidget *editor, int item);
    void editorOpened(QWidget *editor) { m_editor = editor; }

    // Column widths: the least widths of the model, widened to what the
    // captions and the system fonts need.
    void fitColumns();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Columns whose editor opens as soon as the cell is selected.
    virtual bool opensOnSelect(int column) const;

private:
    void reportError(const QString &text);
    int neededWidth(int column) const;

    TTableModel *m_model = nullptr;
    TGroupHeader *m_header;
    QPointer<QWidget> m_editor;
};
