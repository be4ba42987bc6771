// ports, identify and send against the simulated multiplexer over loopback
// TCP: ports and send as the program, identify in this process.

#include "cli/cliio.h"
#include "cli/clitest.h"
#include "cli/scripteddevice.h"
#include "link/comm.h"
#include "sim/simhost.h"
#include "sim/simoptions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portsListsThePortBox();
    void identify_data();
    void identify();
    void identifyOfABareVersionReply();
    void sendAndWait_data();
    void sendAndWait();
    void sendWritesEachTextInOrder();
};

// Runs the ports command as a separate program and decodes each standard-output line with the
// local 8-bit encoding. The list must equal TComm's PortCaptions entry for entry, so the command
// prints exactly the captions the rest of the program uses.
void TestCommands::portsListsThePortBox()
{
    const CliResult r = runTvlctl({QStringLiteral("ports")});
    QCOMPARE(r.exitCode, 0);
    QStringList shown;
    for (const QByteArray &line : r.outLines())
        shown << QString::fromLocal8Bit(line);
    QCOMPARE(shown, TComm().PortCaptions);
    // The leading three captions are also pinned by value, so reordering or renaming the shared
    // list fails here instead of passing because both sides changed together.
    QCOMPARE(shown.mid(0, 3), QStringList({"UDP All", "UDP", "TCP"}));
}

// Columns: device holds the tvlsim options appended to "tvlsim --tcp 0". Lines are the expected
// standard-output lines in order. Errors each become one "tvlctl: " line on standard error, in row
// order. ExitCode is the status both runs must end with.
void TestCommands::identify_data()
{
    QTest::addColumn<QStringList>("device"); // tvlsim options
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<int>("exitCode");

    // What a version reply of firmware, capability word and model gives; an
    // empty word or model leaves its line out.
    auto shown = [](const QString &device, const QString &firmware, const QString &capabilities,
                    const QString &model) {
        // Device, firmware and serial always come first and in this order, with serial fixed at
        // 10234 because no row changes it.
        QStringList lines{"device: " + device, "firmware: " + firmware, "serial: 10234"};
        if (!capabilities.isEmpty())
            lines << "capabilities: " + capabilities;
        if (!model.isEmpty())
            lines << "model: " + model;
        return lines;
    };
    // These messages hold "\r" as the window shows them; identify() passes each through OneLine,
    // so the expected standard error is whatever single line OneLine makes of them.
    const QString unreadable = QStringLiteral("Unable to read Trevalo capabilities!");
    const QString unsupported = QStringLiteral("This version of TVLConfig does not support\rthe connected multiplexer.");
    const QString incompatible = QStringLiteral("TVLConfig3 has detected incompatible firmware in\ryour Trevalo.");

    QTest::newRow("USB") << QStringList{"--model", "usb"} << shown("Trevalo-3", "3.10.1", "A001", "Trevalo-3 USB")
                         << QStringList{} << 0;
    QTest::newRow("USB with NMEA 2000") << QStringList{"--model", "usb-n2k"}
                                        << shown("Trevalo-3", "3.10.1", "A011", "Trevalo-3 USB with NMEA 2000")
                                        << QStringList{} << 0;
    QTest::newRow("Ethernet") << QStringList{"--model", "3e"} << shown("Trevalo-3E", "3.10.1", "A002", "Trevalo-3E")
                              << QStringList{} << 0;
    QTest::newRow("WiFi") << QStringList{"--model", "3wi"} << shown("Trevalo-3Wi", "3.10.1", "A013", "Trevalo-3Wi")
                          << QStringList{} << 0;
    // Only the capability word is set here, so the device line stays Trevalo-3 while the word,
    // read in lower case, prints upper-cased as "A013" and gives the same model as the 3wi row.
    QTest::newRow("lower-case word") << QStringList{"--capability", "a013"}
                                     << shown("Trevalo-3", "3.10.1", "A013", "Trevalo-3Wi") << QStringList{} << 0;
    // A word that is not 4 characters is no error: nothing is known of it.
    QTest::newRow("three characters") << QStringList{"--capability", "A01"} << shown("Trevalo-3", "3.10.1", {}, {})
                                      << QStringList{} << 0;
    QTest::newRow("five characters") << QStringList{"--capability", "A0130"} << shown("Trevalo-3", "3.10.1", {}, {})
                                     << QStringList{} << 0;
    QTest::newRow("no word") << QStringList{"--version-fields", "3"} << shown("Trevalo-3", "3.10.1", {}, {})
                             << QStringList{} << 0;
    // A word that is four characters but not hexadecimal is an error with exit 1, yet device and
    // firmware still print; neither capabilities nor model appears.
    QTest::newRow("not hexadecimal") << QStringList{"--capability", "A0G3"} << shown("Trevalo-3", "3.10.1", {}, {})
                                     << QStringList{unreadable} << 1;
    // The word itself is still shown, but no model is, and the run ends with the unsupported
    // message and status 1.
    QTest::newRow("no signature") << QStringList{"--capability", "8013"} << shown("Trevalo-3", "3.10.1", "8013", {})
                                  << QStringList{unsupported} << 1;
    QTest::newRow("old firmware") << QStringList{"--model", "usb", "--old-firmware"}
                                  << shown("Trevalo-3", "3.6.0", "A001", "Trevalo-3 USB") << QStringList{incompatible}
                                  << 1;
    // Both faults at once give both messages, unsupported before incompatible; the order matters
    // because standard error is compared byte for byte.
    QTest::newRow("old and unsupported") << QStringList{"--firmware", "3.9.5", "--capability", "8013"}
                                         << shown("Trevalo-3", "3.9.5", "8013", {})
                                         << QStringList{unsupported, incompatible} << 1;
    // The reply is read name, serial, version: what came before the missing
    // serial is kept.
    QTest::newRow("no serial") << QStringList{"--version-fields", "2"}
                               << QStringList{"device: Trevalo-3", "firmware: ", "serial: "}
                               << QStringList{"Missing field 3 in sentence:\r" + QString::fromLatin1(FrameSentence("$PKLVVER,3.10.1,Trevalo-3").chopped(2))} << 1;
}

