// The traffic monitor at a saturated serial link, on this machine only
// (127.0.0.1): the simulated multiplexer streams TAG-blocked traffic at
// 460800 bit/s into the window, whose history holds 10,000 lines, and the
// user-interface thread's busy share is measured:
//  - with the "Sentences" view shown: target under 10 %, and the program
//    exits with 1 when it is missed;
//  - with the line view shown and following, for comparison.
// Run on the offscreen platform (make bench sets it).

#include "../tests/support/eventwait.h"
#include "../tests/mainwindow/recordingdialogs.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/viewerlist.h"
#include "mainwindow/viewerpanel.h"
#include "mainwindow/viewersentences.h"
#include "nmea/sentence.h"
#include "session/session.h"
#include "sim/simhost.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

#include "windowbench.h"

namespace
{

constexpr int FullRate = 460800;
constexpr double TargetBusyPct = 10.0;

// Lines the window has counted, all sentences and sources together.
qint64 countedLines(TViewerPanel &panel)
{
    panel.publishStats();
    const TSentenceStats &stats = panel.stats();
    qint64 lines = 0;
    for (int row = 0; row < stats.rowCount(); ++row)
        lines += stats.entry(row).count;
    return lines;
}

// range(0): seconds measured; range(1): 1 with the Sentences view shown, 0
// with the line view.
void BM_MonitorFullRate(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    const bool sentencesShown = state.range(1) != 0;
    TRecordingDialogs dialogs;
    TSimSettings settings;
    settings.tagBlocks = true;
    TSimHost sim(settings);
    sim.setBaud(FullRate);
    const quint16 port = sim.listenTcp();
    LineCounter sent;
    sent.attach(sim);

    TMainForm form(dialogs, {});
    form.show();
    const TMainFormUi &ui = form.ui();
    connectOverTcp(form, port);
    if (!runEventsUntil([&] { return form.ControlsEnabled(); }, 5000, 5, 500)) {
        state.SkipWithError("no configuration read");
        return;
    }
    // The long history, full from the start, with time stamps and sources.
    ui.chbLongHistory->setChecked(true);
    ui.chbTimeShow->setChecked(true);
    ui.chbSourceShow->setChecked(true);
    TViewerPanel &panel = form.viewer();
    for (int i = 0; i < 10000; ++i)
        panel.ShowSentence(TSentence(
            "\\s:TVL3SIM-1*00\\$GPXDR,C," + QByteArray::number(i) + "*00\r\n", "TVL3SIM"));
    panel.RefreshViewer();
    ui.ViewerTabs->setCurrentWidget(sentencesShown ? static_cast<QWidget *>(ui.SentencesView)
                                                   : static_cast<QWidget *>(ui.NmeaViewer));
    sim.run([](TSimDevice &d) { d.startTraffic(0); });
    runEventsFor(1000);

    for (auto _ : state) {
        const qint64 sent0 = sent.lines;
        const qint64 counted0 = countedLines(panel);
        const quint64 refreshes0 = panel.refreshCount();
        const double cpu0 = threadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        runEventsFor(seconds * 1000);
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        const double cpu = threadCpuSeconds() - cpu0;
        state.SetIterationTime(wall);
        const double busy = 100.0 * cpu / wall;
        state.counters["ui_busy_pct"] = busy;
        if (sentencesShown) state.counters["target_pct"] = TargetBusyPct;
        state.counters["lines_per_s"] = double(sent.lines - sent0) / wall;
        state.counters["handled_per_s"] = double(countedLines(panel) - counted0) / wall;
        state.counters["refresh_per_s"] = double(panel.refreshCount() - refreshes0) / wall;
        const QByteArray target =
            sentencesShown ? QByteArray("target < ") + QByteArray::number(TargetBusyPct) + " %"
                           : QByteArray("for comparison, no target");
        std::printf(
            "%s view, 10,000-line history, %d bit/s: UI thread %.1f %% busy (%s), %.0f lines/s\n",
            sentencesShown ? "Sentences" : "Line", FullRate, busy, target.constData(),
            double(sent.lines - sent0) / wall);
        if (sentencesShown)
            judge("Sentences view at a saturated link, UI thread %", busy, TargetBusyPct, false, "%");
    }
    state.counters["history_lines"] = double(panel.lines().size());
    state.counters["messages_shown"] = double(dialogs.shown.size());
    form.close();
}
BENCHMARK(BM_MonitorFullRate)
    ->Args({5, 1})
    ->Args({5, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
