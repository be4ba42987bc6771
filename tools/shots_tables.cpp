// The README's pictures of the three table pages: the window connected over
// loopback TCP to the simulated multiplexer, whose routing, Modbus and AIS MOB
// tables hold a boat's worth of entries (Modbus entries in each kind of
// status, one MOB in alarm), as the window reads them. Run under Xvfb by
// scripts/screenshots:
//   shots_tables <folder>   writes tables-routing.png, tables-modbus.png and
//                           tables-mob.png

#include "shotsupport.h"
#include "../tests/mainwindow/recordingdialogs.h"
#include "config/muxconfig.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/startup.h"
#include "mainwindow/tablepages.h"
#include "sim/simhost.h"
#include "tables/tablegrids.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace
{

// What the device holds: a small boat's routing, engine room Modbus sensors
// with the statuses they last reported (none yet for the last one), and the
// crew's AIS MOB beacons.
void boatTables(TMuxConfig &c)
{
    c.Options |= (1u << 7) | (1u << 9); // Modbus and AIS MOB alarm on
    // Inputs: bits 0-3 inputs 1-4, 4 conversions, 5 host, 7 NMEA 2000.
    // Outputs: bit 0 output 1, 1 output 2, 5 PC, 4 WiFi.
    // Modbus takes output 2 and the AIS MOB alarm input 4 for themselves.
    c.AddRoute(QStringLiteral("GPRMC"), 0x01, 0, 0x21, 0, 255);
    c.AddRoute(QStringLiteral("GPGGA"), 0x01, 0, 0x20, 0, 255);
    c.AddRoute(QStringLiteral("HCHDG"), 0x02, 0, 0x21, 0, 255);
    c.AddRoute(QStringLiteral("SDDBT"), 0x02, 2, 0x20, 0, 255);
    c.AddRoute(QStringLiteral("AIVDM"), 0x04, 0, 0x21, 0, 255);
    c.AddRoute(QStringLiteral("YDXDR"), 0x10, 0, 0x20, 0, 255);
    c.AddRoute(QStringLiteral("IIMWV"), 0x80, 0, 0x21, 0x00A1B2C3D4E5F601ull, 255);
    c.AddRoute(QStringLiteral("IIVHW"), 0x80, 5, 0x20, 0, 255);
    c.AddModbus(1, 100, 0, QStringLiteral("ENGINE#1"), 'C', 'C', 1, 0, 'I', 'H');
    c.AddModbus(1, 101, 0, QStringLiteral("ENGINE#1"), 'T', 'R', 0, 0, 'U', 'H');
    c.AddModbus(2, 3000, 3, QStringLiteral("OILPRESS"), 'B', 'P', 2, 1, 'F', 'I');
    c.AddModbus(5, 40001, 32, QStringLiteral("FUEL"), 'M', 'V', 1, 0, 'L', 'H');
    c.AddModbus(7, 12, 251, QStringLiteral("BILGE"), 'V', 'U', 1, 0, 'I', 'I');
    c.AddModbus(9, 200, 254, QStringLiteral("GENSET"), 'A', 'I', 1, 0, 'I', 'H');
    c.AddModbus(247, 1, 255, QString(), 0, 0, 0, 0, 'I', 'H');
    c.AddModbus(10, 500, 240, QStringLiteral("WATER"), 'P', 'P', 0, 0, 'I', 'H');
    c.AddMob(QStringLiteral("972123456"), 'V');
    c.AddMob(QStringLiteral("972123457"), 'A');
    c.AddMob(QStringLiteral("972654321"), 'V');
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetApplicationIdentity();
    const std::optional<QDir> shots = shotsFolder("shots_tables");
    if (!shots)
        return 2;
    const QDir &folder = *shots;
    TScratchSettings settings;

    TSimSettings device;
    device.statisticsIntervalMs = 3600 * 1000;
    TSimHost sim(device);
    sim.run([](TSimDevice &d) { boatTables(d.config()); });
    const quint16 port = sim.listenTcp();
    TRecordingDialogs dialogs;
    TMainForm form(dialogs, {});
    form.show();
    const TMainFormUi &ui = form.ui();
    connectOverTcp(form, port);
    if (!runEventsUntil([&] { return form.ControlsEnabled() && form.config().Mobs.size() == 3; },
                        10000)) {
        std::fprintf(stderr, "shots_tables: the configuration was not read\n");
        return 1;
    }

    struct Page {
        QWidget *page;
        QAbstractItemView *grid;
        int row, column;
        const char *file;
    };
    const Page pages[] = {
        {ui.tabRouting, ui.tabRouting->grid, 3, rcSentence, "tables-routing.png"},
        {ui.tabModbus, ui.tabModbus->grid, 2, mcTransducer, "tables-modbus.png"},
        {ui.tabAISMob, ui.tabAISMob->grid, 0, ocMmsi, "tables-mob.png"},
    };
    for (const Page &p : pages) {
        ui.PageControl->setCurrentWidget(p.page);
        p.grid->setCurrentIndex(p.grid->model()->index(p.row, p.column));
        p.grid->setFocus();
        if (!saveShot(form, folder.filePath(QLatin1String(p.file)), "shots_tables")) return 1;
    }
    if (!dialogs.shown.isEmpty()) {
        std::fprintf(stderr, "shots_tables: a message was shown: %s\n",
                     qPrintable(dialogs.shown.first().text));
        return 1;
    }
    form.close();
    return 0;
}
