// The edge cases of showing and editing the configuration: SeaTalk on
// input 1, the shared speed of input 4 and output 1, the functions that
// change the pages, talker IDs, NMEA 2000 addresses and instances, the
// unique ID, the factory reset, a silent device and malformed replies.

#include "mainwindow/pagefixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using Shown = TRecordingDialogs::Shown;
using Texts = QList<QString>;

namespace {

// Compared verbatim with the recorded error texts, so the wording must match the window's messages
// exactly.
const QString Proprietary = QStringLiteral("A Talker ID cannot start with a 'P'");
const QString Illegal = QStringLiteral("Illegal character in Talker ID");

// The Base colour a field has when nothing marks it, taken from the application palette so a test
// can see that a yellow or red highlight was removed.
QColor normalBase(const QLineEdit *edit)
{
    return QApplication::palette(edit).color(QPalette::Base);
}

// The Button colour, which the source-address fields show when they are not being edited.
QColor buttonFace(const QLineEdit *edit)
{
    return QApplication::palette(edit).color(QPalette::Button);
}

// Inputs 1 to 4 and then the conversion, the same order as the five columns of the talker-ID data
// rows; index 4 is the conversion field.
QList<QLineEdit *> talkerFields(const TFormFixture &f)
{
    QList<QLineEdit *> out;
    for (const char *name : {"edtTalkID1", "edtTalkID2", "edtTalkID3", "edtTalkID4", "edtTalkIDConv"})
        out << control<QLineEdit>(f, QLatin1String(name));
    return out;
}

// The talker IDs the window itself holds, in the order of talkerFields, so they compare with a
// row's model column and join into the expected PKLVID sentence.
QStringList modelTalkers(TMainForm &form)
{
    const TMuxConfig &c = form.config();
    return {c.TalkID1, c.TalkID2, c.TalkID3, c.TalkID4, c.TalkIDConv};
}

// Unlike typeAndEnter, Enter is not pressed, so the field stays in its edited state; Backspace
// always clears the selection first, so an empty text leaves the field empty.
void typeOver(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestConfigEdits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Settings go to one temporary directory for the whole run; a failed directory fails the run
    // before any test.
    void initTestCase() { QVERIFY(m_dir.isValid()); useTemporarySettings(m_dir); }
    void seaTalkOnInput1();
    void output1AndInput4ShareTheirSpeed();
    void functionsChangeThePages_data();
    void functionsChangeThePages();
    void talkerIdsRefused_data();
    void talkerIdsRefused();
    void talkerIdKeysAndLeaving();
    void refusedTalkerIdGreyAfterDisconnect();
    void sourceAddresses();
    void deviceInstances();
    void uniqueId();
    void factoryReset_data();
    void factoryReset();
    void silentDevice();
    void malformedReplyDuringRead();
    void addressRepliesInEveryState();

private:
    QTemporaryDir m_dir;
};

// Mode 6 on input 1 is SeaTalk: although the device holds speed 3, the window shows 4800, disables
// the box and holds BaudIn1 as 0, as expectedControls expects.
void TestConfigEdits::seaTalkOnInput1()
{
    TSimHost sim(simModel(TSimModel::UsbN2K));
    sim.run([](TSimDevice &d) { d.config().ModeIn1 = 6, d.config().BaudIn1 = 3; });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    auto *speed = control<QComboBox>(f, QStringLiteral("cbBaudIn1"));
    auto *mode = control<QComboBox>(f, QStringLiteral("cbModeIn1"));
    QCOMPARE(speed->currentText(), QStringLiteral("4800"));
    QVERIFY(!speed->isEnabled());
    QCOMPARE(f.form->config().BaudIn1, 0);
    QVERIFY(f.form->routeFeatures().testFlag(rfSeaTalkIn1));

    clearReceived(sim);
    chooseItem(mode, 0);
    // Choosing mode 0 sends only the input-mode sentence, with the other three inputs' modes as
    // held, and gives the speed box back.
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVIN,C,0,0,0,0")});
    QVERIFY(speed->isEnabled());
    QVERIFY(!TestBit(f.form->config().Options, obSeaTalkInput));
    QVERIFY(!f.form->routeFeatures().testFlag(rfSeaTalkIn1));

    // SeaTalk: the option follows in the model only; no options sentence.
    clearReceived(sim);
    chooseItem(mode, 6);
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVIN,C,6,0,0,0")});
    QVERIFY(TestBit(f.form->config().Options, obSeaTalkInput));
    QVERIFY(!speed->isEnabled());
    QCOMPARE(speed->currentText(), QStringLiteral("4800"));
    // Neither change raises any message.
    QVERIFY(f.dialogs.shown.isEmpty());
}

// Input 4 and output 1 are one setting on the device, so changing either box changes the other and
// sends one speed sentence.
void TestConfigEdits::output1AndInput4ShareTheirSpeed()
{
    TSimHost sim(simModel(TSimModel::Usb));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    auto *in4 = control<QComboBox>(f, QStringLiteral("cbBaudIn4"));
    auto *out1 = control<QComboBox>(f, QStringLiteral("cbBaudOut1"));
    QCOMPARE(in4->currentText(), QStringLiteral("38400"));
    QCOMPARE(out1->currentText(), QStringLiteral("38400"));

    clearReceived(sim);
    chooseItem(out1, out1->findText(QStringLiteral("9600")));
    QCOMPARE(in4->currentText(), QStringLiteral("9600"));
    // 9600 is index 1 of the list, so 1 goes out in the fourth field, the shared one; the other
    // speeds stay 0.
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVSP,C,0,0,0,1,0")});

    clearReceived(sim);
    chooseItem(in4, in4->findText(QStringLiteral("115200")));
    QCOMPARE(out1->currentText(), QStringLiteral("115200"));
    // 115200 is index 5, and the device stores 5 as BaudIn4Out1.
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVSP,C,0,0,0,5,0")});
    QCOMPARE(sim.run([](TSimDevice &d) { return d.config().BaudIn4Out1; }), 5);
}

// Each row is an option check box, the options sentence it sends (the options word with only that
// bit set), the controls it hides, the label and page it shows, and the routeFeatures bit it
// clears.
void TestConfigEdits::functionsChangeThePages_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("sentence");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("page");
    QTest::addColumn<uint>("feature");
    QTest::newRow("Modbus") << "chbOptModbus" << QByteArray("$PKLVOP,C,00000080")
                            << QStringList{"chbRouteIn1Out2", "chbRouteIn2Out2", "chbRouteIn3Out2", "chbRouteIn4Out2",
                                           "chbRouteConvOut2", "chbRouteN2KOut2", "cbModeOut2", "chbNmeaV15",
                                           "chbNoDiv"}
                            << "lblModbus" << "tabModbus" << 4u;
    QTest::newRow("AIS MOB alarm") << "chbOptAISMobAlarm" << QByteArray("$PKLVOP,C,00000200")
                                   << QStringList{"cbBaudIn4", "cbPrioIn4", "chbRouteIn4Out1", "cbModeIn4",
                                                  "edtTalkID4", "chbRouteIn4Out2"}
                                   << "lblAISMobEnabled" << "tabAISMob" << 8u;
}

