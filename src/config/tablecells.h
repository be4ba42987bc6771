#pragma once
// What the routing, Modbus and AIS MOB grids show in each cell, and how a
// typed cell text, a check-box click or the Delete key changes a record.
// Widget-free, so that the grids and tvlctl show the tables alike.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class TMuxConfig;
struct TRoute;
struct TModbus;
struct TMob;

enum class TCellKind {
    RowNumber, // row selector: the row number
    Check,     // a bit shown as a check box
    Text,      // editable text, fixed pitch
    Letter,    // a single letter, centred
    Device,    // the route's source device
    Status,    // the Modbus status text on its colour
    Alarm,     // the MOB alarm: red or white, no text
};

struct TGridColumn {
    QString group;   // caption over a span of columns; empty outside one
    QString caption; // the column's own caption (lower line)
    int width = 16;  // least width in pixels; 0 = hidden
    TCellKind kind = TCellKind::Text;
    bool editable = false;
    bool highlighted = false; // shows the selection
    bool active = true;       // the device offers the function (caption greyed otherwise)
};

struct TRgb {
    int r = 255, g = 255, b = 255;
    friend bool operator==(const TRgb &, const TRgb &) = default;
};

// The routing grid's feature bits (which device functions exist).
enum : uint8_t {
    RouteFeatSeaTalkIn1 = 1,
    RouteFeatN2K = 2,
    RouteFeatOut2Free = 4,
    RouteFeatIn4Free = 8,
    RouteFeatWiFiOut = 16,
};
// The features of a device with this configuration: NMEA 2000 and WiFi from
// its identification, the rest from the options and input 1's mode.
uint8_t RouteFeaturesOf(bool n2k, bool wifi, const TMuxConfig &config);

// ---- routing table ----
enum RouteColumn {
    rcRow = 0,
    rcIn1,
    rcIn2,
    rcIn3,
    rcIn4,
    rcConv,
    rcHost,
    rcN2K,
    rcDevice,
    rcSentence,
    rcDiv,
    rcOut1,
    rcOut2,
    rcOutST,
    rcOutPC,
    rcOutW,
    RouteColumnCount
};
// Model ID of the device with this NAME; nullopt when the device list does not
// know it (a device it knows may have an empty model ID).
using TModelIdLookup = std::function<std::optional<QString>(uint64_t name)>;

TGridColumn RouteGridColumn(int column, uint8_t features);
// The check box of a cell: nullopt for a column without one or whose
// function the device does not offer (the cell is then empty).
std::optional<bool> RouteCheck(const TRoute &r, int column, uint8_t features);
// Text of a text or device cell; empty for the others.
QString RouteCellText(const TRoute &r, int column, const TModelIdLookup &lookup);
// The Device cell shows "???" on the button face: a NAME the list does not know.
bool RouteDeviceUnknown(const TRoute &r, const TModelIdLookup &lookup);
// Hint over the Device cell: the model ID, empty when unknown.
QString RouteDeviceHint(const TRoute &r, const TModelIdLookup &lookup);
// What the editor starts from; the edit mask of the column (Qt syntax).
QString RouteEditText(const TRoute &r, int column);
QString RouteEditMask(int column);
// Return, Up or Down on an editable cell. EConvertError for a number that
// does not convert; the record then keeps its value.
void RouteCommit(TRoute &r, int column, const QString &text);
// The Delete key on a cell holding an optional value; false when the column
// has none.
bool RouteClear(TRoute &r, int column);
// A left click on a check-box column: false for any other column.
bool RouteToggle(TRoute &r, int column);
// The device chosen for the Device cell: the route takes NMEA 2000 from that
// device only.
void RouteTakeDevice(TRoute &r, uint8_t sourceAddress, uint64_t name);

// ---- Modbus table ----
enum ModbusColumn {
    mcRow = 0,
    mcSlave,
    mcRegister,
    mcKind,
    mcType,
    mcR,
    mcP,
    mcXdrType,
    mcTransducer,
    mcXdrUnit,
    mcStatus,
    ModbusColumnCount
};
inline constexpr char ModbusKindLetters[] = "HI";
inline constexpr char ModbusTypeLetters[] = "IULF";
QStringList ModbusKindItems();
QStringList ModbusTypeItems();

TGridColumn ModbusGridColumn(int column);
std::optional<bool> ModbusCheck(const TModbus &m, int column);
QString ModbusCellText(const TModbus &m, int column);
QString ModbusEditText(const TModbus &m, int column);
QString ModbusEditMask(int column);
void ModbusCommit(TModbus &m, int column, const QString &text);
bool ModbusClear(TModbus &m, int column);
bool ModbusToggle(TModbus &m, int column);
// Sets the register kind or data type to the i-th letter of its list.
void ModbusChoose(TModbus &m, int column, int item);
// The item of the record's letter in the combo box; -1 when not in the list.
int ModbusChosenItem(const TModbus &m, int column);
QString ModbusStatusText(uint8_t status);
TRgb ModbusStatusColour(uint8_t status);

// ---- AIS MOB table ----
enum MobColumn { ocRow = 0, ocMmsi, ocAlarm, MobColumnCount };

TGridColumn MobGridColumn(int column);
QString MobCellText(const TMob &m, int column);
bool MobAlarmOn(const TMob &m);
QString MobEditText(const TMob &m, int column);
QString MobEditMask(int column);
void MobCommit(TMob &m, int column, const QString &text);
bool MobClear(TMob &m, int column);

// Colours the grids paint with.
inline constexpr TRgb CellRed{255, 0, 0};
inline constexpr TRgb CellWhite{255, 255, 255};
