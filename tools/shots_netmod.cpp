// The README's pictures of the network module dialogs: the search result
// with tvlsim's module found on loopback, and its network settings as read.
// Run under Xvfb:
//   TVL_BROADCAST_ADDRESS=127.0.0.1 xvfb-run -a shots_netmod <folder>
// writes netmodule-search.png and netmodule-settings.png.

#include "shotsupport.h"
#include "../tests/mainwindow/recordingdialogs.h"
#include "mainwindow/mainform.h"
#include "network/netmodulemenu_ui.h"
#include "network/networkdlg_ui.h"
#include "network/xportlistdlg_ui.h"
#include "sim/simhost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    if (qEnvironmentVariable("TVL_BROADCAST_ADDRESS") != QLatin1String("127.0.0.1")) {
        std::fprintf(stderr, "shots_netmod: set TVL_BROADCAST_ADDRESS=127.0.0.1\n");
        return 1;
    }
    TScratchSettings settings;

    TSimSettings simSettings;
    simSettings.model = TSimModel::Ethernet;
    TSimHost sim(simSettings);
    const quint16 port = sim.startNetModule();
    sim.runNetModule([](TSimNetModule &m) {
        m.setMac(QByteArray::fromHex("00204AC91908"));
        // UDP broadcasts on port 10110, as a module leaves the factory, with an address.
        QByteArray r = m.setupRecord();
        r.replace(28, 12, QByteArray::fromHex("ffffffffcc0100000d0af730"));
        m.setSetupRecord(r);
    });
    qputenv("TVL_NETMODULE_PORT", QByteArray::number(port));

    TRecordingDialogs dialogs;
    TMainForm form(dialogs, {});
    form.show();
    auto *menu = form.findChild<TNetModuleMenu *>();

    TXPortListDlg &list = menu->listDialog();
    list.show();
    if (!runEventsUntil([&] { return !list.searching() && list.lbxIPList->count() > 0; }, 5000)) {
        std::fprintf(stderr, "shots_netmod: no module found\n");
        return 1;
    }
    list.lbxIPList->setCurrentRow(0);
    bool ok = saveShot(list, QDir(folder).filePath(QStringLiteral("netmodule-search.png")), "shots_netmod");
    list.reject();

    TNetworkDlg &network = menu->networkDialog();
    network.setModuleAddress(QStringLiteral("127.0.0.1"));
    network.show();
    if (!runEventsUntil([&] { return !network.reading(); }, 10000) || !network.isVisible()) {
        std::fprintf(stderr, "shots_netmod: settings not read\n");
        return 1;
    }
    ok = saveShot(network, QDir(folder).filePath(QStringLiteral("netmodule-settings.png")), "shots_netmod") && ok;
    network.reject();
    return ok ? 0 : 1;
}
