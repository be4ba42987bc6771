/*
 * Three grids on TBaseGrid, each with its own object name; the route grid also passes feature
 * changes to its model and refits the columns.
 */
#include "tables/tablegrids.h"

TRouteGrid::TRouteGrid(QWidget *parent) : TBaseGrid(parent)
{
    setObjectName(QStringLiteral("RouteGrid"));
}

void TRouteGrid::setRouteModel(TRouteModel *model)
{
    m_routes = model;
    setTableModel(model);
}

uint8_t TRouteGrid::Features() const
{
    return m_routes ? m_routes->features() : 0;
}

void TRouteGrid::SetFeatures(uint8_t features)
{
    // An unchanged value is ignored; a new one refits the columns, whose widths and captions come
    // from the model.
    if (!m_routes || features == m_routes->features()) return;
    m_routes->setFeatures(features);
    fitColumns();
}

TModbusGrid::TModbusGrid(QWidget *parent) : TBaseGrid(parent)
{
    setObjectName(QStringLiteral("ModbusGrid"));
}

bool TModbusGrid::opensOnSelect(int column) const
{
    // The cells in these two columns open their editor as soon as they are selected.
    return column == mcKind || column == mcType;
}

TMobGrid::TMobGrid(QWidget *parent) : TBaseGrid(parent)
{
    setObjectName(QStringLiteral("MobGrid"));
}
