#pragma once
// "NMEA 2000 Device List": the devices the scan found, its progress and the
// device count. Opens for browsing (a double click shows a device's
// information and lets the user change it) or as a picker that returns the
// chosen device.

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class TN2KDeviceInfoForm;
class TN2KDeviceList;
class TN2KGrid;
class TUserDialogs;
struct TN2KDevice;

class TN2KDeviceListForm : public QDialog
{
    Q_OBJECT
public:
    // write: how the info window's changes reach the bus.
    TN2KDeviceListForm(TN2KDeviceList &list, TN2KDeviceInfoForm &info, TUserDialogs &dialogs,
                       std::function<void(const QByteArray &)> write, QWidget *parent = nullptr);

    // Browsing, from the main window's Device List button.
    void Browse();
    // As a picker with the device of this NAME chosen; the modal result.
    int Pick(uint64_t name);
    // The routing grid's Device column: the device chosen with OK (its NAME
    // and source address), nullptr when the user cancelled or chose none.
    const TN2KDevice *PickDevice(uint64_t name);
    // Puts the window in its browse or picker mode, as the two above do
    // before they show it (a test or a screenshot shows it its own way).
    void prepareBrowse();
    void preparePick(uint64_t name);
    // The device of the selected row; nullptr when none.
    const TN2KDevice *SelectedDevice() const;
    uint64_t SelectedName() const { return m_selectedName; }

    // Called on every change of the list, whether the window shows or not.
    void UpdateView();
    void btnScanClick();
    void gridClick();
    void gridDoubleClick();

    TN2KGrid *grid() const { return m_grid; }
    QLabel *lblMessage, *lblDevCount;
    QPushButton *btnScan, *btnOK, *btnCancel;

private:
    void selectName(uint64_t name);

    TN2KDeviceList &m_list;
    TN2KDeviceInfoForm &m_info;
    TUserDialogs &m_dialogs;
    std::function<void(const QByteArray &)> m_write;
    TN2KGrid *m_grid = nullptr;
    uint64_t m_selectedName = 0;
};
