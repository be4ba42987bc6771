// Connecting over TCP, UDP and a pseudo-terminal to the simulated
// multiplexer, identifying each model, and the failures of connecting.

#include "../link/ptypair.h"
#include "common/errors.h"
#include "link/comm.h"
#include "mainwindow/simfixture.h"
#include "mainwindow/viewerlist.h"
#include "mainwindow/viewerpanel.h"
#include "nmea/identity.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Sentences = QList<QByteArray>;

namespace {

// The sentences the tool sends while connecting, in order, once bus-scan traffic is filtered out.
// A device that is identified but not configured gets only the first two (ConnectWire.first(2)):
// an old firmware, or UDP All monitoring. A full connect adds the configuration query.
const Sentences ConnectWire = {"$PKLVCF,A*69", "$PKLVVER*40", "$PKLVCFQ*55"};

// The NMEA 2000 page is looked up by its object name, and its tab index is then checked for
// visibility. Hiding the tab and disconnecting are both seen here as false.
bool n2kPageVisible(const TFormFixture &f)
{
    QTabWidget *pages = f.ui().PageControl;
    return pages->isTabVisible(pages->indexOf(f.form->findChild<QWidget *>(QStringLiteral("tabNMEA2000"))));
}

} // namespace

// Each slot builds its own simulated device and form fixture, so the tests share no connection.
// initTestCase points settings at a temporary directory for the whole run. init empties the stored
// settings before every test, so a choice saved by one test, such as Port, cannot decide how the
// next one connects.
class TestConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); useTemporarySettings(m_dir); }
    void init() { storedSettings().clear(); }
    void tcpConnectIdentifyDisconnect();
    void identification_data();
    void identification();
    void incompatibleFirmware_data();
    void incompatibleFirmware();
    void serialPseudoTerminal();
    void serialPortGone();
    void connectingCanBeCancelled();
    void udpListener_data();
    void udpListener();
    void choiceChangeDisconnects();
    void converterNotice();
    void connectFailures_data();
    void connectFailures();
    void staleInformationGoes();
    void disabledEntriesSayWhy_data();
    void disabledEntriesSayWhy();

private:
    QTemporaryDir m_dir;
};

void TestConnection::tcpConnectIdentifyDisconnect()
{
    TSimHost sim;
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    QCOMPARE(withoutBusScan(sim.receivedSentences()), ConnectWire);
    const TMainFormUi &u = f.ui();
    QCOMPARE(u.btnConnect->text(), QStringLiteral("Disconnect"));
    QVERIFY(!u.edtMuxIP->isEnabled());
    QVERIFY(u.btnReadConfig->isEnabled() && u.btnSend->isEnabled() && u.cbViewFilter->isEnabled());
    QVERIFY(u.miStats->isEnabled());
    QCOMPARE(u.StatusPanels[0]->text(), QStringLiteral("Device: ") + SimDefaultDeviceName(TSimModel::UsbN2K));
    QCOMPARE(u.StatusPanels[1]->text(), QStringLiteral("Version: 3.10.1"));
    QCOMPARE(u.StatusPanels[2]->text(), QStringLiteral("Serial: 10234"));
    QCOMPARE(f.session().DispatchState(), dsIdle);
    // The device's replies reached the viewer.
    QVERIFY(f.ui().NmeaViewer->toPlainText().contains(QStringLiteral("$PKLVRDY")));

    // The button now reads Disconnect, so the same click closes the session. HostInterface then
    // falls back to hiUnknown.
    QTest::mouseClick(u.btnConnect, Qt::LeftButton);
    QVERIFY(!f.session().isOpen());
    QCOMPARE(u.btnConnect->text(), QStringLiteral("Connect"));
    QVERIFY(u.edtMuxIP->isEnabled() && !u.btnReadConfig->isEnabled() && !u.btnSend->isEnabled());
    QCOMPARE(u.StatusPanels[0]->text(), QStringLiteral("Device: "));
    QVERIFY(!f.form->ControlsEnabled());
    QCOMPARE(f.session().HostInterface(), int32_t(hiUnknown));
    QVERIFY(f.dialogs.shown.isEmpty());
}