void TestConfigEdits::functionsChangeThePages()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, sentence);
    QFETCH(QStringList, hidden);
    QFETCH(QString, label);
    QFETCH(QString, page);
    QFETCH(uint, feature);
    TSimHost sim(simModel(TSimModel::UsbN2K));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    QTabWidget *pages = f.ui().PageControl;
    const int tab = pages->indexOf(control(f, page));
    // With the function on, the listed controls are hidden, the label and tab shown and the
    // feature bit cleared; off is the reverse.
    auto check = [&](bool on) {
        for (const QString &name : hidden)
            QVERIFY2(control(f, name)->isHidden() == on, qPrintable(name));
        QCOMPARE(control(f, label)->isHidden(), !on);
        QCOMPARE(pages->isTabVisible(tab), on);
        QCOMPARE(f.form->routeFeatures().toInt() & feature, on ? 0u : feature);
    };
    check(false);
    clearReceived(sim);
    control<QCheckBox>(f, box)->click();
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire(sentence)});
    check(true);
    // The second click is checked for the pages only, not for what it sends.
    control<QCheckBox>(f, box)->click();
    check(false);
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestConfigEdits::talkerIdsRefused_data()
{
    // typed: what goes into each of the five fields before Enter (a null
    // string leaves the field alone); Enter is pressed in the last typed one.
    QTest::addColumn<Texts>("typed");
    QTest::addColumn<QString>("message");
    // refused: the index of the field that turns red. model: the five IDs the window holds
    // afterwards; fields before the refused one are stored, the refused one and later ones are
    // not, and the conversion keeps its factory "II".
    QTest::addColumn<int>("refused");
    QTest::addColumn<QStringList>("model");
    const QString keep;
    QTest::newRow("PA") << Texts{"GN", "PA", keep, keep, keep} << Proprietary << 1
                        << QStringList{"GN", "", "", "", "II"};
    QTest::newRow("one letter") << Texts{keep, keep, "G", keep, keep} << Illegal << 2
                                << QStringList{"", "", "", "", "II"};
    QTest::newRow("blank first letter") << Texts{"SD", keep, keep, keep, " A"} << Illegal << 4
                                        << QStringList{"SD", "", "", "", "II"};
    // Field 1 is refused first, so field 2's "PA" is never checked and only one message, the
    // illegal-character one, is shown.
    QTest::newRow("first refusal stops") << Texts{keep, "G", "PA", keep, keep} << Illegal << 1
                                         << QStringList{"", "", "", "", "II"};
}

