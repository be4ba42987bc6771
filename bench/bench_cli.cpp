// tvlctl monitor end to end: the simulated multiplexer replays a capture over
// TCP, UDP or a pty, paced like the 460800 bit/s serial link (46,080 bytes/s),
// and the program prints it. Reports the lines per second that reached
// standard output, the CPU that tvlctl used for it (its own rusage, start-up
// and connect included), and how many replayed lines were missing or out of
// order. One row runs unpaced over TCP, for the headroom above the link.

#include "../tests/cli/clitest.h"
#include "judge.h"
#include "sim/simconfig.h"
#include "sim/simhost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

enum Link { Tcp, Udp, Pty };
constexpr int SerialRate = 460800;
constexpr double TargetVsSocket = 0.6;   // tvlctl monitor against a plain socket reader
constexpr double TargetResidentMb = 64;  // under a flood, whoever reads

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

void BM_MonitorReplay(benchmark::State &state)
{
    const Link link = Link(state.range(0));
    const int baud = int(state.range(1));
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("capture.nmea"));
    const QList<QByteArray> replayed = writeCapture(capture, int(state.range(2)));
    qint64 bytes = 0;
    for (const QByteArray &line : replayed)
        bytes += line.size() + 2;

    for (auto _ : state) {
        TSimHost sim;
        sim.setBaud(baud);
        QStringList connection;
        quint16 udpPort = 0;
        if (link == Tcp) {
            connection = {QStringLiteral("--tcp"), tcpAddress(sim.listenTcp())};
        } else if (link == Pty) {
            connection = {QStringLiteral("--serial"), sim.openPty()};
        } else {
            udpPort = freeUdpPort();
            sim.startUdp(QHostAddress(QStringLiteral("127.0.0.2")), freeUdpPort(), QHostAddress::LocalHost, udpPort);
            // What UDP All sends to 127.0.0.2 comes back to its own listener.
            connection = {QStringLiteral("--udp-all"), QStringLiteral("127.0.0.2:%1").arg(udpPort)};
        }
        const double cpuBefore = childCpuSeconds();
        auto process = startTvlctl(connection + QStringList{QStringLiteral("monitor")});
        bool connected = false;
        if (link == Udp) {
            connected = waitUntil([&] {
                QUdpSocket probe;
                return !probe.bind(QHostAddress::Any, udpPort, QAbstractSocket::DontShareAddress);
            });
        } else {
            // Its first keep-alive has arrived: output now reaches it.
            connected = waitUntil([&] { return !sim.receivedSentences().isEmpty(); });
        }
        if (!connected) {
            benchFail(state, "tvlctl did not connect");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        sim.run([&](TSimDevice &d) { d.startReplay(capture, 0, false); });
        // Twice the time the link needs, and some to spare. The run ends at
        // the replay's last line, not after a number of lines: how many of
        // its own keep-alives tvlctl hears back over UDP All, or how many
        // the device answers, depends on how long the run takes.
        const int allowedMs = int(baud ? 2000.0 * double(bytes) * 10 / baud : 0) + 20000;
        const QByteArray last = replayed.constLast() + '\n';
        QByteArray shown;
        QDeadlineTimer deadline(allowedMs);
        while (!shown.endsWith(last) && !deadline.hasExpired()) {
            if (process->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000))))
                shown += process->readAllStandardOutput();
            else if (process->state() == QProcess::NotRunning)
                break;
        }
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        // SIGTERM ends a monitor normally.
        process->terminate();
        CliResult r = finishTvlctl(*process);
        r.out.prepend(shown);
        const double cpu = childCpuSeconds() - cpuBefore;
        state.SetIterationTime(wall);

        QList<QByteArray> traffic;
        for (const QByteArray &line : r.outLines()) {
            if (!line.startsWith("$PKLV"))
                traffic << line;
        }
        qsizetype inOrder = 0;
        while (inOrder < traffic.size() && inOrder < replayed.size() && traffic.at(inOrder) == replayed.at(inOrder))
            ++inOrder;
        if (!r.finished || r.exitCode != 0 || inOrder != replayed.size())
            benchFail(state, "tvlctl lost or reordered lines");
        state.counters["lines_per_s"] = double(traffic.size()) / wall;
        state.counters["bytes_per_s"] = double(bytes) / wall;
        state.counters["tvlctl_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["lines"] = double(replayed.size());
        state.counters["lost_or_reordered"] = double(replayed.size() - inOrder);
    }
}