// Each row overrides the capability field the simulated device reports. It expects a host
// interface, which is -1 when the model is not recognised and the controls stay off. It also gives
// the NMEA 2000 page's visibility and the exact dialog texts. "a013" gives the same result as
// "A013", so case does not matter. "A01" is rejected without any dialog. "8013" and "A0G3" are
// rejected, each with its own message.
void TestConnection::identification_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("hostInterface");
    QTest::addColumn<bool>("n2k");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    auto add = [&](const char *row, TSimModel model, const char *field, int hi, bool n2k, QStringList messages) {
        QTest::newRow(row) << int(model) << QByteArray(field) << hi << n2k << messages;
    };
    add("USB", TSimModel::Usb, "", 1, false, none);
    add("USB with NMEA 2000", TSimModel::UsbN2K, "", 1, true, none);
    add("3E", TSimModel::Ethernet, "A002", 2, false, none);
    add("3Wi", TSimModel::WiFi, "A013", 3, true, none);
    add("lower case", TSimModel::WiFi, "a013", 3, true, none);
    add("no signature", TSimModel::WiFi, "8013", -1, false,
        {"This version of TVLConfig does not support\rthe connected multiplexer."});
    add("three characters", TSimModel::WiFi, "A01", -1, false, none);
    add("not hexadecimal", TSimModel::WiFi, "A0G3", -1, false, {"Unable to read Trevalo capabilities!"});
}

void TestConnection::identification()
{
    QFETCH(int, model);
    QFETCH(QByteArray, field);
    QFETCH(int, hostInterface);
    QFETCH(bool, n2k);
    QFETCH(QStringList, messages);
    TSimSettings settings = simModel(TSimModel(model));
    settings.capabilityField = field;
    TSimHost sim(settings);
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    // QTRY_COMPARE polls until all three connect sentences have arrived. Only then can the scan
    // check below see the complete wire.
    QTRY_COMPARE(withoutBusScan(sim.receivedSentences()), ConnectWire);
    // The scan sentence appears exactly when the session's parsed capabilities report NMEA 2000.
    // It is tied to what was parsed, not to the row's model.
    QCOMPARE(sim.receivedSentences().contains("$PKLVNR,60928,255*1A"), HasN2K(f.session().Capabilities()));
    QTRY_COMPARE(f.session().DispatchState(), dsIdle);
    QCOMPARE(f.session().HostInterface(), hostInterface);
    // Controls open only for a device whose model is known.
    QCOMPARE(f.form->ControlsEnabled(), hostInterface != -1);
    QCOMPARE(f.dialogs.texts(), messages);
    QCOMPARE(n2kPageVisible(f), n2k);
    if (hostInterface != -1) {
        // The list lengths depend on NMEA 2000 support. Input 1's mode list has 8 items instead of
        // 7, and input 3's priority list has 11 instead of 5. These counts are compared only for a
        // recognised model.
        QCOMPARE(f.form->findChild<QComboBox *>(QStringLiteral("cbModeIn1"))->count(), n2k ? 8 : 7);
        QCOMPARE(f.form->findChild<QComboBox *>(QStringLiteral("cbPrioIn3"))->count(), n2k ? 11 : 5);
        QCOMPARE(f.form->findChild<QWidget *>(QStringLiteral("lblN2KInput"))->isVisibleTo(f.form.get()),
                 n2k);
    }
    // The WiFi menu belongs to a WiFi model on the serial port only.
    QVERIFY(!f.ui().miTrevalo3Wi->menuAction()->isVisible());
    QVERIFY(f.ui().miTrevalo3E->menuAction()->isVisible());
    // The WiFi output route feature is set only when the host interface is 3, the 3Wi rows.
    QCOMPARE(f.form->routeFeatures().testFlag(rfWiFiOut), hostInterface == 3);
}

// yes is the answer given to the update question. after lists the dialogs expected after that
// question, in order.
void TestConnection::incompatibleFirmware_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("no") << false << QStringList{};
    // Yes starts the update with the embedded image; a device that does not
    // restart into its bootloader ends it (the update's own tests go on from
    // there).
    QTest::newRow("yes") << true << QStringList{"Bootloader: Initialisation failed"};
}

