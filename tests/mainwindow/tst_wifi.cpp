// The WiFi access point settings against the simulated Trevalo-3Wi on a
// pseudo-terminal: the device's values shown, every refused value with its
// message and nothing sent, a write acknowledged and read back, the factory
// settings, and a device that does not answer.

#include "mainwindow/simfixture.h"
#include "network/wisettings_ui.h"
#include "nmea/identity.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

using Sentences = QList<QByteArray>;
// Lets TSimModel be a column in the test data tables and be fetched with QFETCH.
Q_DECLARE_METATYPE(TSimModel)

namespace
{

// The sentence as the device got it, without its checksum.
QByteArray bare(const QByteArray &sentence)
{
    // Everything from the last '*' on is cut; a sentence without one comes back whole.
    const qsizetype star = sentence.lastIndexOf('*');
    return star < 0 ? sentence : sentence.left(star);
}

// What the device received after the first `skip` sentences, keep-alives and
// checksums left out.
Sentences receivedSince(TSimHost &sim, qsizetype skip)
{
    Sentences out;
    // mid(skip) leaves out the sentences received before the step under test.
    for (const QByteArray &s : sim.receivedSentences().mid(skip)) {
        if (s != "$PKLVCF,A*69") out << bare(s);
    }
    return out;
}

TSimWiFi deviceWiFi(TSimHost &sim)
{
    // Reads the WiFi values the simulated device stores, through sim.run, so a test checks what
    // the device keeps rather than only what was sent.
    return sim.run([](TSimDevice &d) { return d.auxiliary().wifi(); });
}

struct Shown {
    QString ssid;
    QString passPhrase;
    // -2 is no index a combo box reports, unlike -1 for no current item, so a Shown that was never
    // filled stays apart from a dialog with no channel chosen.
    int channelIndex = -2;
};

// A WiFi model on a pseudo-terminal, connected and read.
struct WiFiWindow {
    TSimHost sim;
    TFormFixture f;

    // By default the simulator runs the WiFi model with serial number 10234.
    explicit WiFiWindow(TSimModel model = TSimModel::WiFi,
                        const QString &serial = QStringLiteral("10234"))
        : sim(settings(model, serial))
    {
    }
    static TSimSettings settings(TSimModel model, const QString &serial)
    {
        TSimSettings s = simModel(model);
        s.serialNumber = serial;
        return s;
    }
    // Returns false when no pseudo-terminal opens; otherwise it creates the form with that one
    // port, chooses it, connects and waits until the form is ready.
    bool connect()
    {
        const QString path = sim.openPty();
        if (path.isEmpty()) return false;
        f.create({{QString(), path}});
        f.choose(path);
        f.clickConnect();
        return f.waitReady();
    }
    TWiSettings &dialog() { return f.form->wiSettings(); }
    // The dialog once the device's answer has filled it.
    bool waitFilled()
    {
        // Waits until the SSID field no longer holds the placeholder, that is until the device's
        // answer has filled it; returns false if that does not happen in time.
        return QTest::qWaitFor(
            [this] { return dialog().ssid() != QLatin1String(TWiSettings::Placeholder); });
    }
    Shown shown()
    {
        // The channel is the combo box index, which is the channel number less one (channel 11
        // shows as index 10).
        return {dialog().ssid(), dialog().passPhrase(), dialog().cbChannel->currentIndex()};
    }
};

} // namespace

class TestWiFi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the application's settings to the temporary directory for the whole test case.
        useTemporarySettings(m_dir);
    }
    void menuFollowsModelAndLink_data();
    void menuFollowsModelAndLink();
    void showsTheDeviceValues();
    void refusedValuesSendNothing_data();
    void refusedValuesSendNothing();
    void writeIsAcknowledgedAndReadBack_data();
    void writeIsAcknowledgedAndReadBack();
    void replyWithABadChannel();
    void writeWithoutAnswer();
    void factorySettings_data();
    void factorySettings();

private:
    // Holds the settings directory; it must outlive every test function.
    QTemporaryDir m_dir;
};

// The WiFi menu shows only for the WiFi model on a serial port; setup and factory reset are
// enabled by model alone, even over TCP where the menu is hidden.
void TestWiFi::menuFollowsModelAndLink_data()
{
    QTest::addColumn<TSimModel>("model");
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("shown");
    QTest::newRow("3Wi on the serial port") << TSimModel::WiFi << true << true;
    QTest::newRow("3Wi over TCP") << TSimModel::WiFi << false << false;
    QTest::newRow("USB model on the serial port") << TSimModel::Usb << true << false;
}

