/*
 * Wires the routing grid to the NMEA 2000 device list: the constructor installs two lookups that
 * read the list, forwards list changes to the route model, and sends double clicks on the Device
 * column to the list window's picker, whose choice goes into the route model.
 */
#include "mainwindow/routedevices.h"
#include "config/muxconfig.h"
#include "mainwindow/guard.h"
#include "n2k/devicelist.h"
#include "n2k/devicelistform_ui.h"
#include "tables/tablegrids.h"

#include <QPointer>

TRouteDevices::TRouteDevices(TRouteGrid &grid, TRouteModel &model, TMuxConfig &config,
                             TN2KDeviceList &list, TN2KDeviceListForm &listForm,
                             TUserDialogs &dialogs, QObject *parent)
    : QObject(parent), m_model(model), m_config(config), m_listForm(listForm), m_dialogs(dialogs)
{
    // The window's objects go in no fixed order when it closes: the lookups
    // hold the list weakly.
    const QPointer<TN2KDeviceList> devices(&list);
    m_model.setModelIdLookup([devices](uint64_t name) -> std::optional<QString> {
        const TN2KDevice *device = devices ? devices->FindByName(name) : nullptr;
        if (!device) return std::nullopt;
        return device->ModelID;
    });
    m_config.n2kNameLookup = [devices](uint8_t address) -> uint64_t {
        // An address outside the list's slots and a destroyed list both give NAME 0.
        if (!devices || address >= TN2KDeviceList::SlotCount) return 0;
        return devices->Device(address).N2KName;
    };
    // A scan changes the list many times a second; the grid refreshes at
    // its own pace.
    connect(&list, &TN2KDeviceList::OnChange, this, [this] { m_model.devicesChanged(); });
    connect(&grid, &QAbstractItemView::doubleClicked, this, &TRouteDevices::gridDoubleClicked);
}

void TRouteDevices::gridDoubleClicked(const QModelIndex &index)
{
    // Only double clicks on the Device column open the picker; the guard sends any error to the
    // error display.
    if (index.isValid() && index.column() == rcDevice)
        runGuarded(m_dialogs, [&] { deviceDoubleClick(index.row()); });
}

void TRouteDevices::deviceDoubleClick(int row)
{
    // A row outside the route list does nothing.
    if (row < 0 || row >= m_config.Routes.size()) return;
    // The picker is given the route's current source.
    const TN2KDevice *device = m_listForm.PickDevice(m_config.Routes.at(row).N2KSource);
    if (device) m_model.takeDevice(row, device->Address, device->N2KName);
}
