#pragma once
// The routing grid's Device column and route capture against the NMEA 2000
// device list: the cells name a route's device by its model ID and follow
// the list's changes, a double click picks the device from the list window,
// and a captured sentence from a bus address takes that device's NAME.

#include <QObject>
#include <cstdint>

class QModelIndex;
class TMuxConfig;
class TN2KDeviceList;
class TN2KDeviceListForm;
class TRouteGrid;
class TRouteModel;
class TUserDialogs;

class TRouteDevices : public QObject
{
    Q_OBJECT
public:
    TRouteDevices(TRouteGrid &grid, TRouteModel &model, TMuxConfig &config, TN2KDeviceList &list,
                  TN2KDeviceListForm &listForm, TUserDialogs &dialogs, QObject *parent);

    // The picker for the Device cell of a row; OK with a device chosen puts
    // that device into the route, Cancel changes nothing.
    void deviceDoubleClick(int row);

private:
    void gridDoubleClicked(const QModelIndex &index);

    TRouteModel &m_model;
    TMuxConfig &m_config;
    TN2KDeviceListForm &m_listForm;
    TUserDialogs &m_dialogs;
};