void TestWiFi::menuFollowsModelAndLink()
{
    QFETCH(TSimModel, model);
    QFETCH(bool, serial);
    QFETCH(bool, shown);
    WiFiWindow w(model);
    if (serial) {
        QVERIFY(w.connect());
    } else {
        // Over TCP the form is created without a serial port and connected through the simulator's
        // TCP side.
        w.f.create();
        QVERIFY(connectTcp(w.f, w.sim));
        QVERIFY(w.f.waitReady());
    }
    const TMainFormUi &u = w.f.ui();
    QCOMPARE(u.miTrevalo3Wi->menuAction()->isVisible(), shown);
    QCOMPARE(u.miWiFiSetup->isEnabled(), model == TSimModel::WiFi);
    QCOMPARE(u.miWiFiInit->isEnabled(), model == TSimModel::WiFi);
    // Clicking Connect again hides the menu and disables setup.
    w.f.clickConnect();
    QVERIFY(!u.miTrevalo3Wi->menuAction()->isVisible());
    QVERIFY(!u.miWiFiSetup->isEnabled());
}

void TestWiFi::showsTheDeviceValues()
{
    WiFiWindow w;
    // The device is given its values before connecting, so the dialog must read them from it.
    w.sim.run([](TSimDevice &d) { d.auxiliary().setWiFi({"Boat", "sea breeze 7", 11}); });
    QVERIFY(w.connect());
    const qsizetype before = w.sim.receivedSentences().size();
    Shown onShow;
    Shown answered;
    // onExec runs in place of the dialog's modal loop: it records the fields as first shown, waits
    // for the answer, records them again and cancels.
    w.f.dialogs.onExec = [&](QDialog &d) {
        d.show();
        onShow = w.shown();
        if (w.waitFilled()) answered = w.shown();
        w.dialog().CancelBtn->click();
        return d.result();
    };
    w.f.ui().miWiFiSetup->trigger();
    QCOMPARE(w.f.dialogs.modalRuns, 1);
    QCOMPARE(onShow.ssid, QStringLiteral("..."));
    QCOMPARE(onShow.passPhrase, QStringLiteral("..."));
    // Before the answer both fields hold the placeholder and no channel is chosen; the answer then
    // fills them, with channel 11 at index 10.
    QCOMPARE(onShow.channelIndex, -1);
    QCOMPARE(answered.ssid, QStringLiteral("Boat"));
    QCOMPARE(answered.passPhrase, QStringLiteral("sea breeze 7"));
    QCOMPARE(answered.channelIndex, 10);
    QVERIFY(!w.dialog().isVisible());
    // Opening the dialog sends only the query $PKLVWI,Q, cancelling sends nothing, and no message
    // box appears.
    QCOMPARE(receivedSince(w.sim, before), Sentences{"$PKLVWI,Q"});
    QVERIFY(w.f.dialogs.shown.isEmpty());
}

void TestWiFi::refusedValuesSendNothing_data()
{
    QTest::addColumn<bool>("typed"); // false: OK before the device has answered
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("passPhrase");
    QTest::addColumn<QStringList>("messages");
    // Messages are the exact texts of the information boxes, in the order the checks run: SSID
    // before pass phrase, length before characters; the SSID takes 1 to 32 characters, the pass
    // phrase 8 to 31.
    const QString ssidLength =
        QStringLiteral("No SSID entered or SSID too long (maximum 32 char.)");
    const QString ssidChar = QStringLiteral("Invaid character in SSID (!$*\\^ or ,)");
    const QString passShort = QStringLiteral("Password must be at least 8 characters");
    const QString passLong = QStringLiteral("Password too long (maximum 31 char.)");
    const QString passChar = QStringLiteral("Invaid character in password (!$*\\^ or ,)");
    const QString ssid32(32, QLatin1Char('s'));
    const QString pass8(8, QLatin1Char('p'));
    QTest::newRow("SSID of 33") << true << QString(33, QLatin1Char('s')) << pass8
                                << QStringList{ssidLength};
    QTest::newRow("empty SSID") << true << QString() << pass8 << QStringList{ssidLength};
    QTest::newRow("comma in SSID")
        << true << QStringLiteral("Bo,at") << pass8 << QStringList{ssidChar};
    QTest::newRow("dollar in SSID")
        << true << QStringLiteral("$boat") << pass8 << QStringList{ssidChar};
    QTest::newRow("pass phrase of 7")
        << true << ssid32 << QString(7, QLatin1Char('p')) << QStringList{passShort};
    QTest::newRow("pass phrase of 32")
        << true << ssid32 << QString(32, QLatin1Char('p')) << QStringList{passLong};
    QTest::newRow("backslash in pass phrase")
        << true << ssid32 << QStringLiteral("sea\\breeze") << QStringList{passChar};
    // A character beyond Latin-1 is refused with the pass-phrase character message.
    QTest::newRow("character beyond Latin-1 in pass phrase")
        << true << ssid32 << QStringLiteral("sea\u20ACbreeze") << QStringList{passChar};
    // Every failing check shows its own box, not just the first.
    QTest::newRow("every check runs") << true << QString() << QStringLiteral("a*b")
                                      << QStringList{ssidLength, passShort, passChar};
    // OK clicked at once, with the fields still holding the placeholder, fails only the
    // pass-phrase length.
    QTest::newRow("placeholder") << false << QString() << QString() << QStringList{passShort};
}

