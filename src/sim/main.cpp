// tvlsim: a simulated Trevalo-3 multiplexer on TCP, UDP or a pseudo-terminal.

#include "sim/simdevice.h"
#include "sim/simlog.h"
#include "sim/simnetmodule.h"
#include "sim/simoptions.h"
#include "sim/simpty.h"
#include "sim/simtcp.h"
#include "sim/simudp.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>
#include <cstdio>

namespace {

// What a script needs to find the device goes to standard output, one line
// each; everything else is logged to standard error.
void announce(const QString &line)
{
    // Qt::endl flushes, so a script reading through a pipe gets each line as soon as it is
    // announced.
    QTextStream(stdout) << line << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tvlsim"));

    TSimOptions o;
    QString error;
    // Bad arguments end with status 2; the setup failures below end with status 1.
    if (!ParseSimOptions(app.arguments(), o, error)) {
        QTextStream(stderr) << "tvlsim: " << error << Qt::endl;
        return 2;
    }
    if (o.helpRequested) {
        QTextStream(stdout) << SimHelpText();
        return 0;
    }
    // Debug messages of the tvl.sim category show only with the verbose option.
    QLoggingCategory::setFilterRules(o.verbose ? QStringLiteral("tvl.sim.debug=true")
                                               : QStringLiteral("tvl.sim.debug=false"));

    TSimDevice device(o.settings);
    device.setFaults(o.faults);
    if (o.verbose) {
        // Every line the device receives is logged, and lines whose checksum failed are marked.
        QObject::connect(&device, &TSimDevice::lineReceived, &device, [](const QByteArray &line, bool ok) {
            qCDebug(lcSim).noquote() << (ok ? "<-" : "<- (bad checksum)") << line;
        });
    }

    TSimTcpServer *tcp = nullptr;
    if (o.tcp) {
        // Each link and the network module are children of the device, so they live as long as the
        // device does.
        tcp = new TSimTcpServer(&device, &device);
        // listen gives back the port actually bound, or 0 on failure; the announcement uses that
        // port, not the one asked for.
        const quint16 port = tcp->listen(o.tcpListen.port, o.tcpListen.host);
        if (!port) {
            QTextStream(stderr) << "tvlsim: cannot listen on TCP " << o.tcpListen.host.toString() << ':'
                                << o.tcpListen.port << ": " << tcp->errorString() << Qt::endl;
            return 1;
        }
        tcp->setBaud(o.baud);
        announce(QStringLiteral("tcp %1:%2").arg(o.tcpListen.host.toString()).arg(port));
    }
    if (o.udp) {
        auto *udp = new TSimUdpLink(&device, &device);
        // The device side binds to the udpDevice address and sends to the udpTool address; binding
        // fails when another listener holds the port without sharing it, as the error text says.
        if (!udp->start(o.udpDevice.host, o.udpDevice.port, o.udpTool.host, o.udpTool.port)) {
            QTextStream(stderr) << "tvlsim: cannot bind UDP " << o.udpDevice.host.toString() << ':'
                                << o.udpDevice.port
                                << " (a listener on every address with that port must share it, or use --udp-local)"
                                << Qt::endl;
            return 1;
        }
        udp->setBaud(o.baud);
        announce(QStringLiteral("udp %1:%2 -> %3:%4")
                     .arg(udp->localAddress().toString())
                     .arg(udp->localPort())
                     .arg(o.udpTool.host.toString())
                     .arg(o.udpTool.port));
    }
    if (o.pty) {
        auto *pty = new TSimPty(&device, &device);
        // The pseudo-terminal's path is what a serial client opens; an empty path means it could
        // not be created.
        const QString path = pty->open();
        if (path.isEmpty()) {
            QTextStream(stderr) << "tvlsim: cannot create a pseudo-terminal" << Qt::endl;
            return 1;
        }
        pty->setBaud(o.baud);
        announce(QStringLiteral("pty %1").arg(path));
    }

    if (o.netModule) {
        auto *module = new TSimNetModule(o.settings, &device);
        const quint16 port = module->start(o.netModuleListen.host, o.netModuleListen.port);
        if (!port) {
            QTextStream(stderr) << "tvlsim: cannot start the network module on "
                                << o.netModuleListen.host.toString() << ':' << o.netModuleListen.port << Qt::endl;
            return 1;
        }
        announce(QStringLiteral("netmodule %1:%2").arg(o.netModuleListen.host.toString()).arg(port));
    }
    // A negative rate leaves generated traffic off.
    if (o.trafficRate >= 0)
        device.startTraffic(o.trafficRate);
    // Replay runs only when a file was named; a file that cannot be read ends the program.
    if (!o.replayFile.isEmpty() && !device.startReplay(o.replayFile, o.replayRate, o.replayLoop)) {
        QTextStream(stderr) << "tvlsim: cannot read " << o.replayFile << Qt::endl;
        return 1;
    }
    qCInfo(lcSim).noquote() << "simulating" << SimModelKey(o.settings.model) << "firmware"
                            << device.firmwareVersion() << "serial" << o.settings.serialNumber;
    // The event loop serves every started link until the application quits.
    return app.exec();
}
