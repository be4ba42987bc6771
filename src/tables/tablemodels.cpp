/*
 * Provides the three concrete models over the Routes, ModbusTable and Mobs lists of TMuxConfig.
 * Each holds a reference to the config and reads and writes its records in place, leaving texts,
 * masks, checks and edits to the per-table cell functions. The base class calls cell and the do*
 * hooks only with rows it has checked. Each keeps a copy of its list as last shown, and fields()
 * ties the compared members so that shownDiffers tests a row with one tuple comparison. The
 * routing model also keeps each Device cell's text, because an unchanged record can read
 * differently once the device lookup changes.
 */
#include "tables/tablemodels.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <tuple>

namespace
{

QVariant checkState(const std::optional<bool> &check)
{
    // No value means the cell has no check box; an invalid QVariant gives the view no check state
    // to draw.
    if (!check) return {};
    return *check ? Qt::Checked : Qt::Unchecked;
}

QColor colour(const TRgb &c)
{
    return QColor(c.r, c.g, c.b);
}

// Every field of a record, for telling whether the view shows it as it is.
auto fields(const TRoute &r)
{
    // std::tie builds tuples of references, so comparing two of them compares member by member
    // without copying. A member left out here does not make a row differ when only that member
    // changes.
    return std::tie(r.Sentence, r.Inputs, r.Div, r.Outputs, r.N2KSource, r.SourceAddress);
}

auto fields(const TModbus &m)
{
    return std::tie(m.Slave, m.Register, m.RegisterKind, m.DataType, m.RFlag, m.PDigit, m.XdrType,
                    m.XdrUnit, m.TransducerId, m.Status);
}

auto fields(const TMob &m)
{
    return std::tie(m.Mmsi, m.AlarmState);
}

template <typename T> bool differs(const QList<T> &shown, const QList<T> &list, int row)
{
    // A row beyond the snapshot counts as changed. The caller only passes rows below the current
    // list size, so list.at(row) exists.
    return row >= shown.size() || fields(shown.at(row)) != fields(list.at(row));
}

} // namespace

// ---- routing ----

TRouteModel::TRouteModel(TMuxConfig &config, QObject *parent)
    : TTableModel(RouteColumnCount, parent), m_config(config)
{
}

void TRouteModel::setFeatures(uint8_t features)
{
    // Unchanged bits return early; otherwise every cell and header is announced, since column
    // descriptions and check states depend on them.
    if (features == m_features) return;
    m_features = features;
    allChanged();
}

void TRouteModel::setModelIdLookup(TModelIdLookup lookup)
{
    // A new lookup can change every Device cell's text, hint and colour, so everything is
    // announced.
    m_lookup = std::move(lookup);
    allChanged();
}

QVariant TRouteModel::cell(int row, int column, int role) const
{
    // data() only calls cell() for rows that valid() has checked against recordCount, so at()
    // stays within the list.
    const TRoute &r = m_config.Routes.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return RouteCellText(r, column, m_lookup);
    case Qt::EditRole:
        return RouteEditText(r, column);
    case Qt::CheckStateRole:
        return checkState(RouteCheck(r, column, m_features));
    case EditMaskRole:
        return RouteEditMask(column);
    case Qt::ToolTipRole:
        // The hint is the model ID over the Device cell only.
        return column == rcDevice ? RouteDeviceHint(r, m_lookup) : QString();
    case Qt::BackgroundRole:
        // A device the lookup does not know is drawn in the button colour; every other cell falls
        // back to the base class's white.
        if (column == rcDevice && RouteDeviceUnknown(r, m_lookup))
            return QGuiApplication::palette().color(QPalette::Button);
        return {};
    default:
        return {};
    }
}

void TRouteModel::doCommit(int row, int column, const QString &text)
{
    RouteCommit(m_config.Routes[row], column, text);
}

bool TRouteModel::doClear(int row, int column)
{
    return RouteClear(m_config.Routes[row], column);
}

bool TRouteModel::doToggle(int row, int column)
{
    return RouteToggle(m_config.Routes[row], column);
}

void TRouteModel::doRemove(int row)
{
    m_config.Routes.removeAt(row);
}

