// The README's pictures of the traffic monitor: the window connected over
// loopback TCP to the simulated multiplexer, which sends its generated,
// TAG-blocked traffic; first the line view paused with a selection, then the
// "Sentences" view. Run under Xvfb by scripts/screenshots:
//   screenshots <folder>   writes monitor-paused.png and monitor-sentences.png

#include "shotsupport.h"
#include "../tests/mainwindow/recordingdialogs.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/startup.h"
#include "mainwindow/viewerlist.h"
#include "mainwindow/viewerpanel.h"
#include "mainwindow/viewersentences.h"
#include "sim/simhost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetApplicationIdentity();
    const std::optional<QDir> shots = shotsFolder("screenshots");
    if (!shots)
        return 2;
    const QDir &folder = *shots;
    TScratchSettings settings;

    TSimSettings device;
    device.tagBlocks = true;
    device.statisticsIntervalMs = 3600 * 1000;
    TSimHost sim(device);
    const quint16 port = sim.listenTcp();
    TRecordingDialogs dialogs;
    TMainForm form(dialogs, {});
    form.show();
    const TMainFormUi &ui = form.ui();
    connectOverTcp(form, port);
    if (!runEventsUntil([&] { return form.ControlsEnabled(); }, 10000)) {
        std::fprintf(stderr, "screenshots: the configuration was not read\n");
        return 1;
    }

    // A few seconds of traffic with time stamps and sources, then pause and
    // select three lines.
    ui.chbTimeShow->setChecked(true);
    ui.chbSourceShow->setChecked(true);
    sim.run([](TSimDevice &d) { d.startTraffic(25); });
    runEventsFor(6000);
    ui.btnPause->click();
    runEventsFor(1500);
    TNmeaViewer *viewer = ui.NmeaViewer;
    const int last = viewer->model()->rowCount() - 1;
    viewer->selectionModel()->select(
        QItemSelection(viewer->model()->index(last - 8, 0), viewer->model()->index(last - 6, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    viewer->setFocus();
    if (!saveShot(form, folder.filePath(QStringLiteral("monitor-paused.png")), "screenshots")) return 1;

    ui.btnPause->click();
    ui.ViewerTabs->setCurrentWidget(ui.SentencesView);
    ui.SentencesView->sortByColumn(TSentenceStats::CountColumn, Qt::DescendingOrder);
    runEventsFor(3000);
    if (!saveShot(form, folder.filePath(QStringLiteral("monitor-sentences.png")), "screenshots")) return 1;
    sim.run([](TSimDevice &d) { d.stopTraffic(); });
    form.close();
    return 0;
}