void TestConnection::incompatibleFirmware()
{
    QFETCH(bool, yes);
    QFETCH(QStringList, after);
    TSimHost sim;
    TSimFaults faults;
    faults.oldFirmware = true;
    faults.noBootloader = yes;
    sim.setFaults(faults);
    TFormFixture f;
    f.create();
    // The session's timeout is set to 300 before connecting. The yes row's failing bootloader
    // start must then show its dialog within QTRY_COMPARE's wait.
    f.session().setTimeOutInterval(300);
    // One queued answer is used up by the single question dialog.
    f.dialogs.answers = {yes};
    QVERIFY(connectTcp(f, sim));
    QTRY_COMPARE(f.dialogs.shown.size(), 1 + after.size());
    QCOMPARE(f.dialogs.shown.first(),
             (TRecordingDialogs::Shown{"question", "TVLConfig3 has detected incompatible firmware in\ryour "
                                                   "Trevalo.\r\rWould you like to perform an automatic update?"}));
    QCOMPARE(f.dialogs.texts().mid(1), after);
    QCOMPARE(f.session().DispatchState(), dsIdle);
    QCOMPARE(f.ui().StatusPanels[1]->text(), QStringLiteral("Version: ") + QLatin1String(SimOldFirmwareVersion));
    // This short pause lets any late sentence reach the simulator. A configuration query sent
    // after the old version was seen would then show up in the comparison.
    QTest::qWait(50);
    // No configuration query follows an incompatible version, so only the first two connect
    // sentences are expected. Answering yes adds the reset sentence, compared as FrameSentence
    // produces it minus its last two bytes.
    Sentences wire = ConnectWire.first(2);
    if (yes)
        wire << FrameSentence("$PKLVRESET").chopped(2);
    QCOMPARE(withoutBusScan(sim.receivedSentences()), wire);
    QVERIFY(!f.form->ControlsEnabled());
    QVERIFY(f.session().isOpen());
    const QPalette p = f.ui().NmeaViewer->palette();
    // While the firmware is incompatible, the viewer's base colour is the application's Button
    // colour for that widget.
    QCOMPARE(p.color(QPalette::Base), QApplication::palette(f.ui().NmeaViewer).color(QPalette::Button));
}

void TestConnection::serialPseudoTerminal()
{
    TSimHost sim(simModel(TSimModel::WiFi));
    // The simulator serves a pseudo-terminal. The fixture then offers its path as a serial port,
    // so it is chosen like a real one.
    const QString path = sim.openPty();
    QVERIFY(!path.isEmpty());
    TFormFixture f;
    f.create({{QString(), path}});
    f.choose(path);
    // Choosing a serial port hides the IP field and the Ethernet menu.
    QVERIFY(f.ui().edtMuxIP->isHidden());
    QVERIFY(!f.ui().miTrevalo3E->menuAction()->isVisible());
    QVERIFY(f.ui().btnConnect->isEnabled());
    f.clickConnect();
    QCOMPARE(f.form->link().LinkKind, lkSerial);
    QVERIFY(f.waitReady());
    QCOMPARE(withoutBusScan(sim.receivedSentences()), ConnectWire);
    QCOMPARE(f.session().HostInterface(), int32_t(hiWiFi));
    // The WiFi menu appears only for a WiFi model reached over the serial link. It goes away again
    // when the link is closed.
    QVERIFY(f.ui().miTrevalo3Wi->menuAction()->isVisible());
    f.clickConnect();
    QVERIFY(!f.ui().miTrevalo3Wi->menuAction()->isVisible());
}

void TestConnection::serialPortGone()
{
    // The device goes away (an unplugged adapter): the window disconnects as
    // the Disconnect button does and names the port, without waiting for a
    // write to fail.
    PtyPair pty;
    QVERIFY(pty.isValid());
    TFormFixture f;
    f.create({{QString(), pty.slavePath()}});
    f.choose(pty.slavePath());
    f.clickConnect();
    QCOMPARE(f.form->link().LinkKind, lkSerial);
    // Both ends of the pseudo-terminal close. The window must notice within one keep-alive period,
    // with no write of its own failing.
    pty.closeAll();
    QVERIFY(QTest::qWaitFor([&] { return !f.session().isOpen(); }, TMuxSession::KeepAliveMs));
    // value(0) gives an empty string when no dialog was shown. A missing message then fails the
    // comparison instead of reading past the list.
    QCOMPARE(f.dialogs.texts().value(0),
             QStringLiteral("Connection to %1 lost.\rThe serial port is no longer available.")
                 .arg(pty.slavePath()));
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Connect"));
    QVERIFY(!f.form->ControlsEnabled());
}

