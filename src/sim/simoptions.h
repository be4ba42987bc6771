#pragma once
// The tvlsim program's command line, read into plain values so that it can
// be checked without starting anything.

#include "sim/simsettings.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

struct TSimEndpoint {
    QHostAddress host;
    quint16 port = 0;
};

struct TSimOptions {
    TSimSettings settings;
    TSimFaults faults;

    bool tcp = false;
    TSimEndpoint tcpListen;        // --tcp [HOST:]PORT
    bool udp = false;
    TSimEndpoint udpTool;          // --udp HOST:PORT, the tool's listener
    TSimEndpoint udpDevice;        // --udp-local HOST[:PORT], default 127.0.0.2 and the tool's port
    bool pty = false;
    int baud = 0;

    double trafficRate = -1;       // --traffic RATE; -1 = no generated traffic
    QString replayFile;
    bool replayLoop = false;
    double replayRate = 10;

    bool netModule = false;        // on by default for the Ethernet model
    TSimEndpoint netModuleListen;
    bool verbose = false;
    bool helpRequested = false;
};

// Reads the arguments (the program name first). On a mistake returns false
// with the reason in error.
bool ParseSimOptions(const QStringList &arguments, TSimOptions &options, QString &error);
QString SimHelpText();
// "[HOST:]PORT"; without a host, defaultHost.
bool ParseSimEndpoint(const QString &text, const QHostAddress &defaultHost, bool portRequired,
                      TSimEndpoint &out);
