#pragma once
// The models of the routing, Modbus and AIS MOB tables over the lists of
// TMuxConfig. Each is told of changes through the list's notification, which
// the owner connects to listChanged().

#include "config/muxconfig.h"
#include "tables/tablemodel.h"

class TRouteModel : public TTableModel
{
    Q_OBJECT
public:
    TRouteModel(TMuxConfig &config, QObject *parent = nullptr);

    int recordCount() const override { return int(m_config.Routes.size()); }
    TGridColumn gridColumn(int column) const override
    {
        return RouteGridColumn(column, m_features);
    }

    // Which device functions exist (RouteFeat* bits), and so which columns are active.
    uint8_t features() const { return m_features; }
    void setFeatures(uint8_t features);
    // Model ID of a device by its NAME, empty when unknown; the Device cell
    // shows "???" for a NAME it does not know.
    void setModelIdLookup(TModelIdLookup lookup);
    // The device list has changed: the Device cells follow at the next
    // refresh, and only those whose text or colour changed are repainted.
    void devicesChanged() { listChanged(); }
    // The device chosen for the Device cell of a row.
    void takeDevice(int row, uint8_t sourceAddress, uint64_t name);

protected:
    QVariant cell(int row, int column, int role) const override;
    void doCommit(int row, int column, const QString &text) override;
    bool doClear(int row, int column) override;
    bool doToggle(int row, int column) override;
    void doRemove(int row) override;
    void keepShown() override;
    bool shownDiffers(int row) const override;

private:
    QString deviceShown(int row) const;

    TMuxConfig &m_config;
    QList<TRoute> m_shown;
    QStringList m_shownDevices; // the Device cells as shown ("???" when unknown)
    uint8_t m_features = RouteFeatOut2Free;
    TModelIdLookup m_lookup;
};

class TModbusModel : public TTableModel
{
    Q_OBJECT
public:
    TModbusModel(TMuxConfig &config, QObject *parent = nullptr);

    int recordCount() const override { return int(m_config.ModbusTable.size()); }
    TGridColumn gridColumn(int column) const override { return ModbusGridColumn(column); }

protected:
    QVariant cell(int row, int column, int role) const override;
    void doCommit(int row, int column, const QString &text) override;
    bool doClear(int row, int column) override;
    bool doToggle(int row, int column) override;
    void doChoose(int row, int column, int item) override;
    void doRemove(int row) override;
    void keepShown() override { m_shown = m_config.ModbusTable; }
    bool shownDiffers(int row) const override;

private:
    TMuxConfig &m_config;
    QList<TModbus> m_shown;
};

class TMobModel : public TTableModel
{
    Q_OBJECT
public:
    TMobModel(TMuxConfig &config, QObject *parent = nullptr);

    int recordCount() const override { return int(m_config.Mobs.size()); }
    TGridColumn gridColumn(int column) const override { return MobGridColumn(column); }

protected:
    QVariant cell(int row, int column, int role) const override;
    void doCommit(int row, int column, const QString &text) override;
    bool doClear(int row, int column) override;
    bool doToggle(int, int) override { return false; }
    void doRemove(int row) override;
    void keepShown() override { m_shown = m_config.Mobs; }
    bool shownDiffers(int row) const override;

private:
    TMuxConfig &m_config;
    QList<TMob> m_shown;
};
