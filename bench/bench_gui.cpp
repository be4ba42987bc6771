// The desktop program under load, on this machine only (127.0.0.1):
//  - the window from construction to its first paint, in this process, and
//    the real program from its start to the first sentence it sends once its
//    window is up (it connects right after showing);
//  - the simulated multiplexer streaming at the serial link's full
//    460800 bit/s into the window: how busy the user-interface thread is and
//    how often the viewer is refreshed, in this process and in the real
//    program, whose resident memory is read as well;
//  - the window disconnected and idle: the timer events its user-interface
//    thread gets, in this process, and how often the real program's
//    user-interface thread wakes up;
//  - the real program under a private X server, from its start until its
//    window is mapped.
// The windows run on a private X server (Xvfb) when there is one.

#include "../tests/support/eventwait.h"
#include "../tests/mainwindow/recordingdialogs.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/viewerpanel.h"
#include "session/session.h"
#include "sim/simhost.h"

#include "judge.h"
#include "windowbench.h"
#include "xserver.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

constexpr int FullRate = 460800;
constexpr double TargetUiBusyPct = 3;     // at a saturated link
constexpr double TargetReceiveCpuPct = 0.5; // the link's receive thread, same link
constexpr double TargetIdleWakeups = 0;   // a second, disconnected
constexpr double TargetColdStartMs = 500; // start to window mapped

// The private X server that the windows of this run go to; empty offscreen.
QString &display()
{
    static QString name;
    return name;
}

const char *onPlatform(const char *onX, const char *offscreen)
{
    return display().isEmpty() ? offscreen : onX;
}

// Counts the first paint of a widget.
class PaintSpy : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

QString programPath(const char *relative)
{
    return QCoreApplication::applicationDirPath() + QLatin1String(relative);
}

void BM_WindowShown(benchmark::State &state)
{
    TRecordingDialogs dialogs;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TMainForm form(dialogs, {});
        PaintSpy spy;
        form.installEventFilter(&spy);
        form.show();
        if (!runEventsUntil([&] { return spy.painted; }, 5000, 5, 500)) {
            benchFail(state, "window never painted");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_WindowShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The window connected to the device over TCP, the device streaming at the
// full rate; range(0) seconds of measurement after one second of warm-up;
// range(1) 1 with a diagnostic log (to /dev/null) running.
void BM_StreamFullRate(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    const bool logging = state.range(1) != 0;
    TRecordingDialogs dialogs;
    TSimHost sim;
    sim.setBaud(FullRate);
    const quint16 port = sim.listenTcp();
    LineCounter counter;
    counter.attach(sim);
    TMainForm form(dialogs, {});
    form.show();
    connectOverTcp(form, port);
    if (!runEventsUntil([&] { return form.ControlsEnabled(); }, 5000, 5, 500)) {
        benchFail(state, "no configuration read");
        return;
    }
    if (logging) {
        dialogs.fileNames = {QStringLiteral("/dev/null")};
        form.ui().miTimedLog->trigger();
    }
    sim.run([](TSimDevice &d) { d.startTraffic(0); });
    runEventsFor(1000);

    for (auto _ : state) {
        const qint64 lines0 = counter.lines;
        const quint64 refreshes0 = form.viewer().refreshCount();
        const double cpu0 = threadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        runEventsFor(seconds * 1000);
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        const double cpu = threadCpuSeconds() - cpu0;
        state.SetIterationTime(wall);
        state.counters["ui_busy_pct"] = 100.0 * cpu / wall;
        state.counters["lines_per_s"] = double(counter.lines - lines0) / wall;
        state.counters["refresh_per_s"] = double(form.viewer().refreshCount() - refreshes0) / wall;
        if (!logging)
            judge(onPlatform("window at a saturated link, UI thread % (X)",
                             "window at a saturated link, UI thread % (offscreen)"),
                  100.0 * cpu / wall, TargetUiBusyPct, false, "%");
    }
    state.counters["messages_shown"] = double(dialogs.shown.size());
    form.close();
}
BENCHMARK(BM_StreamFullRate)->Args({5, 0})->Args({5, 1})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

QProcessEnvironment programEnvironment(const QString &configDir, const QString &display = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    return env;
}

// Times the main thread of a process went to sleep and was woken again.
qint64 mainThreadWakeups(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLongLong();
    }
    return -1;
}

// Reads the main thread's CPU ticks (utime + stime) of a process.
qint64 mainThreadTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15 (1-based).
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

qint64 residentKiB(qint64 pid, const char *key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A process's link receive thread from its scheduler statistics: seconds on
// the CPU and the times it was put on one (its wake-ups); the kernel cuts the
// thread's name to 15 characters. cpu is -1 when there is no such thread.
struct ReceiveThreadStat {
    double cpu = -1;
    qint64 runs = 0;
};

ReceiveThreadStat receiveThreadStat(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "tvl.link receiv")
            continue;
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
        return {double(fields.value(0).toLongLong()) / 1e9, fields.value(2).toLongLong()};
    }
    return {};
}