void TestConfigEdits::talkerIdsRefused()
{
    QFETCH(Texts, typed);
    QFETCH(QString, message);
    QFETCH(int, refused);
    QFETCH(QStringList, model);
    TSimHost sim(simModel(TSimModel::Usb));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    const QList<QLineEdit *> fields = talkerFields(f);
    clearReceived(sim);
    int last = -1;
    for (int i = 0; i < 5; ++i) {
        if (typed[i].isNull())
            continue;
        typeOver(fields[i], typed[i]);
        // Typing alone marks the field yellow, as edited but not yet taken.
        QCOMPARE(fieldColour(fields[i]), QColor(Qt::yellow));
        last = i;
    }
    // Enter in the last typed field checks all five fields in order.
    QTest::keyClick(fields[last], Qt::Key_Return);

    QCOMPARE(f.dialogs.shown, (QList<Shown>{{"error", message}}));
    QCOMPARE(modelTalkers(*f.form), model);
    QVERIFY(takeReceived(f, sim).isEmpty());
    for (int i = 0; i < 5; ++i) {
        // Stored fields lose their highlight, the refused one is red, and later fields stay yellow
        // only if something was typed into them.
        const QColor expected = i < refused ? normalBase(fields[i])
                                : i == refused ? QColor(Qt::red)
                                : typed[i].isNull() ? normalBase(fields[i])
                                                    : QColor(Qt::yellow);
        QVERIFY2(fieldColour(fields[i]) == expected, qPrintable(fields[i]->objectName()));
    }

    // Put right, the same fields go out.
    for (int i = 0; i < 5; ++i) {
        const QString &t = typed[i];
        // Kept as typed: empty, or two characters not starting with 'P' or a blank; for example
        // "G" (one letter) and " A" get "VW" instead.
        const bool taken = t.isEmpty() || (t.size() == 2 && t[0] != QLatin1Char('P') && t[0] != QLatin1Char(' '));
        if (!taken)
            typeOver(fields[i], QStringLiteral("VW"));
    }
    // One Enter now sends all five IDs in a single PKLVID sentence, with no second message.
    QTest::keyClick(fields[refused], Qt::Key_Return);
    QCOMPARE(f.dialogs.shown.size(), 1);
    const QStringList sent = modelTalkers(*f.form);
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVID,C," + sent.join(QLatin1Char(',')).toLatin1())});
    for (QLineEdit *field : fields)
        QCOMPARE(fieldColour(field), normalBase(field));
    // The device holds the IDs of fields 2 and 3, which were refused or left behind on the first
    // try.
    QCOMPARE(sim.run([](TSimDevice &d) { return QString(d.config().TalkID2) + d.config().TalkID3; }),
             sent[1] + sent[2]);
}

