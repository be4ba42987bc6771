// The README's pictures of the WiFi access point dialog and the navigation
// database window: the window connected to the simulated Trevalo-3Wi on a
// pseudo-terminal. Run under Xvfb by scripts/screenshots:
//   shots_wifi <folder>   writes wifi-settings.png and navigation-database.png

#include "shotsupport.h"
#include "../tests/mainwindow/recordingdialogs.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/startup.h"
#include "network/wisettings_ui.h"
#include "session/session.h"
#include "sim/simhost.h"
#include "ui/navdbform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetApplicationIdentity();
    // shotsFolder prints the usage line when the folder is missing, and the program then exits
    // with 2.
    const std::optional<QDir> shots = shotsFolder("shots_wifi");
    if (!shots)
        return 2;
    const QDir &folder = *shots;
    // For the rest of main, settings are written to a temporary folder and not to the user's.
    TScratchSettings settings;

    TSimSettings device;
    device.model = TSimModel::WiFi;
    // An interval of 3600 * 1000 ms is one hour.
    device.statisticsIntervalMs = 3600 * 1000;
    TSimHost sim(device);
    // Sets the access point values on the simulated device that the dialog will read back.
    sim.run([](TSimDevice &d) { d.auxiliary().setWiFi({"Sea Otter", "low tide at 6", 9}); });
    const QString path = sim.openPty();
    TRecordingDialogs dialogs;
    // The pseudo-terminal's path is the only listed connection, and it is selected and then
    // connected to.
    TMainForm form(dialogs, {{QString(), path}});
    form.show();
    form.selectConnection(path);
    form.btnConnectClick();
    if (!runEventsUntil([&] { return form.ControlsEnabled(); }, 10000)) {
        std::fprintf(stderr, "shots_wifi: the configuration was not read\n");
        return 1;
    }

    bool saved = false;
    // The hook takes the place of the modal exec. It shows the dialog, waits until the SSID is
    // read, saves the picture and cancels, so the menu handler gets a cancelled result.
    dialogs.onExec = [&](QDialog &d) {
        auto &wifi = static_cast<TWiSettings &>(d);
        d.show();
        // If the wait times out, it is ignored and the picture is saved anyway.
        runEventsUntil([&] { return wifi.ssid() != QLatin1String(TWiSettings::Placeholder); },
                       5000);
        saved = saveShot(d, folder.filePath(QStringLiteral("wifi-settings.png")), "shots_wifi");
        wifi.CancelBtn->click();
        return d.result();
    };
    form.miWiFiSetupClick();
    // saved stays false if the hook never ran or the file could not be written.
    if (!saved) return 1;

    form.miShowNavDBClick();
    // Waits until the session has no request in flight before the navigation database window is
    // shot; a timeout is ignored.
    runEventsUntil([&] { return form.session().DispatchState() == dsIdle; }, 5000);
    if (!saveShot(form.navDBForm(), folder.filePath(QStringLiteral("navigation-database.png")), "shots_wifi"))
        return 1;
    form.close();
    return 0;
}
