// The firmware update from the window against the simulated multiplexer:
// the three entry points, the model and link checks, the version question,
// the progress window while pages are written, and a window that is usable
// again however the update ends. Every fault and its message is covered by
// tests/session/tst_firmwareupdate.cpp; here a few show the window's side.

#include "firmware/fwbuild.h"
#include "firmware/image.h"
#include "firmware/progress_ui.h"
#include "link/comm.h"
#include "mainwindow/simfixture.h"
#include "nmea/sentence.h"
#include "session/firmwareupdate.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QUdpSocket>

// Registers the data-column types so QFETCH and QTest::addColumn can carry them.
Q_DECLARE_METATYPE(FirmwareImageParams)
Q_DECLARE_METATYPE(TSimFaults)
Q_DECLARE_METATYPE(TSimModel)

namespace {

// The reset sentence with its last two characters removed, in the form it is counted in
// receivedSentences.
const QByteArray Reset = FrameSentence("$PKLVRESET").chopped(2);
const QString Success = QStringLiteral("The firmware update was successful");

// Waits up to ten seconds for the condition and fails with its source text if it never holds.
#define WAIT_UNTIL(condition) QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, 10000), #condition)

// A short restart delay lets the simulated device come back quickly after each reset.
TSimSettings device(TSimModel model = TSimModel::UsbN2K, const QString &version = QStringLiteral("3.10.1"))
{
    TSimSettings s;
    s.model = model;
    s.firmwareVersion = version;
    s.restartDelayMs = 20;
    return s;
}

FirmwareImageParams smallImage(int major, int minor, int build)
{
    FirmwareImageParams params;
    params.major = uint8_t(major);
    params.minor = uint8_t(minor);
    params.build = uint8_t(build);
    // Four pages only: fileFromTheMenu expects exactly 4 programmed pages, and the update stays
    // short.
    params.payloadSize = 4 * FirmwarePageSize;
    return params;
}

int resets(TSimHost &sim)
{
    // Each update that gets going sends one reset; zero shows that a refused or cancelled update
    // never reached the device.
    return int(sim.receivedSentences().count(Reset));
}

// The fresh identification after an update reads the configuration again.
bool waitRead(TFormFixture &f)
{
    // After an update the window identifies the device again and reads its configuration; both
    // must finish within ten seconds.
    return QTest::qWaitFor([&] { return f.session().DispatchState() == dsIdle && f.form->ControlsEnabled(); }, 10000);
}

// What the user can do with the window once an update has ended.
void checkUsable(TFormFixture &f, bool controlsEnabled = true)
{
    // Whatever way the update ended, the session must be idle with frame mode off, and no update,
    // progress window or wait cursor may be left behind.
    QCOMPARE(f.session().DispatchState(), dsIdle);
    QVERIFY(!f.form->link().frameMode());
    QVERIFY(!f.form->firmwareUpdate().isRunning());
    QVERIFY(!f.form->progress().isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(f.ui().gbHost->isEnabled());
    QVERIFY(f.ui().btnReadConfig->isEnabled());
    // Pass false when the device is left in its bootloader and there is no configuration to show.
    QCOMPARE(f.form->ControlsEnabled(), controlsEnabled);
}

} // namespace

class TestFirmwareUpdateWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void progressWindow();
    void embeddedImageOverPtyAndTcp_data();
    void embeddedImageOverPtyAndTcp();
    void fileFromTheMenu();
    void incompatibleFirmwareOffer();
    void linkChecks_data();
    void linkChecks();
    void versionQuestion_data();
    void versionQuestion();
    void cancelledDialog();
    void faultsLeaveTheWindowUsable_data();
    void faultsLeaveTheWindowUsable();
    void bootloaderOutsideAnUpdate();

private:
    QString imageFile(const FirmwareImageParams &params);

    QTemporaryDir m_dir;
};

void TestFirmwareUpdateWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporarySettings(m_dir);
}

QString TestFirmwareUpdateWindow::imageFile(const FirmwareImageParams &params)
{
    // The static counter gives every image a new file name across test functions, so no later
    // image replaces an earlier one on disk.
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("image%1.tvl").arg(++n));
    writeFile(path, BuildFirmwareImage(params));
    return path;
}