void TestConfigEdits::talkerIdKeysAndLeaving()
{
    TSimHost sim(simModel(TSimModel::Usb));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    // Focus changes, on which the leaving check depends, need the window active.
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    const QList<QLineEdit *> fields = talkerFields(f);
    QLineEdit *conv = fields[4];
    QCOMPARE(conv->text(), QStringLiteral("II"));

    // Delete empties the field; letters show in upper case, other
    // characters are not taken.
    conv->setFocus();
    QTest::keyClick(conv, Qt::Key_Delete);
    QCOMPARE(conv->text(), QString());
    QCOMPARE(fieldColour(conv), QColor(Qt::yellow));
    // The comma is dropped and both letters are shown in upper case.
    QTest::keyClicks(conv, QStringLiteral("g,p"));
    QCOMPARE(conv->text(), QStringLiteral("GP"));

    // Leaving a refused field: red, the message, and the focus comes back.
    typeOver(fields[1], QString());
    fields[1]->setFocus();
    QTest::keyClicks(fields[1], QStringLiteral("pa"));
    // Moving the focus away runs the check on the field being left.
    fields[2]->setFocus();
    QTRY_COMPARE(f.dialogs.shown, (QList<Shown>{{"error", Proprietary}}));
    QCOMPARE(fieldColour(fields[1]), QColor(Qt::red));
    QTRY_VERIFY(fields[1]->hasFocus());
    // Leaving checks without storing or sending.
    QCOMPARE(f.form->config().TalkID2, "");
    typeOver(fields[1], QStringLiteral("AI"));
    fields[2]->setFocus();
    QTRY_COMPARE(fieldColour(fields[1]), normalBase(fields[1]));
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.form->config().TalkID2, "");
    // Nothing was cleared since connecting, so only the connect's version and configuration
    // requests are there: no PKLVID went out for either leave.
    QCOMPARE(takeReceived(f, sim), (Sentences{"$PKLVVER*40", "$PKLVCFQ*55"}));
}

void TestConfigEdits::refusedTalkerIdGreyAfterDisconnect()
{
    TSimHost sim(simModel(TSimModel::Usb));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    const QList<QLineEdit *> fields = talkerFields(f);
    // Refused, emptied, and left by a click on Disconnect: the field goes
    // grey with the others, and is not checked once it is off.
    typeOver(fields[1], QString());
    fields[1]->setFocus();
    QTest::keyClicks(fields[1], QStringLiteral("pa"));
    fields[2]->setFocus();
    QTRY_COMPARE(f.dialogs.shown, (QList<Shown>{{"error", Proprietary}}));
    QTRY_VERIFY(fields[1]->hasFocus());
    // Delete empties the refused field, which goes back to yellow.
    QTest::keyClick(fields[1], Qt::Key_Delete);
    QCOMPARE(fieldColour(fields[1]), QColor(Qt::yellow));
    // With the session open, the button disconnects.
    f.clickConnect();
    QVERIFY(!f.session().isOpen());
    QTest::qWait(20); // the leaving of the field is handled after the click
    // Leaving the emptied field during the disconnect raises no second message.
    QCOMPARE(f.dialogs.shown.size(), 1);
    for (QLineEdit *field : fields) {
        QVERIFY(!field->isEnabled());
        // Disabled, every field has the same Base as the others and as the application palette, so
        // no yellow or red is left.
        QCOMPARE(field->palette().color(QPalette::Disabled, QPalette::Base),
                 fields[0]->palette().color(QPalette::Disabled, QPalette::Base));
        QCOMPARE(field->palette().color(QPalette::Disabled, QPalette::Base),
                 QApplication::palette(field).color(QPalette::Disabled, QPalette::Base));
    }
}

