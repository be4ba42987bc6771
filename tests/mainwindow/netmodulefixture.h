#pragma once
// The main window with tvlsim's network module on a free loopback port. The
// module tools find it there through the environment; the progress steps
// take a few milliseconds instead of half a second, and the protocol's waits
// a fraction of their length.

#include "firmware/progress_ui.h"
#include "mainwindow/simfixture.h"
#include "network/assignipdlg_ui.h"
#include "network/netmodulemenu_ui.h"
#include "network/networkdlg_ui.h"
#include "network/xport_link.h"
#include "network/xportlistdlg_ui.h"

#include <QTimer>
#include <memory>

// Long enough for a loopback answer under load; the time-out checks are
// fractions of these.
inline constexpr TXPort::Timing QuickModuleTiming{250, 500, 50, 50};

inline void useModulePort(quint16 port)
{
    TXPort::setDefaultTiming(QuickModuleTiming);
    qputenv("TVL_BROADCAST_ADDRESS", "127.0.0.1");
    qputenv("TVL_NETMODULE_STEP_MS", "2");
    qputenv("TVL_NETMODULE_PORT", QByteArray::number(port));
}

struct TNetModuleFixture : TFormFixture {
    std::unique_ptr<TSimHost> sim;
    quint16 port = 0;
    TNetModuleMenu *menu = nullptr;
    QTemporaryDir settingsDir;

    // With a module unless `port` names another loopback port.
    bool start(quint16 otherPort = 0)
    {
        if (otherPort == 0) {
            sim = std::make_unique<TSimHost>(simModel(TSimModel::Ethernet));
            port = sim->startNetModule();
            sim->runNetModule(
                [](TSimNetModule &m) { m.setMac(QByteArray::fromHex("00204AC91908")); });
        } else {
            port = otherPort;
        }
        useModulePort(port);
        useTemporarySettings(settingsDir);
        create();
        menu = form->findChild<TNetModuleMenu *>();
        return port != 0 && menu != nullptr;
    }
    QList<uint8_t> moduleCodes()
    {
        return sim->runNetModule([](TSimNetModule &m) { return m.messageCodes(); });
    }
    QByteArray moduleRecord()
    {
        return sim->runNetModule([](TSimNetModule &m) { return m.setupRecord(); });
    }
};

// Counts the ticks of a timer on the user-interface thread: it keeps firing
// while the window waits for the module.
struct TTickCounter {
    QTimer timer;
    int ticks = 0;
    TTickCounter()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(20);
    }
};
