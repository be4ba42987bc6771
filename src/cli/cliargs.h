#pragma once
// The command line: `tvlctl [CONNECTION] COMMAND [OPTIONS]`. Parsing only;
// nothing is opened here. Every mistake is an ECliUsage with its reason.

#include "cli/clinetmodule.h"
#include "link/bootloader.h"
#include "session/session.h"

#include <QString>
#include <QStringList>
#include <optional>

// One of the connection choices of the desktop program's port box.
struct TCliConnection {
    int choice = -1;      // 0 "UDP All", 1 "UDP", 2 "TCP", 3 serial
    QString address;      // "host:port" for the network choices
    QString serialPort;   // name or path for the serial choice
    QString option;       // how it was given ("--tcp"), for messages
};

struct TCliRequest {
    enum Command { None, Ports, Monitor, Identify, Read, Write, Send, Firmware, WiFi, NetModule, N2K, Routes, Modbus, Mobs };
    enum FirmwareAction { NoAction, Update, Info };
    enum TableAction { NoTableAction, Show, Capture };

    Command command = None;
    // Help for this command (None: the overview).
    bool help = false;
    std::optional<TCliConnection> connection;

    // monitor
    int viewFilter = -1;
    bool tag = false;
    int count = 0;        // 0: no limit
    double seconds = 0;   // 0: no limit
    bool reconnect = false; // retry a lost link every 2 s
    QString logFile;
    bool diagnostic = false;

    // identify
    bool json = false;

    // read (empty or "-": standard output), write
    QString file;
    double readTimeout = 30; // read: seconds until the whole read gives up
    bool keepGoing = false;  // read: save despite bad replies
    bool partial = false;    // write: accept a file with missing keys

    // send
    QStringList texts;
    ReplyKind waitKind = rkNone; // rkNone: do not wait
    int timeoutMs = 1000; // as long as the desktop waits for an acknowledgement

    // n2k list, n2k set NAME: the values are checked by the command, before
    // it connects, with the device info window's checks and messages.
    enum N2KAction { NoN2KAction, N2KList, N2KSet };
    N2KAction n2kAction = NoN2KAction;
    uint64_t n2kName = 0;
    std::optional<QString> n2kAddress, n2kDeviceInstance, n2kSystemInstance;
    int scanTimeoutMs = 30000; // the whole scan of the bus
    // routes|modbus|mobs show [--json]; routes capture --seconds S [-o FILE]
    // (seconds and file above)
    TableAction tableAction = NoTableAction;

    // firmware update [FILE] (empty: the embedded image), firmware info FILE
    FirmwareAction firmwareAction = NoAction;
    bool yes = false;     // answers the update's questions with Yes
    // Not options: a test shortens the waits of the update.
    int bootResponseMs = BootResponseTimeoutMs;
    int updateTimeOutMs = TMuxSession::TimeOutTimerMs;

    // wifi show [--json] | set [--ssid S] [--passphrase P] [--channel N] |
    // factory --yes (yes and json are shared with the commands above)
    enum WiFiAction { NoWiFiAction, WiFiShow, WiFiSet, WiFiFactory };
    WiFiAction wifiAction = NoWiFiAction;
    std::optional<QString> ssid;
    std::optional<QString> passPhrase;
    std::optional<unsigned> channel;
    // netmodule
    TCliNetModule netModule;
};

QString CommandName(TCliRequest::Command command);
TCliRequest ParseArguments(const QStringList &arguments);
