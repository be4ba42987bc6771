#pragma once
// "Device Information": the product information of one bus device, and its
// source address, device instance and system instance for the user to
// change. Closing checks the three values, for OK and Cancel alike; the
// caller reads the accepted values and sends the changes.

#include "n2k/n2kchange.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TN2KDeviceList;
class TUserDialogs;
struct TN2KDevice;

class TN2KDeviceInfoForm : public QDialog
{
    Q_OBJECT
public:
    TN2KDeviceInfoForm(const TN2KDeviceList &list, TUserDialogs &dialogs,
                       QWidget *parent = nullptr);

    // Fills the labels and edits from the device.
    void showDevice(const TN2KDevice &device);
    // What the user accepted, valid after the window closed.
    const TN2KValues &accepted() const { return m_accepted; }

    // The close check: false (with its messages shown) keeps the window open.
    bool FormCloseQuery();
    void done(int result) override;

    QLabel *lblManufacturer, *lblModelID, *lblModelVersion, *lblSerialNo, *lblSwVersion,
        *lblProductCode, *lblN2KVersion, *lblCertLvl, *lblLEN;
    QLineEdit *edtSA, *edtDI, *edtSI;
    QPushButton *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    const TN2KDeviceList &m_list;
    TUserDialogs &m_dialogs;
    TN2KValues m_accepted;
};

// What the info window shows for the product code, certification level and load.
QString N2KProductCodeText(uint16_t code);
QString N2KCertificationText(uint8_t level);
QString N2KLoadText(uint8_t loadEquivalency);
