// tvlctl monitor end to end: the simulated multiplexer replays a capture over
// TCP, UDP or a pty, paced like the 460800 bit/s serial link (46,080 bytes/s),
// and the program prints it. Reports the lines per second that reached
// standard output, the CPU that tvlctl used for it (its own rusage, start-up
// and connect included), and how many replayed lines were missing or out of
// order. One row runs unpaced over TCP, for the headroom above the link.

#include "../tests/cli/clitest.h"
#include "sim/simconfig.h"
#include "sim/simhost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

enum Link { Tcp, Udp, Pty };
constexpr int SerialRate = 460800;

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
        const int replies = link == Udp ? 2 : 2 + sim.run([](TSimDevice &d) { return int(d.configHandler().dump().size()); });

        const double cpuBefore = childCpuSeconds();
        auto process = startTvlctl(connection + QStringList{QStringLiteral("monitor"), QStringLiteral("--count"),
                                                           QString::number(replayed.size() + replies)});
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
            state.SkipWithError("tvlctl did not connect");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        sim.run([&](TSimDevice &d) { d.startReplay(capture, 0, false); });
        // Twice the time the link needs, and some to spare.
        const int allowedMs = int(baud ? 2000.0 * double(bytes) * 10 / baud : 0) + 20000;
        const CliResult r = finishTvlctl(*process, allowedMs);
        const double wall = double(clock.nsecsElapsed()) / 1e9;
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
        if (!r.finished || r.exitCode != 0)
            state.SkipWithError("tvlctl did not show every line");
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
