#pragma once
// What the pages "Routing", "Modbus" and "AIS MOB Alarm" show of the
// configuration besides their tables: whether the Modbus and AIS MOB pages
// are there, and their buttons' state after a read. Their option controls
// ("No Match:", "Enable Diagnostics") belong to TOptionsControl.

#include "mainwindow/pagecontrol.h"

class QTabWidget;
class TMobPage;
class TModbusPage;
class TRoutingPage;

class TTablesControl : public TPageControl
{
    Q_OBJECT
public:
    TTablesControl(QTabWidget &pages, TRoutingPage &routing, TModbusPage &modbus, TMobPage &mob,
                   const TPageContext &context, QObject *parent);

    // Steps 4 to 6 of ApplyConfig, in dispatch state 0.
    void apply();

private:
    QTabWidget &m_pages;
    TRoutingPage &m_routing;
    TModbusPage &m_modbus;
    TMobPage &m_mob;
};