void TestFirmwareUpdateWindow::progressWindow()
{
    TFormFixture f;
    f.create();
    TProgress &p = f.form->progress();
    QCOMPARE(p.objectName(), QStringLiteral("Progress"));
    QCOMPARE(p.windowTitle(), QStringLiteral("Progress"));
    QVERIFY(!p.isVisible());
    QCOMPARE(p.lblTask->objectName(), QStringLiteral("lblTask"));
    QCOMPARE(p.Bar->objectName(), QStringLiteral("Bar"));
    QCOMPARE(p.windowModality(), Qt::ApplicationModal);
    // The progress window has no close button, and it opens centred on the main window.
    QVERIFY(!(p.windowFlags() & Qt::WindowCloseButtonHint));
    // The three arguments are the caption, the task text and the bar's maximum.
    p.start(QStringLiteral("Caption"), QStringLiteral("Task"), 10);
    QVERIFY(p.isVisible());
    QCOMPARE(p.frameGeometry().center(), f.form->frameGeometry().center());
    // Neither Escape nor a close request ends it; the operation does.
    QTest::keyClick(&p, Qt::Key_Escape);
    p.close();
    QVERIFY(p.isVisible());
    p.finish();
    QVERIFY(!p.isVisible());
}

void TestFirmwareUpdateWindow::embeddedImageOverPtyAndTcp_data()
{
    // The WiFi model may only be updated over its USB port, the Ethernet
    // model only over TCP: both are let through.
    QTest::addColumn<bool>("pty");
    QTest::newRow("pseudo-terminal, WiFi model") << true;
    QTest::newRow("TCP, Ethernet model") << false;
}

void TestFirmwareUpdateWindow::embeddedImageOverPtyAndTcp()
{
    QFETCH(bool, pty);
    // The device reports 3.10.0 and is updated to 3.10.1, so the newer image goes in without a
    // version question.
    TSimHost sim(device(pty ? TSimModel::WiFi : TSimModel::Ethernet, QStringLiteral("3.10.0")));
    TFormFixture f;
    if (pty) {
        const QString path = sim.openPty();
        QVERIFY(!path.isEmpty());
        // The pseudo-terminal path is offered as an extra port with an empty name, then chosen and
        // connected.
        f.create({{QString(), path}});
        f.choose(path);
        f.clickConnect();
    } else {
        f.create();
        QVERIFY(connectTcp(f, sim));
    }
    QVERIFY(f.waitReady());
    QCOMPARE(f.ui().StatusPanels[1]->text(), QStringLiteral("Version: 3.10.0"));

    TProgress &progress = f.form->progress();
    QList<int> bar;
    // Records every progress value, so the exact sequence of pages can be checked once the update
    // is done.
    connect(progress.Bar, &QProgressBar::valueChanged, &progress, [&](int value) { bar << value; });
    // The window runs its events between pages: a timer keeps ticking.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &progress,
            [&] { ticks += f.form->firmwareUpdate().phase() == TFirmwareUpdate::Programming ? 1 : 0; });
    ticker.start(1);
    // Half way: everything else is shut while the pages are written.
    bool checkedHalfWay = false;
    connect(progress.Bar, &QProgressBar::valueChanged, &progress, [&](int value) {
        // 173 is half of the bar's maximum of 346.
        if (value != 173)
            return;
        checkedHalfWay = true;
        QCOMPARE(progress.windowTitle(), QStringLiteral("Updating Trevalo Firmware"));
        QCOMPARE(progress.lblTask->text(), QStringLiteral("Programming..."));
        QCOMPARE(progress.Bar->maximum(), 346);
        QVERIFY(progress.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &progress);
        QVERIFY(!f.ui().gbHost->isEnabled());
        QVERIFY(!f.ui().btnReadConfig->isEnabled());
        QVERIFY(!f.form->ControlsEnabled());
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        QCOMPARE(f.form->firmwareUpdate().phase(), TFirmwareUpdate::Programming);
        // Both update entries are triggered again in mid-update; the single finished signal and
        // single reset show they did not start a second update.
        f.ui().miAutomaticUpdate->trigger();
        f.ui().miUpdateFirmware->trigger();
    });

    QSignalSpy finished(&f.form->firmwareUpdate(), &TFirmwareUpdate::finished);
    f.ui().miAutomaticUpdate->trigger();
    WAIT_UNTIL(finished.size() == 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(checkedHalfWay);
    QVERIFY(ticks > 0);
    QList<int> pages;
    // The bar must step through 1 to 346 once each, in order, with no skipped or repeated value.
    for (int p = 1; p < 347; ++p)
        pages << p;
    QCOMPARE(bar, pages);
    QCOMPARE(f.dialogs.texts(), QStringList{Success});
    // -1 shows that the automatic update opened no file dialog.
    QCOMPARE(f.dialogs.lastFilterIndex, -1);
    QCOMPARE(resets(sim), 1);

    // A fresh identification and configuration read.
    QVERIFY(waitRead(f));
    QCOMPARE(f.ui().StatusPanels[1]->text(), QStringLiteral("Version: 3.10.1"));
    checkUsable(f);
    TFirmwareImage embedded;
    embedded.Load(QLatin1String(EmbeddedFirmwareSource));
    // The first 347 pages of the embedded image must match the device's bootloader memory byte for
    // byte.
    const QByteArray expected(reinterpret_cast<const char *>(embedded.pageBuffer()), 347 * FirmwarePageSize);
    QCOMPARE(sim.run([](TSimDevice &d) {
        return QByteArray(reinterpret_cast<const char *>(d.bootloader().memory()), 347 * FirmwarePageSize);
    }),
             expected);
}