// The real program: start to its first sentence, then the full-rate stream.
void BM_ProgramFullRate(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    const QString program = programPath("/../src/tvlconfig3");
    if (!QFile::exists(program)) {
        benchFail(state, "tvlconfig3 not built");
        return;
    }
    QTemporaryDir config;
    for (auto _ : state) {
        TSimHost sim;
        sim.setBaud(FullRate);
        const quint16 port = sim.listenTcp();
        QProcess app;
        app.setProcessEnvironment(programEnvironment(config.path(), display()));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        app.start(program, {QStringLiteral("--choice"), QStringLiteral("TCP"), QStringLiteral("--host"),
                            QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port),
                            QStringLiteral("--connect")});
        if (!app.waitForStarted(5000)) {
            benchFail(state, "program did not start");
            break;
        }
        // It connects once its window is up; its first sentence marks that.
        while (sim.receivedSentences().isEmpty() && clock.elapsed() < 10000)
            QThread::usleep(500);
        const double firstSentence = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(firstSentence / 1000.0);
        state.counters["start_to_shown_ms"] = firstSentence;

        QThread::sleep(1); // identification and configuration read
        sim.run([](TSimDevice &d) { d.startTraffic(0); });
        QThread::sleep(1);
        const qint64 ticks0 = mainThreadTicks(app.processId());
        const qint64 wakeups0 = mainThreadWakeups(app.processId());
        const ReceiveThreadStat rx0 = receiveThreadStat(app.processId());
        QElapsedTimer window;
        window.start();
        QThread::sleep(unsigned(seconds));
        const double wall = double(window.nsecsElapsed()) / 1e9;
        const qint64 ticks = mainThreadTicks(app.processId()) - ticks0;
        const ReceiveThreadStat rx1 = receiveThreadStat(app.processId());
        const double busy = 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / wall;
        state.counters["ui_busy_pct"] = busy;
        state.counters["ui_wakeups_per_s"] =
            double(mainThreadWakeups(app.processId()) - wakeups0) / wall;
        state.counters["rss_MiB"] = double(residentKiB(app.processId(), "VmRSS:")) / 1024.0;
        state.counters["rss_peak_MiB"] = double(residentKiB(app.processId(), "VmHWM:")) / 1024.0;
        state.counters["keepalives"] = sim.run([](TSimDevice &d) { return d.keepAlives(); });
        app.terminate();
        app.waitForFinished(5000);
        judge(onPlatform("program at a saturated link, UI thread % (X)",
                         "program at a saturated link, UI thread % (offscreen)"),
              busy, TargetUiBusyPct, false, "%");
        if (rx0.cpu < 0 || rx1.cpu < 0) {
            benchFail(state, "no receive thread in /proc");
            break;
        }
        const double rxPct = 100.0 * (rx1.cpu - rx0.cpu) / wall;
        state.counters["receive_thread_pct"] = rxPct;
        state.counters["receive_wakeups_per_s"] = double(rx1.runs - rx0.runs) / wall;
        judge("program at a saturated link, receive thread %", rxPct, TargetReceiveCpuPct, false, "%");
    }
}
BENCHMARK(BM_ProgramFullRate)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Counts the timer events that reach any object of this process.
class TimerCounter : public QObject
{
public:
    QMap<QByteArray, int> byReceiver;
    int total = 0;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            ++total;
            ++byReceiver[QByteArray(receiver->metaObject()->className()) + ' ' +
                         receiver->objectName().toLatin1()];
        }
        return false;
    }
};

