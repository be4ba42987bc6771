#pragma once
// The pages "Routing", "Modbus" and "AIS MOB Alarm": their grids over the
// model's three lists, the Add, Delete, Clear and Store buttons, route
// capture, and what the pages show after a read (whether the Modbus and AIS
// MOB pages are there, the buttons' state). Their option controls
// ("No Match:", "Enable Diagnostics") belong to TOptionsControl.

#include "mainwindow/pagecontrol.h"

#include <functional>

class QTabWidget;
class TMobModel;
class TMobPage;
class TModbusModel;
class TModbusPage;
class TRouteModel;
class TRoutingPage;

inline constexpr char RoutingTableFullText[] = "Routing table is full";
inline constexpr char ModbusTableFullText[] = "Modbus table is full";
inline constexpr char MobTableFullText[] = "MOB table is full";

class TTablesControl : public TPageControl
{
    Q_OBJECT
public:
    // setControlsEnabled: the window's SetControlsEnabled, which capture
    // uses to lock and free the configuration controls.
    TTablesControl(QTabWidget &pages, TRoutingPage &routing, TModbusPage &modbus, TMobPage &mob,
                   const TPageContext &context, std::function<void(bool)> setControlsEnabled, QObject *parent);

    // Steps 4 to 6 of ApplyConfig, in dispatch state 0.
    void apply();
    // The route page while capturing (dispatch state 1).
    void applyCapture();
    // The routing grid's features (RouteFeat* bits).
    void setRouteFeatures(uint8_t features);

    TRouteModel &routeModel() const { return *m_routeModel; }
    TModbusModel &modbusModel() const { return *m_modbusModel; }
    TMobModel &mobModel() const { return *m_mobModel; }

    void btnRouteAddClick();
    void btnRouteDelClick();
    void btnRouteClearClick();
    void btnRouteStoreClick();
    void btnRouteCaptureClick();
    void btnModbusAddClick();
    void btnModbusDelClick();
    void btnModbusClearClick();
    void btnModbusStoreClick();
    void btnMobAddClick();
    void btnMobDelClick();
    void btnMobClearClick();
    void btnMobStoreClick();

private:
    void message(const QString &text) const;

    QTabWidget &m_pages;
    TRoutingPage &m_routing;
    TModbusPage &m_modbus;
    TMobPage &m_mob;
    TPageContext m_context;
    std::function<void(bool)> m_setControlsEnabled;
    TRouteModel *m_routeModel;
    TModbusModel *m_modbusModel;
    TMobModel *m_mobModel;
};
