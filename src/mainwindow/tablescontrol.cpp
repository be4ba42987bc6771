#include "mainwindow/tablescontrol.h"
#include "mainwindow/pagerules.h"
#include "mainwindow/tablepages.h"

#include <QPushButton>
#include <QTabWidget>

TTablesControl::TTablesControl(QTabWidget &pages, TRoutingPage &routing, TModbusPage &modbus, TMobPage &mob,
                               const TPageContext &context, QObject *parent)
    : TPageControl(context, parent), m_pages(pages), m_routing(routing), m_modbus(modbus), m_mob(mob)
{
}

void TTablesControl::apply()
{
    m_routing.btnRouteCapture->setText(QStringLiteral("Capture"));
    m_routing.btnRouteDel->setEnabled(false);
    m_modbus.btnModbusDel->setEnabled(false);
    m_mob.btnMobDel->setEnabled(false);
    m_pages.setTabVisible(m_pages.indexOf(&m_modbus), ModbusOn(config()));
    m_pages.setTabVisible(m_pages.indexOf(&m_mob), AisMobOn(config()));
}