void TestConnection::connectingCanBeCancelled()
{
    // A listener whose backlog is full: the kernel leaves further connection
    // requests unanswered, as a device that is switched off does.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof where;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&where), size) == 0);
    // Because where{} left sin_port zero, bind took a free port. getsockname reads that port back.
    QVERIFY(::listen(listener, 0) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&where), &size) == 0);
    const quint16 port = ntohs(where.sin_port);
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    // Nothing ever accepts on the listener, so these sockets use up its backlog of zero. The
    // form's own attempt then stays pending.
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, port);
        fillers.back()->waitForConnected(200);
    }

    TFormFixture f;
    f.create();
    f.choose(QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), QString::number(port));
    bool liveWhileConnecting = false;
    // clickConnect keeps the event loop running while it connects. This timer fires during that
    // wait, records that the link is still opening, and clicks the button again, now labelled
    // Cancel.
    QTimer::singleShot(200, f.form.get(), [&] {
        // The window's events run meanwhile; the button cancels.
        liveWhileConnecting = f.form->link().opening();
        QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Cancel"));
        f.clickConnect();
    });
    // This returns only after the cancel, so liveWhileConnecting is settled when it is checked.
    // The link ends closed, and no dialog reports the cancellation.
    f.clickConnect();
    QVERIFY(liveWhileConnecting);
    QCOMPARE(f.form->link().LinkKind, lkClosed);
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Connect"));
    QVERIFY(f.dialogs.shown.isEmpty());
    ::close(listener);
}

void TestConnection::udpListener_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("identifies");
    // Plain UDP identifies the device and reads its configuration. UDP All only shows traffic.
    QTest::newRow("UDP") << "UDP" << true;
    QTest::newRow("UDP All: monitoring only") << "UDP All" << false;
}

void TestConnection::udpListener()
{
    // Device and tool share the port number, as on two hosts: the device
    // sits on 127.0.0.2 and sends to the tool's listener on 127.0.0.1.
    QFETCH(QString, choice);
    QFETCH(bool, identifies);
    // Binding to port 0 and closing again gives a port that is free. Both the form and the
    // simulator can then bind it.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();

    TFormFixture f;
    f.create();
    f.choose(choice, QStringLiteral("127.0.0.2"), QString::number(port));
    TSimHost sim;
    QVERIFY(sim.startUdp(QHostAddress(QStringLiteral("127.0.0.2")), port, QHostAddress::LocalHost, port));
    f.clickConnect();
    QCOMPARE(f.form->link().LinkKind, lkUdp);
    if (identifies) {
        QVERIFY(f.waitReady());
        QCOMPARE(withoutBusScan(sim.receivedSentences()), ConnectWire);
    } else {
        // Monitoring only: the version reply neither fills the status bar
        // nor starts a configuration read.
        QTRY_VERIFY(f.ui().NmeaViewer->toPlainText().contains(QStringLiteral("$PKLVVER,")));
        QTest::qWait(50);
        // Monitoring sends the version query but never the configuration query.
        QCOMPARE(withoutBusScan(sim.receivedSentences()), ConnectWire.first(2));
        QCOMPARE(f.session().DispatchState(), dsIdle);
        QVERIFY(!f.form->ControlsEnabled());
    }
    QCOMPARE(f.ui().StatusPanels[0]->text().startsWith(QStringLiteral("Device: Trevalo")), identifies);
    // Ordinary traffic from the device reaches the viewer in both modes.
    sim.sendSentence("$GPGLL,5301.00,N,00500.00,E,120000,A,A");
    QTRY_VERIFY(f.ui().NmeaViewer->toPlainText().contains(QStringLiteral("$GPGLL,5301.00")));
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestConnection::choiceChangeDisconnects()
{
    TSimHost sim;
    TFormFixture f;
    f.create();
    // A 50 ms keep-alive interval makes two keep-alives arrive quickly. That shows the timer is
    // running before the choice changes.
    f.session().setKeepAliveInterval(50);
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    QTRY_VERIFY(sim.run([](TSimDevice &d) { return d.keepAlives(); }) >= 2);
    f.choose(QStringLiteral("UDP"));
    QVERIFY(!f.session().isOpen());
    QVERIFY(!f.form->ControlsEnabled());
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Connect"));
    // Changing the choice both disconnects and stores it; here Port is stored as 1.
    QCOMPARE(storedSettings().value(QStringLiteral("Port")).toInt(), 1);
    // The keep-alive stops with the link: nothing more goes out or into a log.
    QTemporaryDir dir;
    // The file dialog's answer gives the log a path. After 200 ms, four keep-alive intervals, the
    // log must still hold no line.
    f.dialogs.fileNames = {dir.filePath(QStringLiteral("after.txt"))};
    f.ui().miStartLog->trigger();
    QTest::qWait(200);
    QCOMPARE(f.session().log().lineCount(), 0);
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestConnection::converterNotice()
{
    TSimHost sim;
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    auto *mode1 = f.form->findChild<QComboBox *>(QStringLiteral("cbModeIn1"));
    // Only an input 1 set to SeaTalk-STNG is changed.
    f.form->converterNotice();
    QVERIFY(f.dialogs.shown.isEmpty());
    // Received sentences are cleared, so the comparison below sees only what the notice sends.
    sim.run([](TSimDevice &d) { d.clearReceived(); });
    f.form->config().ModeIn1 = 7;
    f.form->converterNotice();
    QCOMPARE(f.dialogs.texts(), QStringList{"Raymarine SeaTalk-STNG Converter found.\rInput 1 is set from "
                                            "SeaTalk-STNG to\rSeaTalk to avoid a data-loop."});
    // Mode 7 is switched to 6 in the form's config, in the combo box, in one IN sentence and in
    // the device's own configuration.
    QCOMPARE(f.form->config().ModeIn1, 6);
    QCOMPARE(mode1->currentIndex(), 6);
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{"$PKLVIN,C,6,0,0,0*6F"});
    QCOMPARE(sim.run([](TSimDevice &d) { return d.config().ModeIn1; }), 6);
}

void TestConnection::connectFailures_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // kind names the dialog type expected and text its exact message. A serial path that does not
    // exist is offered as a port by the fixture.
    QTest::newRow("TCP refused") << "TCP" << "information" << "Connection refused";
    QTest::newRow("UDP port in use") << "UDP" << "error" << "The bound address is already in use";
    QTest::newRow("serial port missing")
        << "/nonexistent/ttyTVL" << "information"
        << "Unable to open /nonexistent/ttyTVL.\rThe port may be opened by another application.";
}