void TestWiFi::refusedValuesSendNothing()
{
    QFETCH(bool, typed);
    QFETCH(QString, ssid);
    QFETCH(QString, passPhrase);
    QFETCH(QStringList, messages);
    WiFiWindow w;
    QVERIFY(w.connect());
    const qsizetype before = w.sim.receivedSentences().size();
    bool stayedOpen = false;
    w.f.dialogs.onExec = [&](QDialog &d) {
        d.show();
        if (typed) {
            w.waitFilled();
            w.dialog().edtSSID->setText(ssid);
            w.dialog().edtPassPhrase->setText(passPhrase);
        }
        w.dialog().OKBtn->click();
        // Neither OK nor the close box ends the dialog now.
        d.close();
        // A refused OK keeps the dialog open and closeAllowed false, so the close box does not end
        // it either; Cancel then does.
        stayedOpen = d.isVisible() && !w.dialog().closeAllowed();
        w.dialog().CancelBtn->click();
        return d.result();
    };
    w.f.ui().miWiFiSetup->trigger();
    QVERIFY(stayedOpen);
    QVERIFY(!w.dialog().isVisible());
    QCOMPARE(w.f.dialogs.texts(), messages);
    for (const TRecordingDialogs::Shown &shown : std::as_const(w.f.dialogs.shown))
        QCOMPARE(shown.kind, QStringLiteral("information"));
    // Gives any write the time to reach the simulator, so its absence below is a real result.
    QTest::qWait(50);
    QCOMPARE(receivedSince(w.sim, before), Sentences{"$PKLVWI,Q"});
}

void TestWiFi::writeIsAcknowledgedAndReadBack_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("passPhrase");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("deviceChannel"); // what the device uses afterwards
    // The sent sentence carries W, the SSID, the pass phrase and the channel; the edge lengths 32
    // and 8, and 31 with blanks, all pass.
    QTest::newRow("32-character SSID, 8-character pass phrase")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345") << QStringLiteral("12345678") << 1
        << QByteArray("$PKLVWI,W,ABCDEFGHIJKLMNOPQRSTUVWXYZ012345,12345678,1") << 1;
    QTest::newRow("31-character pass phrase with blanks")
        << QStringLiteral("My Boat") << QStringLiteral("a pass phrase of 31 characters.") << 11
        << QByteArray("$PKLVWI,W,My Boat,a pass phrase of 31 characters.,11") << 11;
    // The device keeps its channel when it is given none.
    QTest::newRow("no channel chosen") << QStringLiteral("Boat") << QStringLiteral("WaveTrek") << 0
                                       << QByteArray("$PKLVWI,W,Boat,WaveTrek,0") << 6;
}

void TestWiFi::writeIsAcknowledgedAndReadBack()
{
    QFETCH(QString, ssid);
    QFETCH(QString, passPhrase);
    QFETCH(int, channel);
    QFETCH(QByteArray, sent);
    QFETCH(int, deviceChannel);
    WiFiWindow w;
    QVERIFY(w.connect());
    const qsizetype before = w.sim.receivedSentences().size();
    w.f.dialogs.onExec = [&](QDialog &d) {
        d.show();
        w.waitFilled();
        w.dialog().edtSSID->setText(ssid);
        w.dialog().edtPassPhrase->setText(passPhrase);
        w.dialog().setChannel(channel);
        w.dialog().OKBtn->click();
        return d.result();
    };
    w.f.ui().miWiFiSetup->trigger();
    QVERIFY(w.f.dialogs.shown.isEmpty());
    // After a write no message box shows; the device got the query and then the write, and stores
    // the values as Latin-1 bytes.
    QCOMPARE(receivedSince(w.sim, before), (Sentences{"$PKLVWI,Q", sent}));
    QCOMPARE(deviceWiFi(w.sim), (TSimWiFi{ssid.toLatin1(), passPhrase.toLatin1(), deviceChannel}));

    // Opened again, the dialog shows what the device now holds.
    Shown again;
    w.f.dialogs.onExec = [&](QDialog &d) {
        d.show();
        if (w.waitFilled()) again = w.shown();
        w.dialog().CancelBtn->click();
        return d.result();
    };
    // Reopening sends the query again and shows what the write stored.
    w.f.ui().miWiFiSetup->trigger();
    QCOMPARE(again.ssid, ssid);
    QCOMPARE(again.passPhrase, passPhrase);
    QCOMPARE(again.channelIndex, deviceChannel - 1);
    QVERIFY(w.f.dialogs.shown.isEmpty());
}

