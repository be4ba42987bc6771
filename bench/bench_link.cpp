// The device link end to end on this machine: lines through the receive path
// over loopback TCP, the CPU the link costs at the serial link's full rate,
// and programming a 347-page image into a bootloader played over loopback.
// A saturated 460800 bit/s link carries 46,080 bytes/s, 768 lines of 60 bytes.

#include "../tests/link/fakebootloader.h"
#include "common/errors.h"
#include "firmware/fwbuild.h"
#include "firmware/image.h"
#include "link/bootloader.h"
#include "link/comm.h"
#include "nmea/sentence.h"
#include "session/session.h"
#include "session/sessionhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include "judge.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace {

constexpr double LinkBytesPerSecond = 46080.0;
constexpr int LineSize = 60;
constexpr double TargetReceiveCpuPct = 0.5;

QByteArray numberedLine(int i)
{
    // 60 bytes with checksum and CR LF.
    const QByteArray line = FrameSentence("$GPGLL," + QByteArray::number(i).rightJustified(8, '0') +
                                          ",5300.97914,N,00259.98174,E,125926.000,A");
    if (line.size() != LineSize)
        qFatal("bench line is %d bytes", int(line.size()));
    return line;
}

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The multiplexer's side of a TCP connection, on a thread of its own: sends
// whatever each job hands it and reports its own CPU time.
class TcpFeeder
{
public:
    using Job = std::function<void(QTcpSocket &)>;

    TcpFeeder()
    {
        std::promise<quint16> port;
        m_port = port.get_future().share();
        m_thread = std::thread([this, port = std::move(port)]() mutable {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            server.waitForNewConnection(10000);
            QTcpSocket *client = server.nextPendingConnection();
            for (;;) {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_job || m_quit; });
                if (m_quit)
                    break;
                Job job = std::move(m_job);
                m_job = nullptr;
                lock.unlock();
                const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
                if (client)
                    job(*client);
                lock.lock();
                m_cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
                m_busy = false;
                m_wake.notify_all();
            }
            delete client;
        });
    }
    ~TcpFeeder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port.get()); }
    void run(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_job = std::move(job);
            m_busy = true;
        }
        m_wake.notify_all();
    }
    // CPU seconds that the last job took, once it has ended.
    double lastJobCpu()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_busy; });
        return m_cpu;
    }

private:
    std::shared_future<quint16> m_port;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Job m_job;
    bool m_quit = false;
    bool m_busy = false;
    double m_cpu = 0;
};

void sendAll(QTcpSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
    }
}

// The programs' path: the session's readQueue, woken by the link and taking
// lines in time slices, hands each line to its host; this host checks them
// against the expected lines, in order.
class TCountingHost : public TSessionHost
{
public:
    void message(const QString &, MessageKind) override {}
    bool question(const QString &) override { return false; }
    void sentenceReceived(const TSentence &s) override
    {
        if (!stray && matched < expected->size() && s.Text == expected->at(matched))
            ++matched;
        else
            stray = true;
        if (stray || matched == expected->size())
            loop->quit();
    }
    const QList<QByteArray> *expected = nullptr;
    QEventLoop *loop = nullptr;
    qsizetype matched = 0;
    bool stray = false;
};

// Returns how many of the expected lines arrived, in order, before a stray one.
qsizetype consume(TComm &link, const QList<QByteArray> &expected, int timeoutMs)
{
    QList<QByteArray> texts;
    for (const QByteArray &line : expected)
        texts.append(line.chopped(2)); // the sentence without CR LF
    TMuxConfig config;
    TCountingHost host;
    TMuxSession session(link, config, host);
    QEventLoop loop;
    host.expected = &texts;
    host.loop = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    session.readQueue(); // lines that came before the session did
    if (!host.stray && host.matched < texts.size())
        loop.exec();
    return host.stray ? -1 : host.matched;
}

// CPU seconds of the link's receive thread, from its name and its scheduler
// statistics (nanoseconds on the CPU) in /proc.
double receiveThreadCpu()
{
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("tvl.link"))
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        return double(stat.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    return 0;
}

void BM_TcpReceivePath(benchmark::State &state)
{
    const int count = int(state.range(0));
    QList<QByteArray> lines;
    QByteArray wire;
    for (int i = 0; i < count; ++i) {
        lines.append(numberedLine(i));
        wire += lines.last();
    }
    TcpFeeder feeder;
    TComm link(QList<TSerialPortEntry>{});
    link.Open(lkTcp, feeder.address());

    for (auto _ : state) {
        feeder.run([&wire](QTcpSocket &socket) { sendAll(socket, wire); });
        if (consume(link, lines, 30000) != count) {
            benchFail(state, "lines lost or out of order");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * int64_t(wire.size()));
    state.counters["x_saturated_link"] = benchmark::Counter(
        double(state.iterations()) * count / (LinkBytesPerSecond / LineSize), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TcpReceivePath)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinkCpuAtSerialRate(benchmark::State &state)
{
    const double seconds = double(state.range(0));
    const int count = int(LinkBytesPerSecond / LineSize * seconds);
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i)
        lines.append(numberedLine(i));
    TcpFeeder feeder;
    TComm link(QList<TSerialPortEntry>{});
    link.Open(lkTcp, feeder.address());

    double linkCpu = 0, rxCpu = 0, wall = 0;
    for (auto _ : state) {
        // Paced in 10 ms ticks, as a UART at full speed would deliver.
        feeder.run([&lines, seconds](QTcpSocket &socket) {
            using clock = std::chrono::steady_clock;
            const auto start = clock::now();
            qsizetype sent = 0;
            for (int tick = 1; sent < lines.size(); ++tick) {
                const auto due = qsizetype(double(lines.size()) * tick * 0.01 / seconds);
                QByteArray chunk;
                for (; sent < std::min(due, lines.size()); ++sent)
                    chunk += lines[sent];
                sendAll(socket, chunk);
                std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * tick));
            }
        });
        const double cpu0 = processCpuSeconds();
        const double rx0 = receiveThreadCpu();
        const auto t0 = std::chrono::steady_clock::now();
        const qsizetype got = consume(link, lines, int(seconds * 1000) + 10000);
        const double feederCpu = feeder.lastJobCpu(); // also lets its last tick end
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        linkCpu = processCpuSeconds() - cpu0 - feederCpu;
        rxCpu = receiveThreadCpu() - rx0;
        if (got != count) {
            benchFail(state, "lines lost or out of order");
            break;
        }
    }
    state.counters["link_cpu_percent"] = 100.0 * linkCpu / wall;
    state.counters["receive_thread_cpu_percent"] = 100.0 * rxCpu / wall;
    state.counters["lines"] = count;
    judge("receive thread at a saturated link, % of a core", 100.0 * rxCpu / wall, TargetReceiveCpuPct, false, "%");
}
BENCHMARK(BM_LinkCpuAtSerialRate)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProgramFirmware347Pages(benchmark::State &state)
{
    TFirmwareImage image;
    image.LoadFileData(BuildFirmwareImage(FirmwareImageParams{}));
    FakeBootloader fake;
    BootPeer peer(BootPeer::Tcp, &fake);
    TComm link(QList<TSerialPortEntry>{});
    link.Open(lkTcp, peer.address());
    for (auto _ : state) {
        try {
            ProgramFirmware(link, image);
        } catch (const EError &e) {
            benchFail(state, e.what());
            break;
        }
    }
    state.counters["pages"] = image.pageCount();
}
BENCHMARK(BM_ProgramFirmware347Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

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
