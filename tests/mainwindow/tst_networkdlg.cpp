// "Trevalo-3E Network Settings" against tvlsim's network module on loopback:
// the record shown, edited, written and verified; the checks; a module that
// does not answer.

#include "mainwindow/netmodulefixture.h"
#include "network/moduleformat.h"
#include "support/golden.h"
#include "support/goldenbytes.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Qt Test runs each private slot as a test case, and each slot ending in _data supplies the rows
// for the slot of the same name without that suffix; every case builds its own TNetModuleFixture,
// so no state carries from one case to the next.
class TestNetworkDlg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheRecord_data();
    void showsTheRecord();
    void writesAndVerifies_data();
    void writesAndVerifies();
    void refusesInput_data();
    void refusesInput();
    void moduleNotFoundAgain();
    void writeNotAcknowledged();
    void moduleNotAnswering();
};

namespace
{

// Opens the dialog from the menu for 127.0.0.1 and runs `drive` once the
// record has been read.
int runDialog(TNetModuleFixture &f, std::function<void(TNetworkDlg &)> drive)
{
    // The dialog is opened for the address in the main window's mux IP field, so this must be set
    // before the menu action fires.
    f.ui().edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    // The fixture calls this hook in place of the dialog's modal exec; the int it returns becomes
    // the dialog's result, and drive runs inside it while the dialog is shown.
    f.dialogs.onExec = [drive](QDialog &d) {
        auto &dlg = static_cast<TNetworkDlg &>(d);
        d.show();
        // Waits up to 10 s for the initial read of the module's record to end; if it never ends,
        // the dialog counts as rejected and drive is not called.
        if (!QTest::qWaitFor([&] { return !dlg.reading(); }, 10000)) return int(QDialog::Rejected);
        // The dialog may already have closed itself during the read, as when the module does not
        // answer; drive then never runs, which moduleNotAnswering relies on.
        if (d.isVisible()) drive(dlg);
        d.hide();
        return d.result();
    };
    Q_EMIT f.ui().miTrevalo3E->aboutToShow(); // the user opens the submenu
    f.ui().miNetworkSetup->trigger();
    // Reads the result back from the menu's dialog object rather than from the hook, so the caller
    // sees the same value the menu code saw.
    return f.menu->networkDialog().result();
}

// Returns the bytes of the first block in netmodule/messages.txt whose first line names the
// record, and copies that block's "shows" text through shows when given; an unknown name yields an
// empty array and leaves shows untouched.
QByteArray goldenRecord(const QByteArray &name, QByteArray *shows = nullptr)
{
    for (const GoldenBlock &b :
         readGoldenBlocks(goldenDataPath(QStringLiteral("netmodule/messages.txt")))) {
        if (b.lines.first().rest == name) {
            if (shows) *shows = b.value("shows");
            return parseGoldenBytes(b.all("bytes"));
        }
    }
    return {};
}

// A loopback port whose connections are never accepted: its backlog is full,
// so a connection attempt waits for its time-out.
struct HangingPort {
    int listener = -1;
    QList<int> queued;
    quint16 port = 0;
    HangingPort()
    {
        // The address is zeroed, so port 0 is bound and the system picks a free port, which
        // getsockname then writes back into a.
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // On any failure port stays 0, which moduleNotAnswering checks before using it.
        if (::bind(listener, reinterpret_cast<sockaddr *>(&a), size) != 0 ||
            ::listen(listener, 0) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return;
        // With a backlog of 0, these four non-blocking connects fill the listener's queue, so a
        // later connect from the dialog gets no reply; the sockets stay open until the destructor
        // closes them.
        for (int i = 0; i < 4; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(s, F_SETFL, O_NONBLOCK);
            ::connect(s, reinterpret_cast<sockaddr *>(&a), size);
            queued << s;
        }
        port = ntohs(a.sin_port);
    }
    ~HangingPort()
    {
        for (int s : queued)
            ::close(s);
        ::close(listener);
    }
};

} // namespace

void TestNetworkDlg::showsTheRecord_data()
{
    QTest::addColumn<QByteArray>("record");
    for (const char *name : {"record-tcp", "record-udp-broadcast", "record-udp-directed"})
        QTest::newRow(name) << QByteArray(name);
}

// The simulator is given the golden record before the dialog reads it, and the "shows" text of the
// same block is the expected display.
void TestNetworkDlg::showsTheRecord()
{
    QFETCH(QByteArray, record);
    QByteArray shows;
    const QByteArray bytes = goldenRecord(record, &shows);
    TNetModuleFixture f;
    QVERIFY(f.start());
    f.sim->runNetModule([&](TSimNetModule &m) { m.setSetupRecord(bytes); });
    TModuleSettings shown;
    bool modeOn = false, destinationOn = false, ok = false;
    QCOMPARE(runDialog(f,
                       [&](TNetworkDlg &d) {
                           shown = d.settings();
                           modeOn = d.cbUDPMode->isEnabled();
                           destinationOn = d.edtDestIP->isEnabled();
                           ok = d.btnOK->isEnabled() && d.edtIP->isEnabled();
                           d.reject();
                       }),
             int(QDialog::Rejected));
    // A record counts as directed only through the "udp-directed" text, and only then must the
    // destination field be enabled.
    const bool udp = shows.contains("protocol=udp"), directed = shows.contains("udp-directed");
    QCOMPARE(shown.udp, udp);
    QCOMPARE(modeOn, udp);
    QCOMPARE(destinationOn, directed);
    QVERIFY(ok);
    QVERIFY(shows.contains("ip=" + shown.ip.toLatin1() + ' '));
    QVERIFY(shows.contains("mask=" + shown.mask.toLatin1() + ' '));
    QVERIFY(shows.contains("port=" + shown.port.toLatin1() + ' '));
    if (directed) QVERIFY(shows.contains("dest=" + shown.destination.toLatin1()));
    // Cancelling must leave the module with only the single read request, nothing written.
    QCOMPARE(f.moduleCodes(), QList<uint8_t>{0xF8});
}

void TestNetworkDlg::writesAndVerifies_data()
{
    QTest::addColumn<QString>("protocol"); // tcp, broadcast, directed
    QTest::addColumn<QString>("ip");       // empty: left as read
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("code");
    // The expected bytes 24 to 39 of the record written to the module.
    QTest::addColumn<QByteArray>("bytes24to39");
    // connection and muxPort are what the main window must show afterwards; for "port 70000" the
    // expected 4464 equals 70000 − 65536.
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("muxPort");
    QTest::newRow("protocol only")
        << "broadcast"
        << ""
        << "10110" << 0xFA << parseGoldenBytes("7E 27 7E 27 FF FF FF FF CC 01 00 00 0D 0A F7 30")
        << "UDP"
        << "10110";
    QTest::newRow("port 70000") << "tcp"
                                << ""
                                << "70000" << 0xFA
                                << parseGoldenBytes(
                                       "70 11 70 11 00 00 00 00 C0 00 00 00 0D 0A F7 00")
                                << "TCP"
                                << "4464";
    QTest::newRow("directed") << "directed"
                              << ""
                              << "2000" << 0xFA
                              << parseGoldenBytes("D0 07 D0 07 7F 00 00 09 CC 01 00 00 0D 0A F7 30")
                              << "UDP"
                              << "2000";
    QTest::newRow("address edited")
        << "tcp"
        << "127.0.0.1"
        << "10110" << 0xFD << parseGoldenBytes("7E 27 7E 27 00 00 00 00 C0 00 00 00 0D 0A F7 00")
        << "TCP"
        << "10110";
}

void TestNetworkDlg::writesAndVerifies()
{
    QFETCH(QString, protocol);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(int, code);
    QFETCH(QByteArray, bytes24to39);
    QFETCH(QString, connection);
    QFETCH(QString, muxPort);
    TNetModuleFixture f;
    QVERIFY(f.start());
    // The opposite connection is selected first, so the expected cbPort text can come only from
    // the dialog's write.
    f.form->selectConnection(connection == QLatin1String("TCP") ? QStringLiteral("UDP")
                                                                : QStringLiteral("TCP"));
    QString caption;
    // The title is taken at each progress step, so caption holds the title in use at the last
    // step.
    QObject::connect(f.form->progress().Bar, &QProgressBar::valueChanged, f.form.get(),
                     [&] { caption = f.form->progress().windowTitle(); });
    const int result = runDialog(f, [&](TNetworkDlg &d) {
        if (!ip.isEmpty()) { // typed anew, even when it ends as it was
            d.edtIP->clear();
            d.edtIP->setText(ip);
        }
        d.edtPort->setText(port);
        QTest::mouseClick(protocol == QLatin1String("tcp") ? d.rbTCP : d.rbUDP, Qt::LeftButton);
        // Index 1 selects the directed UDP mode and 0 the broadcast mode; the index is set even
        // for TCP.
        d.cbUDPMode->setCurrentIndex(protocol == QLatin1String("directed") ? 1 : 0);
        d.UpdateControls();
        d.edtDestIP->setText(QStringLiteral("127.0.0.9"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join(QLatin1Char('|'))));
    QCOMPARE(caption, QStringLiteral("Updating Network Settings..."));
    const QList<uint8_t> codes = f.moduleCodes();
    // The first code is the read and the second the write, which differs between rows: 0xFD only
    // in "address edited", where the address was retyped even though its text ends unchanged.
    QCOMPARE(codes.mid(0, 2), (QList<uint8_t>{0xF8, uint8_t(code)}));
    const QByteArray record = f.moduleRecord();
    QCOMPARE(record.mid(24, 16).toHex(' '), bytes24to39.toHex(' '));
    // Bytes 4 to 7 must match in every row, including the one that retyped the address to the same
    // text.
    QCOMPARE(record.mid(4, 4).toHex(' '), QByteArray("7f 00 00 01"));
    QCOMPARE(record.at(10), char(8)); // 255.255.255.0 unchanged
    // A restart of the module is expected exactly when the write used code 0xFD.
    QCOMPARE(f.sim->runNetModule([](TSimNetModule &m) { return m.restarts(); }),
             code == 0xFD ? 1 : 0);
    QCOMPARE(f.ui().cbPort->currentText(), connection);
    QCOMPARE(f.ui().edtMuxIP->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(f.ui().edtMuxPort->text(), muxPort);
}

void TestNetworkDlg::refusesInput_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("port");
    QTest::newRow("host part zero") << "192.168.1.0"
                                    << "255.255.255.0"
                                    << "10110";
    QTest::newRow("host part ones") << "192.168.1.255"
                                    << "255.255.255.0"
                                    << "10110";
    QTest::newRow("mask with a gap") << "192.168.1.1"
                                     << "255.0.255.0"
                                     << "10110";
    QTest::newRow("port not a number") << "192.168.1.1"
                                       << "255.255.255.0"
                                       << "10110a";
    QTest::newRow("address not an address") << "192.168.1"
                                            << "255.255.255.0"
                                            << "10110";
}

// Each row puts one bad value into one field, the other two being valid.
void TestNetworkDlg::refusesInput()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, port);
    TNetModuleFixture f;
    QVERIFY(f.start());
    bool stillOpen = false;
    runDialog(f, [&](TNetworkDlg &d) {
        d.edtIP->setText(ip);
        d.edtMask->setText(mask);
        d.edtPort->setText(port);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        // The dialog must stay open with the typed address intact, so the user can correct it.
        stillOpen = d.isVisible() && d.edtIP->text() == ip;
        d.reject();
    });
    QVERIFY(stillOpen);
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral(
                                    "Invalid IP address, network mask or port number entered")});
    // A refused entry sends nothing after the read.
    QCOMPARE(f.moduleCodes(), QList<uint8_t>{0xF8});
}

