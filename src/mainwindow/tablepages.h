#pragma once
// Pages "Routing", "Modbus", "AIS MOB Alarm" and "NMEA 2000". This file
// builds the controls; the grids come from tables/ and n2k/, their handlers
// from TTablesControl. Until a grid exists its place holds a disabled stand-in.

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TModbusGrid;
class TMobGrid;
class TRouteGrid;

// Where a table grid will sit: disabled and saying so.
QWidget *makeGridStandIn(QWidget *parent, const char *name, const QString &what);

class TRoutingPage : public QWidget
{
    Q_OBJECT
public:
    explicit TRoutingPage(QWidget *parent = nullptr);
    TRouteGrid *grid;
    QPushButton *btnRouteCapture;
    QPushButton *btnRouteAdd;
    QPushButton *btnRouteDel;
    QPushButton *btnRouteClear;
    QPushButton *btnRouteStore;
    QComboBox *cbModeFilter;
};

class TModbusPage : public QWidget
{
    Q_OBJECT
public:
    explicit TModbusPage(QWidget *parent = nullptr);
    TModbusGrid *grid;
    QPushButton *btnModbusAdd;
    QPushButton *btnModbusDel;
    QPushButton *btnModbusClear;
    QPushButton *btnModbusStore;
    QCheckBox *chbOptModbusError;
};

class TMobPage : public QWidget
{
    Q_OBJECT
public:
    explicit TMobPage(QWidget *parent = nullptr);
    TMobGrid *grid;
    QPushButton *btnMobAdd;
    QPushButton *btnMobDel;
    QPushButton *btnMobClear;
    QPushButton *btnMobStore;
};

class TN2KPage : public QWidget
{
    Q_OBJECT
public:
    // Rows of the device settings: host, inputs 1 to 4, conversions.
    static constexpr int DeviceRows = 6;

    explicit TN2KPage(QWidget *parent = nullptr);
    QGroupBox *gbN2KOptions;
    QCheckBox *chbConvUnknownPGNs;
    QCheckBox *chbConvAllPGNs;
    QGroupBox *gbN2kDeviceSettings;
    std::array<QComboBox *, DeviceRows> cbDevFunc{};
    std::array<QLineEdit *, DeviceRows> edtSA{};
    std::array<QLineEdit *, DeviceRows> edtDI{};
    QPushButton *btnShowN2KDevices;
};
