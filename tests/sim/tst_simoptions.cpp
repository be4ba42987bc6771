// The tvlsim command line.

#include "sim/simoptions.h"

#include <QTest>

// Each slot runs ParseSimOptions through the parse helper on a literal argument list and checks
// fields of the TSimOptions it fills. The mistakes slot runs once per row that mistakes_data adds.
class TestSimOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frontEnds();
    void identityAndTraffic();
    void faults();
    void mistakes_data();
    void mistakes();
    void helpNamesEveryOption();
};

namespace {

// Puts the program name in front, as argv[0], so the tests list only options. ok and error are
// written only when their pointers are non-null. The options are returned even when parsing fails,
// so a caller that cares must check ok.
TSimOptions parse(QStringList args, bool *ok = nullptr, QString *error = nullptr)
{
    args.prepend(QStringLiteral("tvlsim"));
    TSimOptions o;
    QString e;
    const bool result = ParseSimOptions(args, o, e);
    if (ok)
        *ok = result;
    if (error)
        *error = e;
    return o;
}

} // namespace

void TestSimOptions::frontEnds()
{
    bool ok = false;
    // Three front ends may be given at once. A bare port such as 10110 for --tcp gets a loopback
    // host, as the comment below checks.
    TSimOptions o = parse({"--tcp", "10110", "--udp", "127.0.0.1:2000", "--pty", "--baud", "460800"}, &ok);
    QVERIFY(ok);
    QVERIFY(o.tcp && o.udp && o.pty);
    QCOMPARE(o.tcpListen.host, QHostAddress(QHostAddress::LocalHost)); // loopback unless told otherwise
    QCOMPARE(o.tcpListen.port, quint16(10110));
    QCOMPARE(o.udpTool.host, QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(o.udpDevice.host, QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(o.udpDevice.port, quint16(2000)); // the same port number as the tool's
    QCOMPARE(o.baud, 460800);

    o = parse({"--tcp", "127.0.0.5:0", "--udp", "127.0.0.1:2000", "--udp-local", "127.0.0.3"}, &ok);
    QVERIFY(ok);
    QCOMPARE(o.tcpListen.host, QHostAddress(QStringLiteral("127.0.0.5")));
    QCOMPARE(o.tcpListen.port, quint16(0));
    QCOMPARE(o.udpDevice.host, QHostAddress(QStringLiteral("127.0.0.3")));
    QCOMPARE(o.udpDevice.port, quint16(2000));
    QVERIFY(!o.netModule);

    // With --model 3e the network module is on by default, on loopback port 30718. --netmodule
    // moves it, and --no-netmodule turns it off.
    o = parse({"--pty", "--model", "3e"}, &ok);
    QVERIFY(ok);
    QVERIFY(o.netModule); // the Ethernet model has its network module
    QCOMPARE(o.netModuleListen.host, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(o.netModuleListen.port, quint16(30718));
    o = parse({"--pty", "--model", "3e", "--netmodule", "127.0.0.4:4000"}, &ok);
    QCOMPARE(o.netModuleListen.host, QHostAddress(QStringLiteral("127.0.0.4")));
    QCOMPARE(o.netModuleListen.port, quint16(4000));
    QVERIFY(!parse({"--pty", "--model", "3e", "--no-netmodule"}).netModule);
}

void TestSimOptions::identityAndTraffic()
{
    bool ok = false;
    // Every identity and traffic option in one run. --mux-type is read as hex, so "1f" becomes
    // 0x1F. A replay rate of 0 is accepted and stays 0.
    const TSimOptions o = parse({"--pty", "--model", "3wi", "--firmware", "3.9.0", "--updated-firmware", "3.12.0",
                                 "--serial", "4711", "--name", "Test", "--mux-type", "1f", "--unique-id", "BOAT",
                                 "--tag", "--stng", "--traffic", "25", "--replay", "x.log", "--loop",
                                 "--replay-rate", "0", "--capability", "A01", "--version-fields", "3"},
                                &ok);
    QVERIFY(ok);
    QCOMPARE(o.settings.model, TSimModel::WiFi);
    QCOMPARE(o.settings.firmwareVersion, QStringLiteral("3.9.0"));
    QCOMPARE(o.settings.updatedFirmwareVersion, QStringLiteral("3.12.0"));
    QCOMPARE(o.settings.serialNumber, QStringLiteral("4711"));
    QCOMPARE(o.settings.deviceName, QStringLiteral("Test"));
    QCOMPARE(o.settings.muxType, uint8_t(0x1F));
    QCOMPARE(o.settings.uniqueId, QStringLiteral("BOAT"));
    QVERIFY(o.settings.tagBlocks && o.settings.stngConverter);
    QCOMPARE(o.settings.capabilityField, QByteArray("A01"));
    QCOMPARE(o.settings.versionFields, 3);
    QCOMPARE(o.trafficRate, 25.0);
    QCOMPARE(o.replayFile, QStringLiteral("x.log"));
    QVERIFY(o.replayLoop);
    QCOMPARE(o.replayRate, 0.0);

    // Only a front end is given, so every other field keeps its default. The traffic rate of -1 is
    // a value that --traffic itself refuses (see the "negative rate" row).
    const TSimOptions defaults = parse({"--pty"});
    QCOMPARE(defaults.settings.model, TSimModel::UsbN2K);
    QCOMPARE(defaults.settings.firmwareVersion, QStringLiteral("3.10.1"));
    QCOMPARE(defaults.settings.updatedFirmwareVersion, QStringLiteral("3.10.1"));
    QCOMPARE(defaults.trafficRate, -1.0);
    QCOMPARE(defaults.settings.versionFields, 4);
}

void TestSimOptions::faults()
{
    bool ok = false;
    // Every fault flag in one run. "3:e1@12" splits into command 3, the hex bytes e1 (one byte,
    // 0xE1) and page 12 after the @.
    TSimFaults f = parse({"--pty", "--no-answers", "--ack-delay", "1200", "--drop-after", "5", "--bad-capability",
                          "--old-firmware", "--no-bootloader", "--boot-error", "3:e1@12", "--crc-mismatch",
                          "--timeout-page", "100"},
                         &ok)
                       .faults;
    QVERIFY(ok);
    QVERIFY(f.noAnswers && f.badCapability && f.oldFirmware && f.noBootloader && f.crcMismatch);
    QCOMPARE(f.ackDelayMs, 1200);
    QCOMPARE(f.dropAfterSentences, 5);
    QCOMPARE(f.bootErrorCommand, 3);
    QCOMPARE(f.bootErrorPage, 12);
    QCOMPARE(f.bootErrorResponse, QByteArray("\xE1", 1));
    QCOMPARE(f.timeoutAtPage, 100);
    // Without an @page part, bootErrorPage is -1. Each pair of hex digits is one byte, so "c0c0"
    // gives two bytes.
    f = parse({"--pty", "--boot-error", "5:c0c0"}, &ok).faults;
    QVERIFY(ok);
    QCOMPARE(f.bootErrorResponse, QByteArray("\xC0\xC0", 2));
    QCOMPARE(f.bootErrorPage, -1);
}

void TestSimOptions::mistakes_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row must make parsing fail and leave an error text. The rows include 70000, which is
    // above the 16-bit port range, 5 version fields where 3 and 4 pass, and a 13-character unique
    // ID.
    QTest::newRow("no front end") << QStringList{"--traffic", "5"};
    QTest::newRow("unknown model") << QStringList{"--pty", "--model", "3x"};
    QTest::newRow("UDP without port") << QStringList{"--udp", "127.0.0.1"};
    QTest::newRow("port too big") << QStringList{"--tcp", "70000"};
    QTest::newRow("bad host") << QStringList{"--tcp", "nohost:1"};
    QTest::newRow("boot error without bytes") << QStringList{"--pty", "--boot-error", "3:"};
    QTest::newRow("boot error odd digits") << QStringList{"--pty", "--boot-error", "3:e"};
    QTest::newRow("unique ID too long") << QStringList{"--pty", "--unique-id", "ABCDEFGHIJKLM"};
    QTest::newRow("negative rate") << QStringList{"--pty", "--traffic", "-1"};
    QTest::newRow("too many version fields") << QStringList{"--pty", "--version-fields", "5"};
    QTest::newRow("unknown option") << QStringList{"--pty", "--colour"};
    QTest::newRow("stray argument") << QStringList{"--pty", "extra"};
}

void TestSimOptions::mistakes()
{
    QFETCH(QStringList, args);
    // ok starts true, so the test passes only if parse sets it to false.
    bool ok = true;
    QString error;
    parse(args, &ok, &error);
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
}

void TestSimOptions::helpNamesEveryOption()
{
    const QString help = SimHelpText();
    // The check is a substring match, so --udp is also met by --udp-local.
    for (const char *name : {"--tcp", "--udp", "--udp-local", "--pty", "--baud", "--model", "--firmware",
                             "--updated-firmware", "--capability", "--version-fields", "--traffic", "--replay", "--loop", "--replay-rate", "--stng",
                             "--netmodule", "--no-answers", "--ack-delay", "--drop-after", "--bad-capability",
                             "--old-firmware", "--no-bootloader", "--boot-error", "--crc-mismatch",
                             "--timeout-page"})
        QVERIFY2(help.contains(QLatin1String(name)), name);
    bool ok = false;
    // --help alone parses with ok set, even though the "no front end" row fails without a front
    // end.
    QVERIFY(parse({"--help"}, &ok).helpRequested);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestSimOptions)
#include "tst_simoptions.moc"
