// The whole firmware update of the 347-page embedded image, from the reset
// into the bootloader to the new firmware's identification, through the
// session and update controller that both programs use, against the
// simulated multiplexer on 127.0.0.1:
//  - over a pty paced like the 460800 bit/s serial line in both directions,
//    compared with the wire time of every byte the update puts on the line
//    in either direction (bound_s; ratio = measured / bound);
//  - over loopback TCP and a pty unpaced, for the tool's own overhead.
// programming_s is the frame exchange alone (erase to CRC), with its own
// wire-time bound. The simulator restarts in 100 ms each way (reset and new
// firmware), which the totals include and the bounds do not.
// The window rows run the same through the desktop program's main window
// (Tools > Automatic Update, progress window repainted page by page) on the
// offscreen platform.

#include "../tests/mainwindow/recordingdialogs.h"
#include "firmware/bootframe.h"
#include "firmware/image.h"
#include "link/comm.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "nmea/sentence.h"
#include "session/firmwareupdate.h"
#include "session/session.h"
#include "session/sessionhost.h"
#include "sim/simhost.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include "judge.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

namespace {

enum Link { Tcp, Pty };
constexpr int SerialRate = 460800;

struct Rig : TSessionHost, TUpdateView {
    QElapsedTimer clock;
    qint64 programStartNs = -1;
    qint64 programEndNs = -1;
    QStringList messages;
    TFirmwareUpdate *update = nullptr;

    void message(const QString &text, MessageKind) override { messages << text; }
    bool question(const QString &) override { return false; }
    void bootloaderAnnounced(uint8_t type, bool waiting) override { update->bootloaderAnnounced(type, waiting); }
    void bootloaderTimedOut() override { update->bootloaderTimedOut(); }

    void message(const QString &text) override { messages << text; }
    QString chooseFirmwareFile() override { return {}; }
    void setBusy(bool) override {}
    void showProgress(const QString &, const QString &) override {}
    void progress(const QString &, int, int) override
    {
        if (programStartNs < 0)
            programStartNs = clock.nsecsElapsed();
    }
    void hideProgress() override
    {
        if (programStartNs >= 0 && programEndNs < 0)
            programEndNs = clock.nsecsElapsed();
    }
};

bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(timeoutMs))
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Bytes of the frame exchange in both directions: every request the
// programming sequence sends and every response the bootloader gives.
qint64 frameBytes(const TFirmwareImage &image)
{
    qint64 bytes = EncodeBootFrame(BootStartFrameData()).size() + EncodeBootFrame(BootEraseData()).size() +
                   EncodeBootFrame(BootEncryptionData(image.header().cryptParams)).size() +
                   EncodeBootFrame(BootCrcData()).size();
    for (int p = 0; p < image.pageCount(); ++p)
        bytes += EncodeBootFrame(BootProgramPageData(p, image.page(p))).size();
    const qint64 ack = EncodeBootFrame(QByteArray(1, char(BootAck))).size();
    bytes += ack * (2 + image.pageCount());
    QByteArray crc(1, char(bcCalculateCrc));
    for (int i = 0; i < 4; ++i)
        crc += char((image.programmedCrc() >> (8 * i)) & 0xFF);
    return bytes + EncodeBootFrame(crc).size();
}

double wireSeconds(qint64 bytes)
{
    return double(bytes) * 10.0 / SerialRate;
}