void TRouteModel::takeDevice(int row, uint8_t sourceAddress, uint64_t name)
{
    // Checked against both counts, because the rows shown and the list can differ until the next
    // refresh.
    if (row < 0 || row >= rowCount() || row >= recordCount()) return;
    RouteTakeDevice(m_config.Routes[row], sourceAddress, name);
    // cellChanged repaints the whole row, not just the Device cell.
    cellChanged(index(row, rcDevice));
}

QString TRouteModel::deviceShown(int row) const
{
    return RouteCellText(m_config.Routes.at(row), rcDevice, m_lookup);
}

void TRouteModel::keepShown()
{
    // Both the records and the Device texts are captured as the view now shows them. Recomputing
    // the texts through the lookup at each refresh is what lets a device-list change repaint only
    // rows whose text changed.
    m_shown = m_config.Routes;
    m_shownDevices.clear();
    for (int row = 0; row < recordCount(); ++row)
        m_shownDevices << deviceShown(row);
}

bool TRouteModel::shownDiffers(int row) const
{
    // The record may be unchanged while the device list now names its
    // device differently (or no longer knows it).
    return differs(m_shown, m_config.Routes, row) || row >= m_shownDevices.size() ||
           m_shownDevices.at(row) != deviceShown(row);
}

// ---- Modbus ----

TModbusModel::TModbusModel(TMuxConfig &config, QObject *parent)
    : TTableModel(ModbusColumnCount, parent), m_config(config)
{
}

QVariant TModbusModel::cell(int row, int column, int role) const
{
    const TModbus &m = m_config.ModbusTable.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return ModbusCellText(m, column);
    case Qt::EditRole:
        return ModbusEditText(m, column);
    case Qt::CheckStateRole:
        return checkState(ModbusCheck(m, column));
    case EditMaskRole:
        return ModbusEditMask(column);
    case ComboItemsRole:
        // Only the Kind and Type columns offer a list; other columns answer an invalid value.
        if (column == mcKind) return ModbusKindItems();
        if (column == mcType) return ModbusTypeItems();
        return {};
    case ChosenItemRole:
        return ModbusChosenItem(m, column);
    case Qt::BackgroundRole:
        // The Status cell's background is its status colour; other columns use the base default.
        if (column == mcStatus) return colour(ModbusStatusColour(m.Status));
        return {};
    default:
        return {};
    }
}

void TModbusModel::doCommit(int row, int column, const QString &text)
{
    ModbusCommit(m_config.ModbusTable[row], column, text);
}

bool TModbusModel::doClear(int row, int column)
{
    return ModbusClear(m_config.ModbusTable[row], column);
}

bool TModbusModel::doToggle(int row, int column)
{
    return ModbusToggle(m_config.ModbusTable[row], column);
}

void TModbusModel::doChoose(int row, int column, int item)
{
    ModbusChoose(m_config.ModbusTable[row], column, item);
}

void TModbusModel::doRemove(int row)
{
    m_config.ModbusTable.removeAt(row);
}

bool TModbusModel::shownDiffers(int row) const
{
    // Tuple comparison of the row against the copy kept at the last refresh.
    return differs(m_shown, m_config.ModbusTable, row);
}

// ---- AIS MOB ----

TMobModel::TMobModel(TMuxConfig &config, QObject *parent)
    : TTableModel(MobColumnCount, parent), m_config(config)
{
}

QVariant TMobModel::cell(int row, int column, int role) const
{
    const TMob &m = m_config.Mobs.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return MobCellText(m, column);
    case Qt::EditRole:
        return MobEditText(m, column);
    case EditMaskRole:
        return MobEditMask(column);
    case Qt::BackgroundRole:
        // The Alarm cell is red while MobAlarmOn holds for the record and white otherwise.
        if (column == ocAlarm) return colour(MobAlarmOn(m) ? CellRed : CellWhite);
        return {};
    default:
        return {};
    }
}

void TMobModel::doCommit(int row, int column, const QString &text)
{
    MobCommit(m_config.Mobs[row], column, text);
}

bool TMobModel::doClear(int row, int column)
{
    return MobClear(m_config.Mobs[row], column);
}

void TMobModel::doRemove(int row)
{
    // The base class retakes the snapshot before endRemoveRows, so the copy does not lag behind
    // this removal.
    m_config.Mobs.removeAt(row);
}

bool TMobModel::shownDiffers(int row) const
{
    // Only MMSI and alarm state are compared.
    return differs(m_shown, m_config.Mobs, row);
}