// The module restarts at an address where nothing answers.
void TestNetworkDlg::moduleNotFoundAgain()
{
    TNetModuleFixture f;
    QVERIFY(f.start());
    const int result = runDialog(f, [&](TNetworkDlg &d) {
        d.edtIP->setText(QStringLiteral("127.0.0.2"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Unable to verify network settings!")});
    QCOMPARE(f.moduleCodes(), (QList<uint8_t>{0xF8, 0xFD}));
    // The main window takes the new address even though it could not be verified.
    QCOMPARE(f.ui().edtMuxIP->text(), QStringLiteral("127.0.0.2"));
}

void TestNetworkDlg::writeNotAcknowledged()
{
    TNetModuleFixture f;
    QVERIFY(f.start());
    const int result = runDialog(f, [&](TNetworkDlg &d) {
        // Removing the simulator here, after the read has finished, makes only the write fail.
        f.sim.reset(); // gone between reading and writing
        d.edtPort->setText(QStringLiteral("2000"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Cannot connect to Trevalo")});
    // The main window takes the typed port even though the write failed.
    QCOMPARE(f.ui().edtMuxPort->text(), QStringLiteral("2000"));
}

// A connection that is never accepted: the message after the 5 s connect
// time-out, the dialog closed as cancelled, the window's timers running
// all the while.
void TestNetworkDlg::moduleNotAnswering()
{
    HangingPort hanging;
    QVERIFY(hanging.port != 0);
    TNetModuleFixture f;
    // The fixture is pointed at the port whose backlog is full, so the dialog's connect can only
    // time out.
    QVERIFY(f.start(hanging.port));
    f.ui().edtMuxPort->setText(QStringLiteral("10110"));
    TTickCounter counter;
    QElapsedTimer clock;
    clock.start();
    // The dialog must close by itself after the time-out, so drive must never run.
    const int result = runDialog(f, [](TNetworkDlg &) { QFAIL("the dialog stays open"); });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Cannot connect to Trevalo")});
    // The 49/50 allows timer slack: for a connectMs of 5000 the call must have lasted at least
    // 4900 ms.
    QVERIFY(clock.elapsed() >= QuickModuleTiming.connectMs * 49 / 50);
    // Enough ticks prove the window's event loop kept running while the connect waited.
    QVERIFY2(counter.ticks >= QuickModuleTiming.connectMs / 50,
             qPrintable(QString::number(counter.ticks)));
    QCOMPARE(f.ui().edtMuxPort->text(), QStringLiteral("10110"));
}

QTEST_MAIN(TestNetworkDlg)
#include "tst_networkdlg.moc"