void TestFirmwareUpdateWindow::fileFromTheMenu()
{
    TSimHost sim(device());
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    f.dialogs.fileNames = {imageFile(smallImage(3, 10, 1))};
    QSignalSpy finished(&f.form->firmwareUpdate(), &TFirmwareUpdate::finished);
    // From the last page until the new firmware's configuration has been
    // read, the page controls stay off, also while the success is shown.
    QComboBox *baud = f.form->findChild<QComboBox *>(QStringLiteral("cbBaudIn1"));
    QList<bool> onWhileShown;
    // Called each time a message is shown; it records whether any page control, including the baud
    // box, was enabled at that moment.
    f.dialogs.onShown = [&](const TRecordingDialogs::Shown &) {
        onWhileShown << (f.form->ControlsEnabled() || baud->isEnabled());
    };
    f.ui().miUpdateFirmware->trigger();
    WAIT_UNTIL(finished.size() == 1);
    QCOMPARE(finished.first().first().toBool(), true);
    // The firmware entry shows every filter but preselects index 1, the .tvl images.
    QCOMPARE(f.dialogs.lastFilters, (QStringList{"Trevalo Configuration (*.ini)", "Trevalo Firmware Image (*.tvl)",
                                                 "WiFi Firmware Image (*.bin)", "Any file (*.*)"}));
    QCOMPARE(f.dialogs.lastFilterIndex, 1);
    QCOMPARE(f.dialogs.texts(), QStringList{Success});
    QCOMPARE(sim.run([](TSimDevice &d) { return d.bootloader().programmedPages(); }), 4);
    // A single false: the success message appeared while every page control was still off.
    QCOMPARE(onWhileShown, QList<bool>{false});
    QVERIFY(waitRead(f));
    checkUsable(f);
}

