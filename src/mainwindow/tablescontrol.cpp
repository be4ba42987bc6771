/*
 * Connects the Routing, Modbus and AIS MOB Alarm pages to three table models built over the shared
 * configuration, and runs their buttons. Add and Clear edit the configuration's lists. The
 * configuration's change callbacks then tell the matching model, which updates its grid. Delete
 * goes through the grid, Store runs the session's store steps for one list, and Capture switches
 * the session's dispatch state.
 */
#include "mainwindow/tablescontrol.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "mainwindow/pagerules.h"
#include "mainwindow/tablepages.h"
#include "session/session.h"
#include "tables/tablegrids.h"
#include "ui/userdialogs.h"
#include "ui/waitcursor.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

TTablesControl::TTablesControl(QTabWidget &pages, TRoutingPage &routing, TModbusPage &modbus, TMobPage &mob,
                               const TPageContext &context, std::function<void(bool)> setControlsEnabled,
                               QObject *parent)
    : TPageControl(context, parent), m_pages(pages), m_routing(routing), m_modbus(modbus), m_mob(mob),
      m_context(context), m_setControlsEnabled(std::move(setControlsEnabled)),
      m_routeModel(new TRouteModel(context.config, this)), m_modbusModel(new TModbusModel(context.config, this)),
      m_mobModel(new TMobModel(context.config, this))
{
    // Every later edit of a list reaches its model through these callbacks, so the click handlers
    // below only change the configuration.
    TMuxConfig &c = context.config;
    c.OnRoutesChanged = [this] { m_routeModel->listChanged(); };
    c.OnModbusChanged = [this] { m_modbusModel->listChanged(); };
    c.OnMobsChanged = [this] { m_mobModel->listChanged(); };

    m_routing.grid->setRouteModel(m_routeModel);
    m_modbus.grid->setTableModel(m_modbusModel);
    m_mob.grid->setTableModel(m_mobModel);
    // Each grid keeps a pointer to its page's Delete button; apply() turns all three off.
    m_routing.grid->DeleteButton = m_routing.btnRouteDel;
    m_modbus.grid->DeleteButton = m_modbus.btnModbusDel;
    m_mob.grid->DeleteButton = m_mob.btnMobDel;
    // The casts give the braced list one element type, TBaseGrid *, so that three different grid
    // types can share one loop.
    for (TBaseGrid *grid : {static_cast<TBaseGrid *>(m_routing.grid), static_cast<TBaseGrid *>(m_modbus.grid),
                            static_cast<TBaseGrid *>(m_mob.grid)})
        grid->onError = [this](const QString &text) { m_context.dialogs.error(text); };

    onClicked(m_routing.btnRouteAdd, [this] { btnRouteAddClick(); });
    onClicked(m_routing.btnRouteDel, [this] { btnRouteDelClick(); });
    onClicked(m_routing.btnRouteClear, [this] { btnRouteClearClick(); });
    onClicked(m_routing.btnRouteStore, [this] { btnRouteStoreClick(); });
    onClicked(m_routing.btnRouteCapture, [this] { btnRouteCaptureClick(); });
    onClicked(m_modbus.btnModbusAdd, [this] { btnModbusAddClick(); });
    onClicked(m_modbus.btnModbusDel, [this] { btnModbusDelClick(); });
    onClicked(m_modbus.btnModbusClear, [this] { btnModbusClearClick(); });
    onClicked(m_modbus.btnModbusStore, [this] { btnModbusStoreClick(); });
    onClicked(m_mob.btnMobAdd, [this] { btnMobAddClick(); });
    onClicked(m_mob.btnMobDel, [this] { btnMobDelClick(); });
    onClicked(m_mob.btnMobClear, [this] { btnMobClearClick(); });
    onClicked(m_mob.btnMobStore, [this] { btnMobStoreClick(); });
}

void TTablesControl::message(const QString &text) const
{
    m_context.dialogs.information(text);
}

void TTablesControl::apply()
{
    m_routing.btnRouteCapture->setText(QStringLiteral("Capture"));
    m_routing.btnRouteDel->setEnabled(false);
    m_modbus.btnModbusDel->setEnabled(false);
    m_mob.btnMobDel->setEnabled(false);
    // The Modbus and AIS MOB tabs are hidden rather than removed when the configuration turns
    // those features off, so indexOf() still finds them on the next apply().
    m_pages.setTabVisible(m_pages.indexOf(&m_modbus), ModbusOn(config()));
    m_pages.setTabVisible(m_pages.indexOf(&m_mob), AisMobOn(config()));
}

void TTablesControl::applyCapture()
{
    m_routing.btnRouteCapture->setEnabled(true);
    m_routing.btnRouteCapture->setText(QStringLiteral("Stop"));
    // Bit 0 of Options picks item 0 or 1 of the mode filter box.
    showIndex(m_routing.cbModeFilter, config().Options & 1u);
}

void TTablesControl::setRouteFeatures(uint8_t features)
{
    m_routing.grid->SetFeatures(features);
}

void TTablesControl::btnRouteAddClick()
{
    // A negative result means no row was added because the list is full; the new row starts with
    // empty and zero fields.
    if (config().AddRoute(QString(), 0, 0, 0, 0, 0) < 0)
        message(QLatin1String(RoutingTableFullText));
}

void TTablesControl::btnRouteDelClick()
{
    m_routing.grid->Delete();
}

void TTablesControl::btnRouteClearClick()
{
    config().ClearRoutes();
}

void TTablesControl::btnRouteStoreClick()
{
    // The wait cursor lasts until runSteps() returns, because wait lives to the end of the method.
    const TWaitCursor wait;
    session().runSteps(RouteStoreSteps(config()));
}

void TTablesControl::btnRouteCaptureClick()
{
    TMuxSession &s = session();
    // While in capture this asks to stop, otherwise to start; if the session refuses, nothing else
    // changes.
    const bool capturing = s.DispatchState() == dsCapture;
    if (!s.setCapturing(!capturing))
        return;
    // The old state decides: stopping a capture (capturing true) frees the controls, and starting
    // one locks them. The callback may be empty.
    if (m_setControlsEnabled)
        m_setControlsEnabled(capturing);
}

void TTablesControl::btnModbusAddClick()
{
    // A negative result again means the table is full; the new row gets these fixed starting
    // values.
    if (config().AddModbus(0, 0, 240, QString(), 0, 0, 0, 0, 'I', 'H') < 0)
        message(QLatin1String(ModbusTableFullText));
}

void TTablesControl::btnModbusDelClick()
{
    m_modbus.grid->Delete();
}

void TTablesControl::btnModbusClearClick()
{
    config().ClearModbus();
}

void TTablesControl::btnModbusStoreClick()
{
    const TWaitCursor wait;
    session().runSteps(ModbusStoreSteps(config()));
}

void TTablesControl::btnMobAddClick()
{
    if (config().AddMob(QString(), 'V') < 0)
        message(QLatin1String(MobTableFullText));
}

void TTablesControl::btnMobDelClick()
{
    m_mob.grid->Delete();
}

void TTablesControl::btnMobClearClick()
{
    config().ClearMobs();
}

void TTablesControl::btnMobStoreClick()
{
    const TWaitCursor wait;
    session().runSteps(MobStoreSteps(config()));
}