void TestConfigEdits::sourceAddresses()
{
    TSimHost sim(simModel(TSimModel::UsbN2K));
    // 255 is held for input 2 and shown as n/a.
    sim.run([](TSimDevice &d) { d.config().SAIn2 = 255; });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    QLineEdit *fields[6];
    const char *const rows[] = {"Host", "In1", "In2", "In3", "In4", "Conv"};
    for (int i = 0; i < 6; ++i)
        fields[i] = control<QLineEdit>(f, QStringLiteral("edtSA") + QLatin1String(rows[i]));
    QCOMPARE(fields[2]->text(), QStringLiteral("n/a"));
    QCOMPARE(fieldColour(fields[0]), buttonFace(fields[0]));

    // 252 is the device's to give: the old address goes out unchanged; the
    // unassigned one shown as n/a goes out as it is held.
    clearReceived(sim);
    typeOver(fields[1], QStringLiteral("252"));
    QCOMPARE(fieldColour(fields[1]), QColor(Qt::yellow));
    QTest::keyClick(fields[1], Qt::Key_Return);
    // The device's other addresses, 20 and 23 to 25, go out as held, and In2 as 255 rather than
    // n/a.
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVNA,C,20,21,255,23,24,25")});
    // The refused 252 is replaced by the old address and the field leaves the edited colour.
    QCOMPARE(fields[1]->text(), QStringLiteral("21"));
    QCOMPARE(fieldColour(fields[1]), buttonFace(fields[1]));

    clearReceived(sim);
    typeAndEnter(fields[0], QStringLiteral("30"));
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVNA,C,30,21,255,23,24,25")});
    // After a valid change every control again matches the device.
    QCOMPARE(differences(f, deviceControls(sim)), QStringList());
    QVERIFY(f.dialogs.shown.isEmpty());

    // An empty field is no number: nothing goes out.
    clearReceived(sim);
    typeAndEnter(fields[3], QString());
    QCOMPARE(f.dialogs.shown, (QList<Shown>{{"error", "'' is not a valid integer value"}}));
    // The host address keeps the 30 it took before.
    QCOMPARE(f.form->config().SAHost, 30);
    QVERIFY(takeReceived(f, sim).isEmpty());
}

// Instances are one byte: 300 is refused, the field falls back to 0 and a sentence still goes out
// with 0 there; 255 is taken as a value, unlike a source address.
void TestConfigEdits::deviceInstances()
{
    TSimHost sim(simModel(TSimModel::WiFi));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    auto *in3 = control<QLineEdit>(f, QStringLiteral("edtDIIn3"));
    clearReceived(sim);
    typeAndEnter(in3, QStringLiteral("300"));
    QCOMPARE(in3->text(), QStringLiteral("0"));
    typeAndEnter(in3, QStringLiteral("255"));
    QCOMPARE(receivedWithoutKeepAlives(sim),
             (Sentences{wire("$PKLVND,C,0,0,0,0,0,0"), wire("$PKLVND,C,0,0,0,255,0,0")}));
    QCOMPARE(in3->text(), QStringLiteral("255"));
    // Instance fields return to the normal Base after Enter, not to the Button colour of the
    // address fields.
    QCOMPARE(fieldColour(in3), normalBase(in3));
    QCOMPARE(sim.run([](TSimDevice &d) { return d.config().DIIn3; }), 255);
}

