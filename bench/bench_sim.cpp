// The simulated multiplexer must not grow in memory however long it runs.
// An hour of a 460800 bit/s serial line is 3600 s x 46080 bytes = 165,888,000
// bytes. This sends that much generated traffic from the device to a client
// and that much NMEA text from a client to the device, both as fast as
// loopback takes it, and reports the resident memory before and after each.
//
//   bench_sim [megabytes]   (default: one hour's worth)

#include "sim/simdevice.h"
#include "sim/simhost.h"
#include "sim/simtraffic.h"
#include "judge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <cstdio>

namespace {

constexpr qint64 HourAt460800 = 3600LL * 460800 / 10;

// Resident set size in kB, from the kernel's view of this process.
long residentKb(const char *field = "VmRSS:")
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void report(const char *phase, qint64 bytes, qint64 ms, long before, long after)
{
    std::printf("%-28s %10.1f MB %7.2f s %8.1f MB/s   RSS before %7ld kB  after %7ld kB  (%+ld kB)\n", phase,
                double(bytes) / 1e6, double(ms) / 1000.0, ms ? double(bytes) / 1e3 / double(ms) : 0.0, before,
                after, after - before);
}

bool deviceToClient(TSimHost &sim, quint16 port, qint64 total)
{
    QTcpSocket client;
    client.setReadBufferSize(256 * 1024);
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(5000))
        return false;
    const long before = residentKb();
    QElapsedTimer clock;
    clock.start();
    sim.run([](TSimDevice &d) { d.startTraffic(0); });
    qint64 received = 0;
    long middle = 0;
    while (received < total) {
        if (!client.bytesAvailable() && !client.waitForReadyRead(5000))
            return false;
        received += client.skip(client.bytesAvailable());
        if (!middle && received >= total / 2)
            middle = residentKb();
    }
    sim.run([](TSimDevice &d) { d.stopTraffic(); });
    const qint64 ms = clock.elapsed();
    const long after = residentKb();
    report("device -> client (traffic)", received, ms, before, after);
    std::printf("%-28s RSS at half way %ld kB; %lld sentences generated\n", "", middle,
                static_cast<long long>(sim.run([](TSimDevice &d) { return d.traffic().linesSent(); })));
    return true;
}

bool clientToDevice(TSimHost &sim, quint16 port, qint64 total)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(5000))
        return false;
    // What a tool sends most: sentences for the outputs and keep-alives.
    QByteArray block;
    qint64 linesPerBlock = 0;
    while (block.size() < 64 * 1024) {
        block += "$GPRMC,120000.00,A,5422.2720,N,01011.3580,E,6.2,45.0,010624,3.1,E,A*09\r\n"
                 "$PKLVCF,A*69\r\n\r\n";
        linesPerBlock += 2;
    }
    const long before = residentKb();
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0, lines = 0;
    long middle = 0;
    while (sent < total) {
        client.write(block);
        sent += block.size();
        lines += linesPerBlock;
        if (!middle && sent >= total / 2)
            middle = residentKb();
        while (client.bytesToWrite() > 1024 * 1024)
            client.waitForBytesWritten(5000);
    }
    while (client.bytesToWrite() > 0 && client.waitForBytesWritten(5000)) {
    }
    // Wait until the device has read every line.
    while (sim.run([](TSimDevice &d) { return d.receivedCount(); }) < lines) {
        if (clock.elapsed() > 600000)
            return false;
        client.waitForReadyRead(10);
    }
    const qint64 ms = clock.elapsed();
    const long after = residentKb();
    report("client -> device (commands)", sent, ms, before, after);
    const auto [count, kept, errors] = sim.run([](TSimDevice &d) {
        return std::tuple<qint64, qsizetype, int>(d.receivedCount(), d.receivedLines().size(), d.checksumErrors());
    });
    std::printf("%-28s RSS at half way %ld kB; %lld lines checked, %lld kept in the log, %d checksum errors\n",
                "", middle, static_cast<long long>(count), static_cast<long long>(kept), errors);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 total = argc > 1 ? qint64(QByteArray(argv[1]).toDouble() * 1e6) : HourAt460800;
    std::printf("bench_sim: %.1f MB each way (one hour at 460800 bit/s is %.1f MB)\n", double(total) / 1e6,
                double(HourAt460800) / 1e6);
    std::printf("RSS at start %ld kB\n", residentKb());

    TSimHost sim;
    const quint16 port = sim.listenTcp();
    if (!port) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    if (!deviceToClient(sim, port, total) || !clientToDevice(sim, port, total)) {
        std::fprintf(stderr, "the connection stalled\n");
        return 1;
    }
    std::printf("RSS at end %ld kB, peak %ld kB\n", residentKb(), residentKb("VmHWM:"));
    return benchExitCode();
}