// The window shown, never connected: after a second to settle, every timer
// event during range(0) seconds is one wake-up of the user-interface thread
// that nobody asked for.
void BM_IdleTimerEvents(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    TRecordingDialogs dialogs;
    TMainForm form(dialogs, {});
    form.show();
    runEventsFor(1000);
    for (auto _ : state) {
        TimerCounter counter;
        qApp->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        runEventsFor(seconds * 1000);
        qApp->removeEventFilter(&counter);
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall);
        // The one that ends the measurement is the benchmark's own.
        const double perSecond = double(counter.total - 1) / wall;
        state.counters["timer_events_per_s"] = perSecond;
        for (auto it = counter.byReceiver.cbegin(); it != counter.byReceiver.cend(); ++it)
            std::printf("  timer events for %s: %d\n", it.key().constData(), it.value());
        judge("idle window, timer events a second", perSecond, TargetIdleWakeups, false, "/s");
    }
}
BENCHMARK(BM_IdleTimerEvents)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The real program, started without a connection: how often its
// user-interface thread wakes up during range(0) seconds, after two to settle;
// range(1) 1 shows it on a private X server rather than offscreen.
void BM_IdleProgramWakeups(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    const QString onX = state.range(1) != 0 ? display() : QString();
    if (state.range(1) != 0 && onX.isEmpty()) {
        benchFail(state, "no X server (Xvfb, scripts/install-deps bench)");
        return;
    }
    const QString program = programPath("/../src/tvlconfig3");
    if (!QFile::exists(program)) {
        benchFail(state, "tvlconfig3 not built");
        return;
    }
    QTemporaryDir config;
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(programEnvironment(config.path(), onX));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program, {});
        if (!app.waitForStarted(5000)) {
            benchFail(state, "program did not start");
            break;
        }
        QThread::sleep(2);
        const qint64 wakeups0 = mainThreadWakeups(app.processId());
        QElapsedTimer clock;
        clock.start();
        QThread::sleep(unsigned(seconds));
        const qint64 wakeups = mainThreadWakeups(app.processId()) - wakeups0;
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall);
        app.terminate();
        app.waitForFinished(5000);
        if (wakeups0 < 0) {
            benchFail(state, "no wake-up count in /proc");
            break;
        }
        state.counters["wakeups_per_s"] = double(wakeups) / wall;
        judge(onX.isEmpty() ? "idle program, UI thread wake-ups a second (offscreen)"
                            : "idle program, UI thread wake-ups a second (X)",
              double(wakeups) / wall, TargetIdleWakeups, false, "/s");
    }
}
BENCHMARK(BM_IdleProgramWakeups)
    ->Args({5, 0})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The real program under a private X server, from its start until its main
// window is mapped; range(0) starts, the median is judged.
void BM_ColdStartToMapped(benchmark::State &state)
{
    const QString program = programPath("/../src/tvlconfig3");
    if (!QFile::exists(program)) {
        benchFail(state, "tvlconfig3 not built");
        return;
    }
    if (display().isEmpty()) {
        benchFail(state, "no X server (Xvfb, scripts/install-deps bench)");
        return;
    }
    QTemporaryDir config;
    QList<double> times;
    for (auto _ : state) {
        for (int run = 0; run < state.range(0); ++run) {
            TMapWatch watch(display());
            if (!watch.ok()) {
                benchFail(state, "cannot watch the X server (bench built without xcb?)");
                return;
            }
            QProcess app;
            app.setProcessEnvironment(programEnvironment(config.path(), display()));
            app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer clock;
            clock.start();
            app.start(program, {});
            const bool mapped = watch.waitForMap(std::chrono::milliseconds(20000));
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            app.terminate();
            app.waitForFinished(5000);
            if (!mapped) {
                benchFail(state, "the window was never mapped");
                return;
            }
            times << ms;
        }
        std::sort(times.begin(), times.end());
        const double median = times.at(times.size() / 2);
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["min_ms"] = times.first();
        state.counters["max_ms"] = times.last();
        judge("program start to window mapped, median ms", median, TargetColdStartMs, false, "ms");
    }
}
BENCHMARK(BM_ColdStartToMapped)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The windows go to a private X server, as on a desktop: the offscreen
    // platform repaints a scrolled view together with its scroll bars and
    // every parent on each refresh, which no desktop does, and it cannot
    // tell when a window is mapped. TVL_BENCH_OFFSCREEN=1 measures offscreen.
    std::unique_ptr<TXServer> server;
    if (!qEnvironmentVariableIsSet("TVL_BENCH_OFFSCREEN")) {
        server = std::make_unique<TXServer>();
        display() = server->display();
    }
    if (!display().isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display().toLocal8Bit());
    } else {
        std::fprintf(stderr, "no X server (Xvfb): the windows run offscreen\n");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return runWindowBenchmarks(argc, argv);
}
