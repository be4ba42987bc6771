#pragma once
// `tvlctl netmodule ...`: the Ethernet model's network module, reached on its
// own port (30718) and not through a multiplexer connection.
//
//   netmodule search [--broadcast ADDRESS] [--json]
//   netmodule assign-ip MAC IP
//   netmodule show HOST [--json]
//   netmodule set HOST [--ip A] [--mask M] [--gateway G] [--port P]
//                      [--tcp | --udp-broadcast | --udp-to ADDRESS]
//   netmodule factory-reset HOST --yes

#include <QString>
#include <QStringList>
#include <optional>

struct TCliRequest;

struct TCliNetModule {
    enum Action { NoAction, Search, AssignIp, Show, Set, FactoryReset };
    enum Protocol { Keep, Tcp, UdpBroadcast, UdpTo };

    Action action = NoAction;
    QString broadcast; // search; empty: the environment's or 255.255.255.255
    bool json = false;
    QString mac, ip; // assign-ip
    QString host;    // show, set, factory-reset
    std::optional<QString> setIp, mask, gateway, port;
    Protocol protocol = Keep;
    QString udpTo;
    bool yes = false;
};

// The arguments after "netmodule"; ECliUsage for a mistake.
void ParseNetModuleArguments(const QStringList &arguments, TCliRequest &request);
QString NetModuleHelp();