void TestFirmwareUpdateWindow::incompatibleFirmwareOffer()
{
    TSimHost sim(device());
    TSimFaults faults;
    // The device reports firmware the tool treats as incompatible, so connecting alone offers the
    // update.
    faults.oldFirmware = true;
    sim.setFaults(faults);
    TFormFixture f;
    f.create();
    // The answer is queued before connecting because the question comes during the connection.
    f.dialogs.answers = {true};
    QSignalSpy finished(&f.form->firmwareUpdate(), &TFirmwareUpdate::finished);
    QVERIFY(connectTcp(f, sim));
    WAIT_UNTIL(finished.size() == 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(f.dialogs.texts(), (QStringList{"TVLConfig3 has detected incompatible firmware in\ryour Trevalo.\r\rWould "
                                             "you like to perform an automatic update?",
                                             Success}));
    QCOMPARE(f.dialogs.lastFilterIndex, -1);
    // The new firmware is read as on connecting; only then the controls open.
    QVERIFY(waitRead(f));
    QCOMPARE(f.ui().StatusPanels[1]->text(), QStringLiteral("Version: 3.10.1"));
    QCOMPARE(sim.run([](TSimDevice &d) { return d.bootloader().programmedPages(); }), 347);
    checkUsable(f);
}

void TestFirmwareUpdateWindow::linkChecks_data()
{
    QTest::addColumn<TSimModel>("model");
    QTest::addColumn<QString>("message");
    QTest::newRow("Ethernet model over UDP")
        << TSimModel::Ethernet << "The Trevalo must be set to TCP mode\rbefore updating";
    QTest::newRow("WiFi model over TCP")
        << TSimModel::WiFi << "The Trevalo firmware cannot be updated via\rWiFi. Connect via USB first before updating";
}

void TestFirmwareUpdateWindow::linkChecks()
{
    QFETCH(TSimModel, model);
    QFETCH(QString, message);
    TFormFixture f;
    f.create();
    std::unique_ptr<TSimHost> sim;
    if (model == TSimModel::Ethernet) {
        // Device and tool share the port number, the device on 127.0.0.2.
        QUdpSocket probe;
        // Binding to port 0 gets a free local port; the socket is closed so the tool and the
        // simulator can both use that number.
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 port = probe.localPort();
        probe.close();
        f.choose(QStringLiteral("UDP"), QStringLiteral("127.0.0.2"), QString::number(port));
        sim = std::make_unique<TSimHost>(device(model));
        QVERIFY(sim->startUdp(QHostAddress(QStringLiteral("127.0.0.2")), port, QHostAddress::LocalHost, port));
        f.clickConnect();
    } else {
        sim = std::make_unique<TSimHost>(device(model));
        QVERIFY(connectTcp(f, *sim));
    }
    QVERIFY(f.waitReady());
    // Both update entries must be refused with the same message and leave the window usable.
    for (QAction *entry : {f.ui().miUpdateFirmware, f.ui().miAutomaticUpdate}) {
        f.dialogs.clear();
        entry->trigger();
        QCOMPARE(f.dialogs.texts(), QStringList{message});
        QCOMPARE(f.dialogs.lastFilterIndex, -1);
        checkUsable(f);
    }
    // A short wait so any reset sent late would still be counted.
    QTest::qWait(50);
    QCOMPARE(resets(*sim), 0);
}

void TestFirmwareUpdateWindow::versionQuestion_data()
{
    QTest::addColumn<FirmwareImageParams>("image");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("proceeds");
    // The device runs 3.10.1: only lower image versions ask; an equal or higher one goes ahead
    // unasked.
    QTest::newRow("lower, No") << smallImage(3, 9, 9) << QList<bool>{false} << true << false;
    QTest::newRow("lower, Yes") << smallImage(3, 10, 0) << QList<bool>{true} << true << true;
    QTest::newRow("equal") << smallImage(3, 10, 1) << QList<bool>{} << false << true;
    QTest::newRow("higher") << smallImage(4, 0, 0) << QList<bool>{} << false << true;
}

void TestFirmwareUpdateWindow::versionQuestion()
{
    QFETCH(FirmwareImageParams, image);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, asked);
    QFETCH(bool, proceeds);
    TSimHost sim(device());
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    f.dialogs.answers = answers;
    f.dialogs.fileNames = {imageFile(image)};
    QSignalSpy finished(&f.form->firmwareUpdate(), &TFirmwareUpdate::finished);
    f.ui().miUpdateFirmware->trigger();
    QStringList expected;
    if (asked)
        expected << QStringLiteral("The version of this firmware file is lower than the version\rof the "
                                   "multiplexer. Do you really want to proceed?");
    if (proceeds) {
        WAIT_UNTIL(finished.size() == 1);
        expected << Success;
    } else {
        // No finished signal will come; the wait gives a wrongly started update time to show.
        QTest::qWait(50);
    }
    QCOMPARE(f.dialogs.texts(), expected);
    if (asked)
        QCOMPARE(f.dialogs.shown.first().kind, QStringLiteral("question"));
    QCOMPARE(resets(sim), proceeds ? 1 : 0);
    // The configuration must be idle and readable whether or not the update ran.
    QVERIFY(waitRead(f));
    checkUsable(f);
}