void BM_FirmwareUpdate(benchmark::State &state)
{
    const Link link = Link(state.range(0));
    const int baud = int(state.range(1));
    TFirmwareImage image;
    image.Load(QLatin1String(EmbeddedFirmwareSource));
    const qint64 frames = frameBytes(image);
    double total = 0;
    double programming = 0;
    qint64 lineBytes = 0;

    for (auto _ : state) {
        TSimHost sim;
        sim.setBaud(baud);
        sim.setInputBaud(baud);
        QString address;
        int choice = ccTcp;
        if (link == Tcp) {
            address = QStringLiteral("127.0.0.1:%1").arg(sim.listenTcp());
        } else {
            address = sim.openPty();
            choice = ccFirstSerial;
        }
        TComm comm(QList<TSerialPortEntry>{});
        TMuxConfig config;
        Rig rig;
        TMuxSession session(comm, config, rig);
        TFirmwareUpdate update(session, rig);
        rig.update = &update;
        if (!session.connectTo(choice, address, address) ||
            !runUntil([&] { return !session.VersionText().isEmpty() && session.DispatchState() == dsIdle; }, 10000)) {
            benchFail(state, "the simulated multiplexer did not answer");
            return;
        }
        bool ended = false;
        bool success = false;
        QObject::connect(&update, &TFirmwareUpdate::finished, [&](bool ok) {
            ended = true;
            success = ok;
        });

        rig.clock.start();
        if (!update.start(TFirmwareUpdate::EmbeddedImage) || !runUntil([&] { return ended; }, 30000) || !success) {
            benchFail(state, qPrintable(QStringLiteral("update failed: ") + rig.messages.join(QLatin1String("; "))));
            return;
        }
        const double seconds = double(rig.clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        programming += double(rig.programEndNs - rig.programStartNs) / 1e9;

        // The sentences of the update: the reset out, the bootloader's and
        // the new firmware's announcements in.
        const QByteArray version = sim.run([](TSimDevice &d) { return d.versionReply(); });
        const QByteArray type = sim.run([](TSimDevice &d) {
            return QByteArray::number(d.settings().muxType, 16).rightJustified(2, '0').toUpper();
        });
        lineBytes = FrameSentence("$PKLVRESET").size() + FrameSentence("$PKLVLDR," + type).size() +
                    FrameSentence(version).size();
        if (link == Tcp)
            lineBytes += 2; // each sentence to the device ends with an empty line
        comm.Close();
    }
    const double iterations = double(state.iterations());
    state.counters["bound_s"] = wireSeconds(frames + lineBytes);
    state.counters["programming_s"] = programming / iterations;
    state.counters["programming_bound_s"] = wireSeconds(frames);
    state.counters["wire_bytes"] = double(frames + lineBytes);
    if (baud > 0) {
        state.counters["ratio"] = total / iterations / wireSeconds(frames + lineBytes);
        state.counters["programming_ratio"] = programming / iterations / wireSeconds(frames);
    }
}

// The same update from the main window.
void BM_FirmwareUpdateWindow(benchmark::State &state)
{
    const Link link = Link(state.range(0));
    const int baud = int(state.range(1));
    TFirmwareImage image;
    image.Load(QLatin1String(EmbeddedFirmwareSource));
    const qint64 frames = frameBytes(image);
    double total = 0;
    qint64 lineBytes = 0;

    for (auto _ : state) {
        TSimHost sim;
        sim.setBaud(baud);
        sim.setInputBaud(baud);
        TRecordingDialogs dialogs;
        QString path;
        if (link == Pty)
            path = sim.openPty();
        TMainForm form(dialogs, link == Pty ? QList<TSerialPortEntry>{{QString(), path}} : QList<TSerialPortEntry>{});
        form.show();
        if (link == Pty) {
            form.selectConnection(path);
        } else {
            form.ui().edtMuxIP->setText(QStringLiteral("127.0.0.1"));
            form.ui().edtMuxPort->setText(QString::number(sim.listenTcp()));
            form.selectConnection(QStringLiteral("TCP"));
        }
        form.btnConnectClick();
        if (!runUntil([&] { return form.ControlsEnabled() && form.session().DispatchState() == dsIdle; }, 10000)) {
            benchFail(state, "no configuration read");
            return;
        }
        bool ended = false;
        bool success = false;
        QObject::connect(&form.firmwareUpdate(), &TFirmwareUpdate::finished, [&](bool ok) {
            ended = true;
            success = ok;
        });
        QElapsedTimer clock;
        clock.start();
        form.ui().miAutomaticUpdate->trigger();
        if (!runUntil([&] { return ended; }, 30000) || !success) {
            benchFail(state, qPrintable(QStringLiteral("update failed: ") + dialogs.texts().join(QLatin1String("; "))));
            return;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        const QByteArray version = sim.run([](TSimDevice &d) { return d.versionReply(); });
        lineBytes = FrameSentence("$PKLVRESET").size() + FrameSentence("$PKLVLDR,03").size() +
                    FrameSentence(version).size() + (link == Tcp ? 2 : 0);
    }
    state.counters["bound_s"] = wireSeconds(frames + lineBytes);
    if (baud > 0)
        state.counters["ratio"] = total / double(state.iterations()) / wireSeconds(frames + lineBytes);
}

} // namespace

BENCHMARK(BM_FirmwareUpdateWindow)
    ->ArgNames({"pty", "baud"})
    ->Args({Pty, SerialRate})
    ->Args({Tcp, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FirmwareUpdate)
    ->ArgNames({"pty", "baud"})
    ->Args({Pty, SerialRate})
    ->Args({Tcp, 0})
    ->Args({Pty, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