void TestConnection::connectFailures()
{
    QFETCH(QString, choice);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    // A port that was free a moment ago: nobody listens on it over TCP, and
    // the UDP case holds it.
    QUdpSocket holder;
    // DontShareAddress keeps the port held, so the form's UDP bind fails with address-in-use. For
    // TCP and serial the port is released, leaving a TCP port nobody listens on.
    QVERIFY(holder.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress));
    const quint16 port = holder.localPort();
    if (choice != QLatin1String("UDP"))
        holder.close();
    TFormFixture f;
    f.create({{QString(), QStringLiteral("/nonexistent/ttyTVL")}});
    f.choose(choice, QStringLiteral("127.0.0.1"), QString::number(port));
    f.clickConnect();
    QCOMPARE(f.dialogs.shown, (QList<TRecordingDialogs::Shown>{{kind, text}}));
    QVERIFY(!f.session().isOpen());
    QCOMPARE(f.ui().btnConnect->text(), QStringLiteral("Connect"));
    QVERIFY(f.ui().btnConnect->isEnabled());
    // After a failure no override cursor is left set, and the button is enabled again.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The window stays usable: the next attempt runs the same way.
    f.clickConnect();
    QCOMPARE(f.dialogs.shown.size(), 2);
}

// This test uses two simulated devices with different models and serial numbers, the second with
// Modbus on. It checks which page, route and file information survives reconnecting and switching
// devices.
void TestConnection::staleInformationGoes()
{
    TSimHost first(simModel(TSimModel::UsbN2K));
    TSimSettings other = simModel(TSimModel::Usb);
    other.serialNumber = QStringLiteral("20931");
    TSimHost second(other);
    second.run([](TSimDevice &d) { d.config().Options |= 1u << obModbus; });
    const quint16 firstPort = first.listenTcp();
    const quint16 secondPort = second.listenTcp();
    TFormFixture f;
    f.create();
    const auto connectTo = [&f](quint16 port) {
        f.choose(QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), QString::number(port));
        f.clickConnect();
        return f.session().isOpen();
    };
    QVERIFY(connectTo(firstPort));
    QVERIFY(f.waitReady());
    QVERIFY(n2kPageVisible(f));
    QLabel *configFile = f.ui().StatusPanels[3];
    // The queued file name answers Save As. The status panel then names that file while the same
    // device stays connected.
    f.dialogs.fileNames = {m_dir.filePath(QStringLiteral("boat.ini"))};
    f.ui().miSaveAs->trigger();
    QCOMPARE(configFile->text(), QStringLiteral("Config file: ") + m_dir.filePath(QStringLiteral("boat.ini")));
    QWidget *out2 = f.form->findChild<QWidget *>(QStringLiteral("lblOut2"));
    QVERIFY(!out2->isHidden());

    // Disconnected: no NMEA 2000 page; the same device again keeps its file.
    f.clickConnect();
    QVERIFY(!n2kPageVisible(f));
    QVERIFY(connectTo(firstPort));
    QVERIFY(f.waitReady());
    QVERIFY(n2kPageVisible(f));
    QCOMPARE(configFile->text(), QStringLiteral("Config file: ") + m_dir.filePath(QStringLiteral("boat.ini")));

    // Another device: nothing of the first one shows while it is identified
    // or after; with Modbus on, output 2's route column goes with its heading.
    f.clickConnect();
    QVERIFY(connectTo(secondPort));
    QVERIFY(!n2kPageVisible(f));
    QVERIFY(f.waitReady());
    QVERIFY(!n2kPageVisible(f));
    // The file name clears for a different device. The panel keeps only its label.
    QCOMPARE(configFile->text(), QStringLiteral("Config file:"));
    // With Modbus on, output 2's route check boxes are hidden along with their heading.
    QVERIFY(f.form->findChild<QWidget *>(QStringLiteral("chbRouteIn1Out2"))->isHidden());
    QVERIFY(out2->isHidden());
    QVERIFY(!f.form->findChild<QWidget *>(QStringLiteral("lblModbus"))->isHidden());
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestConnection::disabledEntriesSayWhy_data()
{
    QTest::addColumn<TSimModel>("model");
    QTest::addColumn<QStringList>("tips"); // WiFi setup, NMEA 2000 device list
    const QString wi = QStringLiteral("Needs a Trevalo-3Wi"),
                  n2k = QStringLiteral("Needs a Trevalo-3 with NMEA 2000");
    QTest::newRow("USB") << TSimModel::Usb << QStringList{wi, n2k};
    QTest::newRow("USB with NMEA 2000") << TSimModel::UsbN2K << QStringList{wi, QString()};
    QTest::newRow("3E") << TSimModel::Ethernet << QStringList{wi, n2k};
    QTest::newRow("3Wi") << TSimModel::WiFi << QStringList{QString(), QString()};
}