// The simulator is built from the row's options on port 0, so it takes a free port, and identify
// runs twice in this process: once as text and once with --json. Both runs must give the same
// standard error and exit code.
void TestCommands::identify()
{
    QFETCH(QStringList, device);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, errors);
    QFETCH(int, exitCode);
    TSimOptions options;
    QString mistake;
    // When the row's options are rejected, QVERIFY2 shows the parser's own mistake text instead of
    // a bare failed check.
    QVERIFY2(ParseSimOptions(QStringList{"tvlsim", "--tcp", "0"} + device, options, mistake), qPrintable(mistake));
    TSimHost sim(options.settings);
    sim.setFaults(options.faults);
    // listenTcp gives the port actually bound, which tcpAddress turns into the address given to
    // --tcp.
    const QString address = tcpAddress(sim.listenTcp());
    QByteArray err;
    // The expected standard error is empty when the row lists no errors.
    for (const QString &e : errors)
        err += "tvlctl: " + OneLine(e).toUtf8() + '\n';

    const CliResult text = runTvlctlHere({"--tcp", address, "identify"});
    QCOMPARE(text.err, err);
    QCOMPARE(text.exitCode, exitCode);
    // Text output is the row's lines joined by newlines with a trailing newline, for example
    // "device: Trevalo-3\nfirmware: 3.10.1\nserial: 10234\n" followed by any capabilities and
    // model lines.
    QCOMPARE(QString::fromUtf8(text.out), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    const CliResult json = runTvlctlHere({"--tcp", address, "identify", "--json"});
    QCOMPARE(json.err, err);
    QCOMPARE(json.exitCode, exitCode);
    QJsonObject expected;
    // Every key starts as null, so a field the text form leaves out must appear in the JSON as
    // null rather than be absent.
    for (const char *key : {"device", "firmware", "serial", "capabilities", "model"})
        expected.insert(QLatin1String(key), QJsonValue::Null);
    // Each "key: value" line overwrites its key. Section 0 before the first ": " is the key, and
    // sections 1 to the end are the value, so "firmware: " gives an empty string, which is not
    // null.
    for (const QString &line : lines)
        expected.insert(line.section(QStringLiteral(": "), 0, 0), line.section(QStringLiteral(": "), 1));
    QJsonParseError error;
    QCOMPARE(QJsonDocument::fromJson(json.out, &error).object(), expected);
    // The parse error is checked after the compare; a malformed document would already show as an
    // empty object that differs from the expected one.
    QCOMPARE(error.error, QJsonParseError::NoError);
}

// The scripted device's version reply is "$PKLVVER" with no fields at all, and the real program
// runs against it over TCP.
void TestCommands::identifyOfABareVersionReply()
{
    TScriptedDevice device({"$PKLVVER", {}, 0, {}});
    const CliResult r = runTvlctl({QStringLiteral("--tcp"), tcpAddress(device.port()), QStringLiteral("identify")});
    // The missing field here is 2, where the "no serial" row of identify_data lacks field 3. The
    // three labels still print, each with an empty value.
    QCOMPARE(r.exitCode, 1);
    // The one line names the sentence that lacked the field.
    QCOMPARE(r.err, "tvlctl: Missing field 2 in sentence: " + FrameSentence("$PKLVVER").chopped(2) + "\n");
    // A version reply came, so its fields are shown: here none was learnt.
    QCOMPARE(r.out, QByteArray("device: \nfirmware: \nserial: \n"));
}