// About four seconds of the paced link: 4,608 lines of 38 bytes on average.
BENCHMARK(BM_MonitorReplay)
    ->ArgNames({"link", "baud", "lines"})
    ->Args({Tcp, SerialRate, 4608})
    ->Args({Udp, SerialRate, 4608})
    ->Args({Pty, SerialRate, 4608})
    ->Args({Tcp, 0, 100000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Lines per second that a reader gets from the replay: it is started, the
// replay begins once the reader has connected, and the clock stops at the
// last line. Returns 0 when the lines did not all come.
double replayRate(TSimHost &sim, const QString &capture, QProcess &reader, qsizetype lines, qsizetype skip,
                  QList<QByteArray> *received)
{
    if (skip > 0) {
        // tvlctl: its first keep-alive has arrived.
        if (!waitUntil([&] { return !sim.receivedSentences().isEmpty(); }))
            return 0;
    } else {
        // A plain reader says nothing; give it time to connect.
        QThread::msleep(500);
    }
    QElapsedTimer clock;
    clock.start();
    sim.run([&](TSimDevice &d) { d.startReplay(capture, 0, false); });
    QByteArray out;
    qsizetype seen = 0;
    while (seen < lines + skip && reader.waitForReadyRead(20000)) {
        const QByteArray more = reader.readAllStandardOutput();
        seen += more.count('\n');
        out += more;
    }
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    if (received)
        *received = out.split('\n').mid(0, out.count('\n'));
    return seen >= lines + skip ? double(lines) / wall : 0;
}

// tvlctl monitor beside a plain socket reader (socat) on the same replay of
// the same simulated device, unpaced over TCP, one after the other.
void BM_MonitorVsSocket(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("capture.nmea"));
    const QList<QByteArray> replayed = writeCapture(capture, int(state.range(0)));
    for (auto _ : state) {
        double socketRate = 0;
        {
            TSimHost sim;
            const quint16 port = sim.listenTcp();
            QProcess socat;
            socat.start(QStringLiteral("socat"), {QStringLiteral("-u"), QStringLiteral("TCP:127.0.0.1:%1").arg(port),
                                                  QStringLiteral("-")});
            if (!socat.waitForStarted()) {
                benchFail(state, "socat is missing (scripts/install-deps bench)");
                break;
            }
            socketRate = replayRate(sim, capture, socat, replayed.size(), 0, nullptr);
            socat.kill();
            socat.waitForFinished();
        }
        double monitorRate = 0;
        QList<QByteArray> shown;
        {
            TSimHost sim;
            const quint16 port = sim.listenTcp();
            const int replies = 2 + sim.run([](TSimDevice &d) { return int(d.configHandler().dump().size()); });
            auto monitor = startTvlctl({QStringLiteral("--tcp"), tcpAddress(port), QStringLiteral("monitor")});
            monitorRate = replayRate(sim, capture, *monitor, replayed.size(), replies, &shown);
            monitor->kill();
            monitor->waitForFinished();
        }
        shown.erase(std::remove_if(shown.begin(), shown.end(), [](const QByteArray &l) { return l.startsWith("$PKLV"); }),
                    shown.end());
        if (shown != replayed)
            benchFail(state, "tvlctl lost or reordered lines");
        state.counters["socket_lines_per_s"] = socketRate;
        state.counters["tvlctl_lines_per_s"] = monitorRate;
        state.counters["ratio"] = socketRate > 0 ? monitorRate / socketRate : 0;
        judge("tvlctl monitor / socat lines per second", socketRate > 0 ? monitorRate / socketRate : 0,
              TargetVsSocket, true, "x");
    }
}

BENCHMARK(BM_MonitorVsSocket)->ArgNames({"lines"})->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

long residentPeakKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// tvlctl monitor flooded for a few seconds by a looping unpaced replay;
// range(0): 1 when nobody reads its standard output, 0 when it goes to
// /dev/null; range(1): the link (TCP, or UDP All, where datagrams that find
// no room are dropped). Its peak resident memory is judged.
void BM_MonitorFloodMemory(benchmark::State &state)
{
    const bool stalled = state.range(0) == 1;
    const Link link = Link(state.range(1));
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("capture.nmea"));
    writeCapture(capture, 10000);
    for (auto _ : state) {
        TSimHost sim;
        QStringList connection;
        quint16 udpPort = 0;
        if (link == Udp) {
            udpPort = freeUdpPort();
            sim.startUdp(QHostAddress(QStringLiteral("127.0.0.2")), freeUdpPort(),
                         QHostAddress::LocalHost, udpPort);
            connection = {QStringLiteral("--udp-all"), QStringLiteral("127.0.0.2:%1").arg(udpPort)};
        } else {
            connection = {QStringLiteral("--tcp"), tcpAddress(sim.listenTcp())};
        }
        keepDescriptorsFromChildren();
        QProcess monitor;
        if (!stalled) monitor.setStandardOutputFile(QProcess::nullDevice());
        // A stalled reader: the pipe fills and nobody empties it (this thread
        // runs no events while it waits).
        monitor.start(QStringLiteral(TVLCTL_PATH),
                      connection + QStringList{QStringLiteral("monitor")});
        bool connected = monitor.waitForStarted();
        if (connected && link == Udp) {
            connected = waitUntil([&] {
                QUdpSocket probe;
                return !probe.bind(QHostAddress::Any, udpPort, QAbstractSocket::DontShareAddress);
            });
        } else if (connected) {
            connected = waitUntil([&] { return !sim.receivedSentences().isEmpty(); });
        }
        if (!connected) {
            benchFail(state, "tvlctl did not connect");
            break;
        }
        sim.run([&](TSimDevice &d) { d.startReplay(capture, 0, true); });
        QThread::sleep(4);
        const long peakKb = residentPeakKb(monitor.processId());
        monitor.kill();
        monitor.waitForFinished();
        state.counters["resident_peak_mb"] = double(peakKb) / 1024;
        const char *what = link == Udp ? (stalled ? "tvlctl resident MB, UDP, reader never reads"
                                                  : "tvlctl resident MB, UDP flood")
                                       : (stalled ? "tvlctl resident MB, reader never reads"
                                                  : "tvlctl resident MB, flooded");
        judge(what, double(peakKb) / 1024, TargetResidentMb, false, "MB");
    }
}

BENCHMARK(BM_MonitorFloodMemory)
    ->ArgNames({"stalled", "link"})
    ->Args({0, Tcp})
    ->Args({1, Tcp})
    ->Args({0, Udp})
    ->Args({1, Udp})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchExitCode();
}
