/*
 * A modal window over the device list that shows the scan's devices in a grid, a status message
 * driven by the list's State, and the device count; it opens either for browsing or as a picker.
 * prepareBrowse and preparePick set the mode (the OK button is shown only in picker mode) and
 * start a scan only when nothing has been found yet. m_selectedName keeps the chosen NAME across
 * the grid's model resets, and UpdateView puts the selection back on it once the list is idle. In
 * browse mode a double click shows a copy of the device in the info window and sends the accepted
 * changes through m_write.
 */
#include "n2k/devicelistform_ui.h"
#include "n2k/deviceinfoform_ui.h"
#include "n2k/devicelist.h"
#include "n2k/n2kchange.h"
#include "n2k/n2kgrid_ui.h"
#include "ui/userdialogs.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace
{
const char ScanningText[] = "Scanning NMEA 2000 network...";
}

TN2KDeviceListForm::TN2KDeviceListForm(TN2KDeviceList &list, TN2KDeviceInfoForm &info,
                                       TUserDialogs &dialogs,
                                       std::function<void(const QByteArray &)> write,
                                       QWidget *parent)
    : QDialog(parent), m_list(list), m_info(info), m_dialogs(dialogs), m_write(std::move(write))
{
    setObjectName(QStringLiteral("N2KDeviceListForm"));
    setWindowTitle(QStringLiteral("NMEA 2000 Device List"));
    m_grid = new TN2KGrid(list, this);
    // The form is laid out from the grid's geometry: with the grid at 8,8 and 732 by 212 pixels,
    // right is 740 and below is 230, so Cancel sits at x 660, OK at 572, Refresh at 484, and the
    // window is fixed at 748 by 264.
    const int right = m_grid->x() + m_grid->width();
    const int below = m_grid->y() + m_grid->height() + 10;

    lblMessage = new QLabel(QLatin1String(ScanningText), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPixelSize(13);
    lblMessage->setFont(font);
    // The message lies over the grid's rows, centred, and is hidden once devices are listed.
    lblMessage->setGeometry(24, 80, right - 40, 24);
    lblMessage->setAlignment(Qt::AlignCenter);
    lblDevCount = new QLabel(QStringLiteral("Device count:"), this);
    lblDevCount->setObjectName(QStringLiteral("lblDevCount"));
    lblDevCount->setGeometry(8, below + 4, 200, 20);

    btnScan = new QPushButton(QStringLiteral("Refresh"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(right - 80, below, 80, 26);
    btnOK->setGeometry(right - 168, below, 80, 26);
    btnScan->setGeometry(right - 256, below, 80, 26);
    setFixedSize(right + 8, below + 34);

    connect(btnScan, &QPushButton::clicked, this, &TN2KDeviceListForm::btnScanClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QAbstractItemView::clicked, this, &TN2KDeviceListForm::gridClick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TN2KDeviceListForm::gridDoubleClick);
    UpdateView();
}

void TN2KDeviceListForm::prepareBrowse()
{
    // A list that already holds devices is shown as it is; Refresh starts a new scan.
    if (m_list.Count() == 0) m_list.StartScan();
    // Browsing has no chosen device, so the selected row is drawn without highlight.
    m_selectedName = 0;
    m_grid->setHighlight(false);
    btnOK->hide();
    btnCancel->setText(QStringLiteral("Close"));
    // Row -1 clears the selection when the grid is empty.
    m_grid->selectRow(m_grid->deviceRows() > 0 ? 0 : -1);
}

void TN2KDeviceListForm::preparePick(uint64_t name)
{
    if (m_list.Count() == 0) m_list.StartScan();
    m_selectedName = name;
    // NAME 0 means nothing claimed, so no highlight is drawn for it.
    m_grid->setHighlight(name != 0);
    btnOK->show();
    btnCancel->setText(QStringLiteral("Cancel"));
    // When no row has this NAME the selection stays as it was.
    selectName(name);
}

void TN2KDeviceListForm::Browse()
{
    prepareBrowse();
    m_dialogs.exec(*this);
}

int TN2KDeviceListForm::Pick(uint64_t name)
{
    preparePick(name);
    return m_dialogs.exec(*this);
}

const TN2KDevice *TN2KDeviceListForm::PickDevice(uint64_t name)
{
    return Pick(name) == QDialog::Accepted ? SelectedDevice() : nullptr;
}

// The last row of that NAME; no change when there is none.
void TN2KDeviceListForm::selectName(uint64_t name)
{
    const QList<const TN2KDevice *> &found = m_list.Found();
    // Searching from the end makes the last row with the NAME win, where the list's FindByName
    // returns the first.
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        if (found[i]->N2KName == name) {
            m_grid->selectRow(int(i));
            return;
        }
    }
}

const TN2KDevice *TN2KDeviceListForm::SelectedDevice() const
{
    const int row = m_grid->selectedRow();
    // The row is checked against the list's count as well, since the grid's row count changes only
    // when UpdateView refreshes it.
    if (m_list.Count() == 0 || row < 0 || row >= m_list.Count()) return nullptr;
    return m_list.Found().at(row);
}

void TN2KDeviceListForm::UpdateView()
{
    // Refreshing first makes deviceRows match the list; the model reset also drops the selection,
    // which the idle case restores.
    m_grid->UpdateRows();
    const bool rows = m_grid->deviceRows() > 0;
    switch (m_list.State()) {
    case nsIdle:
        if (rows) {
            lblMessage->hide();
            // Restores the chosen device's row after the reset; with m_selectedName 0 no row
            // matches, so nothing is selected.
            selectName(m_selectedName);
        } else {
            lblMessage->setText(QStringLiteral("No NMEA 2000 devices found"));
        }
        // Refresh, disabled by btnScanClick, comes back only when the list is idle again.
        btnScan->setEnabled(true);
        break;
    case nsClaims:
        if (!rows) {
            lblMessage->setText(QLatin1String(ScanningText));
            lblMessage->show();
        }
        break;
    case nsAsking:
        // Only the text changes; the message stays hidden if devices were already listed before
        // the scan.
        lblMessage->setText(QStringLiteral("Retrieving Product info..."));
        break;
    case nsNewDevice:
        lblMessage->setText(QStringLiteral("New NMEA 2000 device(s) detected, please refresh"));
        lblMessage->show();
        break;
    // nsNext leaves the message as it is.
    default:
        break;
    }
    lblDevCount->setText(QStringLiteral("Device count: %1").arg(m_list.Count()));
}

void TN2KDeviceListForm::btnScanClick()
{
    // Disabled so that a second click cannot restart a scan that is still running.
    btnScan->setEnabled(false);
    lblMessage->setText(QLatin1String(ScanningText));
    lblMessage->show();
    m_list.StartScan();
}

void TN2KDeviceListForm::gridClick()
{
    if (const TN2KDevice *d = SelectedDevice()) {
        // The NAME, not the row, is kept, so the choice survives the rows being rebuilt.
        m_selectedName = d->N2KName;
        m_grid->setHighlight(m_selectedName != 0);
    }
}

void TN2KDeviceListForm::gridDoubleClick()
{
    const TN2KDevice *d = SelectedDevice();
    if (!d) return;
    // The OK button is visible only in picker mode.
    if (!btnOK->isHidden()) { // picker: as a click on OK
        accept();
        return;
    }
    // The device as it is now; the list may change while the window is open.
    const TN2KDevice device = *d;
    m_info.showDevice(device);
    // Nothing is sent unless the info window is accepted; N2KChangeSentences gives no lines when
    // no value changed, and without a writer nothing goes out.
    if (m_dialogs.exec(m_info) != QDialog::Accepted) return;
    if (m_write) {
        for (const QByteArray &line : N2KChangeSentences(device, m_info.accepted()))
            m_write(line);
    }
}