void TestConnection::disabledEntriesSayWhy()
{
    QFETCH(TSimModel, model);
    QFETCH(QStringList, tips);
    TSimHost sim(simModel(model));
    TFormFixture f;
    f.create();
    const TMainFormUi &u = f.ui();
    const QString needsDevice = QStringLiteral("Needs a connected multiplexer");
    // Before any device is connected, every entry that needs one says so in its status tip. The
    // WiFi setup tip stays empty, since the model is not known yet.
    for (QAction *a : {u.miLoad, u.miSaveAs, u.miStats})
        QCOMPARE(a->statusTip(), needsDevice);
    QCOMPARE(u.btnReadConfig->statusTip(), needsDevice);
    QCOMPARE(u.btnSend->statusTip(), needsDevice);
    // Which model lacks what is known once a device has said what it is.
    QVERIFY(u.miWiFiSetup->statusTip().isEmpty());

    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    // Once the device is ready, the general entries are enabled and their tips cleared. Only the
    // model-specific tips remain.
    for (QAction *a : {u.miLoad, u.miSaveAs, u.miStats})
        QVERIFY2(a->isEnabled() && a->statusTip().isEmpty(), qPrintable(a->objectName()));
    QVERIFY(u.btnSend->statusTip().isEmpty());
    QWidget *deviceList = f.form->findChild<QWidget *>(QStringLiteral("btnShowN2KDevices"));
    QCOMPARE((QStringList{u.miWiFiSetup->statusTip(), deviceList->statusTip()}), tips);
    // WiFi setup is enabled only on the 3Wi row. The NMEA 2000 device list is enabled exactly when
    // its tip is empty.
    QCOMPARE(u.miWiFiSetup->isEnabled(), model == TSimModel::WiFi);
    QCOMPARE(deviceList->isEnabled(), tips[1].isEmpty());
}

// QTEST_MAIN provides main and runs every private slot in declaration order. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
