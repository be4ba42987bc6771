// The README's pictures of the NMEA 2000 device list and device information
// windows: the main window connected over loopback TCP to the simulated
// multiplexer, whose bus (with a SeaTalk-STNG converter) the identification
// scans. Run under Xvfb by scripts/screenshots:
//   shots_n2k <folder>   writes n2k-devices.png and n2k-device-info.png

#include "shotsupport.h"
#include "../tests/mainwindow/recordingdialogs.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/startup.h"
#include "n2k/deviceinfoform_ui.h"
#include "n2k/devicelist.h"
#include "n2k/devicelistform_ui.h"
#include "n2k/n2kgrid_ui.h"
#include "sim/simhost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetApplicationIdentity();
    const std::optional<QDir> shots = shotsFolder("shots_n2k");
    if (!shots)
        return 2;
    const QDir &folder = *shots;
    TScratchSettings settings;

    TSimSettings device;
    device.stngConverter = true;
    device.statisticsIntervalMs = 3600 * 1000;
    TSimHost sim(device);
    const quint16 port = sim.listenTcp();
    TRecordingDialogs dialogs;
    TMainForm form(dialogs, {});
    form.show();
    connectOverTcp(form, port);
    TN2KDeviceList &list = form.n2kList();
    if (!runEventsUntil(
            [&] { return form.ControlsEnabled() && list.State() == nsIdle && list.Count() > 0; },
            15000)) {
        std::fprintf(stderr, "shots_n2k: the bus was not scanned\n");
        return 1;
    }

    // The list as browsing shows it, the wind sensor picked.
    TN2KDeviceListForm &listForm = form.n2kListForm();
    listForm.prepareBrowse();
    listForm.show();
    const int wind = 2;
    listForm.grid()->selectRow(wind);
    listForm.gridClick();
    if (!saveShot(listForm, folder.filePath(QStringLiteral("n2k-devices.png")), "shots_n2k")) return 1;
    listForm.hide();

    TN2KDeviceInfoForm &info = form.n2kInfoForm();
    info.showDevice(*list.Found().at(wind));
    info.show();
    if (!saveShot(info, folder.filePath(QStringLiteral("n2k-device-info.png")), "shots_n2k")) return 1;
    info.hide();
    form.close();
    return 0;
}
