// Route capture in the window at a saturated link, on this machine only
// (127.0.0.1): the simulated multiplexer streams its generated traffic with
// TAG sources at the serial link's full 460800 bit/s while the routing page
// is shown and capturing. Judged: how busy the user-interface thread is, how
// often the routing grid is refreshed, and that every line the device sent
// reached the window and every sentence from traffic went through capture.
// Run on the offscreen platform (make bench sets it).

#include "../tests/support/eventwait.h"
#include "../tests/mainwindow/recordingdialogs.h"
#include "config/muxconfig.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/tablepages.h"
#include "nmea/sentence.h"
#include "session/session.h"
#include "sim/simhost.h"
#include "tables/tablegrids.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <ctime>

#include "windowbench.h"

namespace
{

constexpr int FullRate = 460800;
constexpr double TargetUiBusyPct = 10;
constexpr double TargetRefreshesPerSecond = 50;

// The window, counting what reaches it from the session.
class CountingForm : public TMainForm
{
public:
    using TMainForm::TMainForm;
    qint64 received = 0;
    qint64 replies = 0;
    qint64 captured = 0;
    void sentenceReceived(const TSentence &s) override
    {
        ++received;
        if (s.Kind != rkNone) ++replies;
        TMainForm::sentenceReceived(s);
    }
    void captureSentence(const TSentence &s) override
    {
        ++captured;
        TMainForm::captureSentence(s);
    }
};

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    qint64 paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// range(0) seconds of measurement after a second of traffic; range(1)
// 0 streams with the routing page shown but without capturing, for
// comparison (only the window's traffic view is busy then).
void BM_CaptureFullRate(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    const bool capturing = state.range(1) != 0;
    TRecordingDialogs dialogs;
    TSimSettings settings;
    settings.tagBlocks = true;
    // Only the traffic and the answers to commands: no periodic statistics
    // sentence to account for.
    settings.statisticsIntervalMs = 3600 * 1000;
    TSimHost sim(settings);
    sim.setBaud(FullRate);
    const quint16 port = sim.listenTcp();
    LineCounter counter;
    counter.attach(sim);
    CountingForm form(dialogs, {});
    form.show();
    const TMainFormUi &ui = form.ui();
    connectOverTcp(form, port);
    if (!runEventsUntil([&] { return form.ControlsEnabled(); }, 5000, 5, 500)) {
        benchFail(state, "no configuration read");
        return;
    }
    ui.PageControl->setCurrentWidget(ui.tabRouting);
    TRouteGrid &grid = *ui.tabRouting->grid;
    PaintCounter paints;
    grid.viewport()->installEventFilter(&paints);
    TMuxConfig &config = form.config();
    // Every change of the list, beside the model's own handler.
    qint64 listChanges = 0;
    const std::function<void()> modelHandler = config.OnRoutesChanged;
    config.OnRoutesChanged = [&] {
        ++listChanges;
        modelHandler();
    };
    config.ClearRoutes();
    runEventsFor(100);

    sim.run([](TSimDevice &d) { d.startTraffic(0); });
    runEventsFor(1000);

    qint64 received0 = 0;
    qint64 replies0 = 0;
    for (auto _ : state) {
        const qint64 lines0 = counter.lines;
        const qint64 changes0 = listChanges;
        const qint64 paints0 = paints.paints;
        const int refreshes0 = grid.routeModel()->refreshCount();
        const double cpu0 = threadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        // Capture starts with the measurement: the routes appear within it.
        received0 = form.received;
        replies0 = form.replies;
        if (capturing) ui.tabRouting->btnRouteCapture->click();
        if (form.session().DispatchState() != (capturing ? dsCapture : dsIdle)) {
            benchFail(state, "capture did not start");
            break;
        }
        if (capturing) state.counters["capture_click_cpu_ms"] = 1000 * (threadCpuSeconds() - cpu0);
        // The busiest second counts, not the average.
        int busiestSecond = 0;
        for (int second = 0; second < seconds; ++second) {
            const int before = grid.routeModel()->refreshCount();
            runEventsFor(1000);
            busiestSecond = std::max(busiestSecond, grid.routeModel()->refreshCount() - before);
        }
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        const double cpu = threadCpuSeconds() - cpu0;
        state.SetIterationTime(wall);
        const double busy = 100.0 * cpu / wall;
        state.counters["ui_busy_pct"] = busy;
        state.counters["lines_per_s"] = double(counter.lines - lines0) / wall;
        state.counters["list_changes_per_s"] = double(listChanges - changes0) / wall;
        state.counters["refresh_per_s"] =
            double(grid.routeModel()->refreshCount() - refreshes0) / wall;
        state.counters["refresh_busiest_s"] = busiestSecond;
        state.counters["paints_per_s"] = double(paints.paints - paints0) / wall;
        if (capturing) {
            judge("UI thread busy capturing at 460800 bit/s, %", busy, TargetUiBusyPct, false, "%");
            judge("routing grid refreshes in the busiest second", busiestSecond,
                  TargetRefreshesPerSecond, false, "/s");
        }
    }

    // Everything the device sent arrives, and every line of traffic that
    // came while capturing went through capture.
    sim.run([](TSimDevice &d) { d.stopTraffic(); });
    if (!runEventsUntil([&] { return form.received == counter.lines; }, 10000, 5, 500))
        benchFail(state, "lines lost between the device and the window");
    else if (capturing && form.captured != (form.received - received0) - (form.replies - replies0))
        benchFail(state, "traffic that did not go through capture");
    state.counters["lines_received"] = double(form.received);
    state.counters["lines_captured"] = double(form.captured);
    state.counters["routes"] = double(config.Routes.size());
    state.counters["messages_shown"] = double(dialogs.shown.size());
    if (capturing && (form.captured == 0 || grid.model()->rowCount() != config.Routes.size()))
        benchFail(state, "the grid does not show the captured routes");
    if (!dialogs.shown.isEmpty()) benchFail(state, "a message was shown while streaming");
    if (capturing) ui.tabRouting->btnRouteCapture->click();
    config.OnRoutesChanged = modelHandler;
    form.close();
}
BENCHMARK(BM_CaptureFullRate)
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