void TestConfigEdits::uniqueId()
{
    TSimHost sim(simModel(TSimModel::Ethernet));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    auto *id = control<QLineEdit>(f, QStringLiteral("edtUniqueID"));
    QCOMPARE(id->text(), QStringLiteral("TVL3SIM"));
    clearReceived(sim);
    // A comma separates NMEA fields and an asterisk starts the checksum, so the field drops both
    // as they are typed.
    typeOver(id, QStringLiteral("MY,BOAT*1"));
    QCOMPARE(id->text(), QStringLiteral("MYBOAT1"));
    QCOMPARE(fieldColour(id), QColor(Qt::yellow));
    QTest::keyClick(id, Qt::Key_Return);
    QCOMPARE(fieldColour(id), normalBase(id));
    // Enter takes the value without leaving the text selected.
    QVERIFY(!id->hasSelectedText());
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVUI,C,MYBOAT1")});
    QCOMPARE(sim.run([](TSimDevice &d) { return QString(d.config().UniqueID); }), QStringLiteral("MYBOAT1"));
}

// Both answers end in a new read of version and configuration; only yes sends the reset first.
// speed2 is input 2's index afterwards: 0 after the reset, the 4 set beforehand otherwise.
void TestConfigEdits::factoryReset_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<Sentences>("sent");
    QTest::addColumn<int>("speed2");
    QTest::newRow("yes") << true << Sentences{"$PKLVRESET,1*49", "$PKLVVER*40", "$PKLVCFQ*55"} << 0;
    QTest::newRow("no: read again all the same") << false << Sentences{"$PKLVVER*40", "$PKLVCFQ*55"} << 4;
}

void TestConfigEdits::factoryReset()
{
    QFETCH(bool, yes);
    QFETCH(Sentences, sent);
    QFETCH(int, speed2);
    TSimHost sim(simModel(TSimModel::UsbN2K));
    sim.run([](TSimDevice &d) { d.config().BaudIn2 = 4; });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    QVERIFY(f.ui().miResetFactorySettings->isEnabled());
    clearReceived(sim);
    // One answer is queued for the single question the menu item asks.
    f.dialogs.answers = {yes};
    f.ui().miResetFactorySettings->trigger();
    // The line break in the question is a carriage return, as the window writes it.
    QCOMPARE(f.dialogs.shown, (QList<Shown>{{"question", "This will restore the factory settings\rof the "
                                                         "multiplexer. Do you really want to proceed?"}}));
    QVERIFY(f.waitReady());
    QCOMPARE(receivedWithoutKeepAlives(sim), sent);
    QCOMPARE(control<QComboBox>(f, QStringLiteral("cbBaudIn2"))->currentIndex(), speed2);
    QCOMPARE(differences(f, deviceControls(sim)), QStringList());
}

void TestConfigEdits::silentDevice()
{
    TSimHost sim(simModel(TSimModel::Usb));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    TSimFaults faults;
    // The device still receives sentences but answers none.
    faults.noAnswers = true;
    sim.setFaults(faults);
    auto *tags = control<QCheckBox>(f, QStringLiteral("chbOptTAGBlocks"));
    tags->click();
    // The click's reply times out with one error message.
    QCOMPARE(f.dialogs.shown, (QList<Shown>{{"error", "Multiplexer does not respond"}}));
    // Nothing is rolled back, and the window goes on working.
    QVERIFY(tags->isChecked());
    QVERIFY(TestBit(f.form->config().Options, obTagBlocks));
    QVERIFY(f.form->ControlsEnabled());
    // After the time-out the session waits for no reply.
    QCOMPARE(f.session().AwaitedKind(), rkNone);
    sim.setFaults(TSimFaults());
    clearReceived(sim);
    control<QCheckBox>(f, QStringLiteral("chbOptRawST"))->click();
    // The options word that goes out also carries the TAG-blocks bit the silent device never
    // confirmed, so the device catches up with the window.
    QCOMPARE(receivedWithoutKeepAlives(sim), Sentences{wire("$PKLVOP,C,00000024")});
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(differences(f, deviceControls(sim)), QStringList());
}