void TestWiFi::replyWithABadChannel()
{
    WiFiWindow w;
    QVERIFY(w.connect());
    // A channel is chosen first, so the test can see it survive the bad reply.
    w.dialog().setChannel(3);
    // The device sends this reply unasked, with "x" where the channel number goes.
    w.sim.sendSentence("$PKLVWI,AP,Boat,sea breeze 7,x");
    // The message puts the sentence after a carriage return, with the pass phrase, which has
    // blanks, in double quotes; QTRY_COMPARE polls because the reply arrives asynchronously.
    QTRY_COMPARE(w.f.dialogs.texts(),
                 QStringList{QStringLiteral(
                     "Parameter error in sentence:\r$PKLVWI,AP,Boat,\"sea breeze 7\",x")});
    // The SSID and pass phrase are still taken; the channel keeps the 3 set before.
    QCOMPARE(w.dialog().ssid(), QStringLiteral("Boat"));
    QCOMPARE(w.dialog().passPhrase(), QStringLiteral("sea breeze 7"));
    QCOMPARE(w.dialog().channel(), 3u);
}

void TestWiFi::writeWithoutAnswer()
{
    WiFiWindow w;
    QVERIFY(w.connect());
    // A short reply timeout of 200 lets the silent device time out quickly.
    w.f.form->setWiFiReplyTimeout(200);
    w.f.dialogs.onExec = [&](QDialog &d) {
        d.show();
        w.waitFilled();
        // The device falls silent before the write.
        TSimFaults silent;
        // The faults are set after the query's answer has filled the dialog, so only the write
        // goes unanswered.
        silent.noAnswers = true;
        w.sim.setFaults(silent);
        w.dialog().edtPassPhrase->setText(QStringLiteral("12345678"));
        w.dialog().OKBtn->click();
        return d.result();
    };
    w.f.ui().miWiFiSetup->trigger();
    // The one message is an error box saying the device does not respond; the busy cursor is
    // restored and the session stays open.
    QCOMPARE(w.f.dialogs.shown,
             (QList<TRecordingDialogs::Shown>{
                 {QStringLiteral("error"), QStringLiteral("Multiplexer does not respond")}}));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(w.f.session().isOpen());
}

void TestWiFi::factorySettings_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestWiFi::factorySettings()
{
    QFETCH(bool, yes);
    // Serial number 1234, from which the question builds the factory SSID it shows.
    WiFiWindow w(TSimModel::WiFi, QStringLiteral("1234"));
    w.sim.run([](TSimDevice &d) { d.auxiliary().setWiFi({"Boat", "sea breeze 7", 11}); });
    QVERIFY(w.connect());
    const qsizetype before = w.sim.receivedSentences().size();
    // The recorded dialogs answer the question with the row's yes or no.
    w.f.dialogs.answers = {yes};
    w.f.ui().miWiFiInit->trigger();
    QCOMPARE(
        w.f.dialogs.shown,
        (QList<TRecordingDialogs::Shown>{
            {QStringLiteral("question"),
             QStringLiteral("This will restore the factory settings of the WiFi interface to:\r\r"
                            "SSID:\t\tTrevalo-1234\rPassword:\tWaveTrek\r\rDo you really want to "
                            "proceed?")}}));
    if (yes) {
        // Yes sends $PKLVWI,A, and the device then holds the factory SSID and pass phrase on
        // channel 6; QTRY_COMPARE waits for the sentence to arrive.
        QTRY_COMPARE(receivedSince(w.sim, before), Sentences{"$PKLVWI,A"});
        QCOMPARE(deviceWiFi(w.sim), (TSimWiFi{"Trevalo-1234", "WaveTrek", 6}));
    } else {
        // No: after 50 ms nothing was sent and the earlier values stay.
        QTest::qWait(50);
        QCOMPARE(receivedSince(w.sim, before), Sentences{});
        QCOMPARE(deviceWiFi(w.sim), (TSimWiFi{"Boat", "sea breeze 7", 11}));
    }
}

// QTEST_MAIN creates a full application, which the dialogs and menus need.
QTEST_MAIN(TestWiFi)
#include "tst_wifi.moc"
