#pragma once
// The routing, Modbus and AIS MOB grids: a TBaseGrid each, over its model.

#include "tables/basegrid.h"
#include "tables/tablemodels.h"

class TRouteGrid : public TBaseGrid
{
    Q_OBJECT
public:
    explicit TRouteGrid(QWidget *parent = nullptr);
    void setRouteModel(TRouteModel *model);
    TRouteModel *routeModel() const { return m_routes; }

    uint8_t Features() const;
    // Nothing happens when the value is unchanged; otherwise the columns
    // follow (the NMEA 2000 columns shown or hidden, captions greyed).
    void SetFeatures(uint8_t features);

private:
    TRouteModel *m_routes = nullptr;
};

class TModbusGrid : public TBaseGrid
{
    Q_OBJECT
public:
    explicit TModbusGrid(QWidget *parent = nullptr);

protected:
    // The register kind and data type are chosen from a list as soon as
    // their cell is selected.
    bool opensOnSelect(int column) const override;
};

class TMobGrid : public TBaseGrid
{
    Q_OBJECT
public:
    explicit TMobGrid(QWidget *parent = nullptr);
};