// Texts are sent in order, and wait is the --wait argument: a sentence address with or without
// "$", or, as the "by kind" row gives it, "6". Replies are the standard-output lines expected,
// each a framed sentence without FrameSentence's last two bytes.
void TestCommands::sendAndWait_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("wait");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<QByteArray>>("replies");

    QTest::newRow("by address") << QStringList{"PKLVSP,C,1,2,3,4,5"} << "PKLVSP" << 0
                                << QList<QByteArray>{FrameSentence("$PKLVSP,R,1,2,3,4,5").chopped(2)};
    // One text has "$" and one does not. Each draws one reply, and the replies print in the order
    // the texts were sent.
    QTest::newRow("by kind, one reply each")
        << QStringList{"$PKLVCF,C,3,2", "PKLVCF,C,3,3"} << "6" << 0
        << QList<QByteArray>{FrameSentence("$PKLVCF,R,3,2").chopped(2), FrameSentence("$PKLVCF,R,3,3").chopped(2)};
    QTest::newRow("ready after a dump") << QStringList{"PKLVCFQ"} << "$PKLVRDY" << 0
                                        << QList<QByteArray>{FrameSentence("$PKLVRDY").chopped(2)};
    // The read's own "$PKLVRDY" has come and gone before anything is sent.
    QTest::newRow("no ready for a keep-alive") << QStringList{"PKLVCF,A"} << "PKLVRDY" << 1 << QList<QByteArray>{};
}

// A 500 ms timeout keeps the failing row short. On failure standard output is empty and standard
// error holds only the no-response line.
void TestCommands::sendAndWait()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, wait);
    QFETCH(int, exitCode);
    QFETCH(QList<QByteArray>, replies);
    TSimHost sim;
    const QStringList arguments = QStringList{QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("send")} +
                                  texts + QStringList{QStringLiteral("--wait"), wait, QStringLiteral("--timeout"), QStringLiteral("500")};
    const CliResult r = runTvlctl(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.outLines(), replies);
    QCOMPARE(r.err, exitCode ? QByteArray("tvlctl: Multiplexer does not respond\n") : QByteArray());
}

void TestCommands::sendWritesEachTextInOrder()
{
    TSimHost sim;
    // The third text carries its own checksum "*00", which the device reports as not OK. The
    // in-process simulator warns about it, and ignoreMessage takes that warning as expected so it
    // does not fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bad or missing checksum")));
    const CliResult r = runTvlctl({QStringLiteral("--tcp"), tcpAddress(sim.listenTcp()), QStringLiteral("send"),
                                   QStringLiteral("PKLVCF,C,3,2"), QStringLiteral("$PKLVUI,C,NEWID"),
                                   QStringLiteral("$PKLVCF,A*00")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, QByteArray());

    // "$" and the checksum are added; a text with its own "*" goes as it is.
    QList<TSimLine> lines = sim.run([](TSimDevice &d) { return d.receivedLines(); });
    // Whatever the device received before the program's first "$PKLVCFQ" is dropped, leaving that
    // sentence at index 0 and the three sent texts at 1 to 3.
    while (!lines.isEmpty() && !lines.first().text.startsWith("$PKLVCFQ"))
        lines.removeFirst();
    QCOMPARE(lines.size(), 4);
    // A text without "$" arrives framed: the "$" is prefixed and a checksum added, matching
    // FrameSentence of the dollar form.
    QCOMPARE(lines.at(1).text, FrameSentence("$PKLVCF,C,3,2").chopped(2));
    QCOMPARE(lines.at(2).text, FrameSentence("$PKLVUI,C,NEWID").chopped(2));
    QCOMPARE(lines.at(3).text, QByteArray("$PKLVCF,A*00"));
    QVERIFY(!lines.at(3).checksumOk);
    // The sent texts took effect on the device: its configuration now shows PrioTimeout 2 and
    // UniqueID "NEWID".
    QCOMPARE(sim.run([](TSimDevice &d) { return d.config().PrioTimeout; }), 2);
    QCOMPARE(sim.run([](TSimDevice &d) { return d.config().UniqueID.text(); }), QStringLiteral("NEWID"));
}

// The generated main needs no GUI. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
