#include "cli/tvlctl.h"
#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clihelp.h"
#include "cli/cliio.h"
#include "cli/clilog.h"

int RunTvlctl(const QStringList &arguments, TCliIo &io)
{
    TCliRequest request;
    try {
        request = ParseArguments(arguments);
    } catch (const ECliUsage &e) {
        io.error(e.message());
        io.errorRaw("Try 'tvlctl --help' for more information.\n");
        return ceUsage;
    }
    return RunTvlctl(request, io);
}

int RunTvlctl(const TCliRequest &r, TCliIo &io)
{
    try {
        if (r.help) {
            io.out().write(HelpText(r.command).toUtf8());
            io.checkOutput();
            return ceOk;
        }
        switch (r.command) {
        case TCliRequest::Ports: RunPorts(io); break;
        case TCliRequest::Monitor: RunMonitor(r, io); break;
        case TCliRequest::Identify: RunIdentify(r, io); break;
        case TCliRequest::Read: RunRead(r, io); break;
        case TCliRequest::Write: RunWrite(r, io); break;
        case TCliRequest::Send: RunSend(r, io); break;
        case TCliRequest::Firmware: RunFirmware(r, io); break;
        case TCliRequest::WiFi: RunWiFi(r, io); break;
        case TCliRequest::NetModule: RunNetModule(r, io); break;
        case TCliRequest::N2K: RunN2K(r, io); break;
        case TCliRequest::Routes:
        case TCliRequest::Modbus:
        case TCliRequest::Mobs: RunTables(r, io); break;
        case TCliRequest::None: return ceUsage;
        }
        // Success is what reached standard output, not only what was written.
        io.checkOutput();
    } catch (const ECliFailure &e) {
        // A silent device is reported when the connect sequence gives up on
        // it; the command failing for the same reason need not say it again.
        if (!e.reported() && OneLine(e.message()) != io.lastError())
            io.error(e.message());
        return ceFailure;
    } catch (const EError &e) {
        // Every failure of the layers below should have become an
        // ECliFailure; one that slipped through still ends cleanly.
        qCWarning(lcCli) << "unexpected error:" << e.message();
        io.error(e.message());
        return ceFailure;
    }
    return ceOk;
}
