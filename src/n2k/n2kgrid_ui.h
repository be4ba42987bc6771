#pragma once
// The device grid of the NMEA 2000 device list window: one row per device
// found, in the order the scan completed them. The selected row is only
// highlighted while a device is chosen (the window's SelectedName).

#include <QAbstractTableModel>
#include <QTableView>
#include <cstdint>

class TN2KDeviceList;
struct TN2KDevice;

class TN2KGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 8;

    explicit TN2KGridModel(const TN2KDeviceList &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows the list as it is now.
    void refresh();
    // The text of a cell, as drawn.
    QString cellText(const TN2KDevice &device, int column) const;

private:
    const TN2KDeviceList &m_list;
    int m_rows = 0;
};

class TN2KGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr int ColumnWidths[TN2KGridModel::ColumnCount] = {150, 200, 150, 88,
                                                                     48,  25,  25,  25};

    explicit TN2KGrid(const TN2KDeviceList &list, QWidget *parent = nullptr);

    TN2KGridModel &model() { return m_model; }
    // Rows of devices (the header row is not counted).
    int deviceRows() const { return m_model.rowCount(); }
    // The device of the selected row, -1 when none.
    int selectedRow() const;
    void selectRow(int row);
    void UpdateRows() { m_model.refresh(); }
    // Whether the selected row is drawn highlighted.
    void setHighlight(bool on);
    bool highlight() const { return m_highlight; }

private:
    TN2KGridModel m_model;
    bool m_highlight = false;
};