void TestConfigEdits::malformedReplyDuringRead()
{
    // The device is played by hand for one read: its version reply, a dump
    // with one speed field that is no number, and the end marker.
    TSimHost sim(simModel(TSimModel::UsbN2K));
    sim.run([](TSimDevice &d) { d.config().BaudIn2 = 2; });
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    TSimFaults faults;
    faults.noAnswers = true;
    sim.setFaults(faults);
    clearReceived(sim);
    QTest::mouseClick(f.ui().btnReadConfig, Qt::LeftButton);
    // Each reply is given only once the request it answers has arrived.
    QTRY_COMPARE(receivedWithoutKeepAlives(sim), Sentences{"$PKLVVER*40"});
    sim.sendSentence(sim.run([](TSimDevice &d) { return d.versionReply(); }));
    QTRY_COMPARE(receivedWithoutKeepAlives(sim), (Sentences{"$PKLVVER*40", "$PKLVCFQ*55"}));
    QList<QByteArray> dump = sim.run([](TSimDevice &d) {
        // Changed on the device before the dump, so a value of 3 in the window can only come from
        // the replies read after the bad one.
        d.config().PrioIn1 = 3;
        return d.configHandler().dump();
    });
    for (QByteArray &line : dump) {
        // Speed of input 1 becomes 1, input 2 is no number, inputs 3 and 4 and output 2 are 3.
        if (line.startsWith("$PKLVSP,"))
            line = "$PKLVSP,R,1,x,3,3,3";
        sim.sendSentence(line);
    }
    // The end marker ends the read so waitReady can return.
    sim.sendSentence("$PKLVRDY");
    QVERIFY(f.waitReady());
    QCOMPARE(f.dialogs.texts(), QStringList{"Parameter error in sentence:\r$PKLVSP,R,1,x,3,3,3"});
    // The field before the bad one is taken, the ones after it keep their
    // values, and the replies after it are read.
    QCOMPARE(control<QComboBox>(f, QStringLiteral("cbBaudIn1"))->currentIndex(), 1);
    QCOMPARE(control<QComboBox>(f, QStringLiteral("cbBaudIn2"))->currentIndex(), 2);
    QCOMPARE(control<QComboBox>(f, QStringLiteral("cbBaudIn3"))->currentIndex(), 0);
    QCOMPARE(control<QComboBox>(f, QStringLiteral("cbPrioIn1"))->currentIndex(), 3);
}

// Address and instance replies are taken even when the window sent no request and is not reading.
void TestConfigEdits::addressRepliesInEveryState()
{
    TSimHost sim(simModel(TSimModel::UsbN2K));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    auto *host = control<QLineEdit>(f, QStringLiteral("edtSAHost"));
    auto *in1 = control<QLineEdit>(f, QStringLiteral("edtSAIn1"));
    auto *in3 = control<QLineEdit>(f, QStringLiteral("edtSAIn3"));
    auto *instance = control<QLineEdit>(f, QStringLiteral("edtDIConv"));
    // A '-' address is shown as n/a.
    sim.sendSentence("$PKLVNA,R,1,2,3,-,5,6");
    sim.sendSentence("$PKLVND,R,9,8,7,6,5,4");
    // Waiting on the last field of the later sentence means both have been handled.
    QTRY_COMPARE(instance->text(), QStringLiteral("4"));
    QCOMPARE(host->text(), QStringLiteral("1"));
    QCOMPARE(in3->text(), QStringLiteral("n/a"));
    sim.sendSentence("$PKLVNA,R,7,zz,3,4,5,6");
    QTRY_COMPARE(f.dialogs.texts(), QStringList{"Parameter error in sentence:\r$PKLVNA,R,7,zz,3,4,5,6"});
    // As in a read, the field before the bad one is taken and the one after keeps its value.
    QCOMPARE(host->text(), QStringLiteral("7"));
    QCOMPARE(in1->text(), QStringLiteral("2"));
}

QTEST_MAIN(TestConfigEdits)
#include "tst_configedits.moc"