void TestFirmwareUpdateWindow::cancelledDialog()
{
    TSimHost sim(device());
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    // No file name is queued, so the file dialog returns as if cancelled.
    f.ui().miUpdateFirmware->trigger();
    QCOMPARE(f.dialogs.lastFilterIndex, 1);
    QTest::qWait(50);
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(resets(sim), 0);
    checkUsable(f);
}

void TestFirmwareUpdateWindow::faultsLeaveTheWindowUsable_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: the embedded image
    QTest::addColumn<TSimFaults>("faults");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("controls"); // enabled afterwards
    TSimFaults noBootloader;
    noBootloader.noBootloader = true;
    TSimFaults pageError;
    // The simulated bootloader answers the page-programming command for page 2 with an error.
    pageError.bootErrorCommand = bcProgramPage;
    pageError.bootErrorPage = 2;
    FirmwareImageParams corrupt = smallImage(3, 10, 1);
    corrupt.corruptChecksum = true;
    QTest::newRow("no bootloader") << QByteArray() << noBootloader
                                   << QStringList{"Bootloader: Initialisation failed"} << true;
    QTest::newRow("error response") << BuildFirmwareImage(smallImage(3, 10, 1)) << pageError
                                    << QStringList{"Programm application page command:\rFrame size error",
                                                   "The firmware update failed"}
                                    // A device left in its bootloader has no configuration to show.
                                    << false;
    QTest::newRow("corrupt file") << BuildFirmwareImage(corrupt) << TSimFaults() << QStringList{"Firmware file is corrupt"}
                                  << true;
}

void TestFirmwareUpdateWindow::faultsLeaveTheWindowUsable()
{
    QFETCH(QByteArray, file);
    QFETCH(TSimFaults, faults);
    QFETCH(QStringList, messages);
    QFETCH(bool, controls);
    TSimHost sim(device());
    sim.setFaults(faults);
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    // Short, with room for the bootloader to announce itself on a loaded machine.
    f.session().setTimeOutInterval(400);
    QAction *entry = f.ui().miAutomaticUpdate;
    // An empty file column means the automatic update with the embedded image; otherwise the file
    // is written and chosen through the menu entry.
    if (!file.isEmpty()) {
        const QString path = m_dir.filePath(QStringLiteral("fault.tvl"));
        QVERIFY(writeFile(path, file));
        f.dialogs.fileNames = {path};
        entry = f.ui().miUpdateFirmware;
    }
    entry->trigger();
    // Waits until every expected message is shown and the update has stopped; the extra 50 ms
    // catches a late, unexpected message.
    WAIT_UNTIL(f.dialogs.shown.size() == messages.size() && !f.form->firmwareUpdate().isRunning());
    QTest::qWait(50);
    QCOMPARE(f.dialogs.texts(), messages);
    checkUsable(f, controls);
    // A device still running its firmware is read again as ever.
    if (faults.noBootloader) {
        // Restores the normal timeout before reading the configuration again, so the read does not
        // time out on a loaded machine.
        f.session().setTimeOutInterval(TMuxSession::TimeOutTimerMs);
        // The read that follows must show no new message.
        QTest::mouseClick(f.ui().btnReadConfig, Qt::LeftButton);
        QVERIFY(f.waitReady());
        QCOMPARE(f.dialogs.texts(), messages);
    }
}

void TestFirmwareUpdateWindow::bootloaderOutsideAnUpdate()
{
    TSimHost sim(device());
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    // Both entries are hidden first, so their visibility afterwards proves the unsolicited
    // sentence showed them.
    f.ui().miSep2->setVisible(false);
    f.ui().miUpdateFirmware->setVisible(false);
    sim.sendSentence("$PKLVLDR,05");
    // The mux type becomes the value the sentence carries, with no update started and no message
    // shown.
    WAIT_UNTIL(f.session().MuxType() == 5);
    QVERIFY(f.ui().miSep2->isVisible());
    QVERIFY(f.ui().miUpdateFirmware->isVisible() && f.ui().miUpdateFirmware->isEnabled());
    QVERIFY(!f.form->firmwareUpdate().isRunning());
    QVERIFY(!f.form->progress().isVisible());
    QVERIFY(f.dialogs.shown.isEmpty());
    checkUsable(f);
}

QTEST_MAIN(TestFirmwareUpdateWindow)
#include "tst_firmwareupdate.moc"
