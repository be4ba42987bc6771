// Configuration dumps and files against hand-written transcripts in
// tests/data/dump: the dump of each model read and saved must give its
// configuration file byte for byte, and a configuration file loaded and
// written into the device must send exactly the listed lines.

#include "config/commands.h"
#include "config/muxconfig.h"
#include "config/replies.h"
#include "nmea/identity.h"
#include "nmea/sentence.h"
#include "support/golden.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{

// The title the golden configuration files were written with.
const QString ToolTitle = QStringLiteral("Trevalo-3 Configuration Tool V1.0.0");

// Each piece keeps its LF, so "a\r\nb" gives "a\r\n" and "b".
QList<QByteArray> linesOf(const QByteArray &bytes)
{
    // Split after each LF, so a missing or extra CR shows in the line.
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype lf = bytes.indexOf('\n', from);
        // With no LF left, lf points at the last byte, so mid takes the rest.
        if (lf < 0) lf = bytes.size() - 1;
        lines << bytes.mid(from, lf - from + 1);
        from = lf + 1;
    }
    return lines;
}

QByteArray escaped(QByteArray text)
{
    // Makes CR and LF visible so one step fits on one line of the steps file.
    return text.replace('\r', "\\r").replace('\n', "\\n");
}

QString stepText(const TCommandStep &step)
{
    // A step with no text is a pure wait named by its ack kind. Otherwise the framed sentence is
    // shown, so a line reads like "send ...\r\n ack 2 pause 100".
    QByteArray out = step.text.isEmpty() ? "wait " + QByteArray::number(int(step.ackKind))
                                         : "send " + escaped(FrameSentence(step.text));
    if (!step.text.isEmpty() && int(step.ackKind) != 0)
        out += " ack " + QByteArray::number(int(step.ackKind));
    if (step.pauseMs != 0) out += " pause " + QByteArray::number(step.pauseMs);
    if (step.resetModbusStatus) out += " reset-modbus-status";
    return QString::fromLatin1(out);
}

} // namespace

class TestGoldenDump : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void dumpToFile_data();
    void dumpToFile();
    void fileToWire();

private:
    QTemporaryDir m_dir;
};

void TestGoldenDump::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestGoldenDump::dumpToFile_data()
{
    QTest::addColumn<QString>("model");
    // The four models the identification knows.
    for (const char *model : {"usb", "usb-n2k", "3e", "3wi"})
        QTest::newRow(model) << QString::fromLatin1(model);
}

void TestGoldenDump::dumpToFile()
{
    QFETCH(QString, model);
    const QByteArray log = readFile(goldenDataPath(QStringLiteral("dump/%1.log").arg(model)));
    const QByteArray chk = readFile(goldenDataPath(QStringLiteral("dump/%1.ini.chk").arg(model)));
    QVERIFY(!log.isEmpty());
    QVERIFY(!chk.isEmpty());

    TMuxConfig config;
    GoldenAssignments expect;
    TVersionReply version;
    TCapabilityReading caps;
    bool identified = false;
    bool ended = false;
    int errors = 0;
    // Only "# expect" comments carry data. The version reply must come before RDY, and nothing may
    // follow RDY.
    for (const QByteArray &line : linesOf(log)) {
        if (line.startsWith("# expect ")) expect = parseAssignments(line.mid(9).trimmed());
        if (line.startsWith('#')) continue;
        QVERIFY2(!ended, "nothing follows the end marker");
        // Parsed against the UniqueID the model holds when the line is read.
        const TSentence s(line, config.UniqueID.toLatin1());
        if (s.Kind == rkVER) {
            version = ReadVersionReply(s);
            caps = ReadCapabilities(version.CapabilityField);
            identified = true;
        } else if (s.Kind == rkRDY) {
            QVERIFY2(identified, "the version reply comes first");
            ended = true;
        } else {
            // Every other reply is applied to the model, and each reported error is counted.
            if (!ApplyConfigReply(config, s).error.isEmpty()) ++errors;
        }
    }
    QVERIFY(ended);

    QVERIFY(!expect.isEmpty());
    int expectedErrors = 0; // parameter errors reported while reading
    for (const auto &[name, value] : expect) {
        qulonglong n = 0;
        if (name == "capabilities") {
            QVERIFY(parseGoldenNumber(value, n));
            QCOMPARE(int(caps.status), int(TCapabilityReading::Ok));
            QCOMPARE(caps.value, uint32_t(n));
        } else if (name == "HostInterface") {
            QCOMPARE(HostInterfaceOf(caps.value), value.toInt());
        } else if (name == "N2K") {
            QCOMPARE(HasN2K(caps.value), value == "yes");
        } else if (name == "errors") {
            expectedErrors = value.toInt();
        } else {
            // An unknown name fails the test, so a mistyped transcript key cannot pass silently.
            QFAIL(name.constData());
        }
    }
    QCOMPARE(errors, expectedErrors);

    const QString path = m_dir.filePath(model + QStringLiteral(".ini"));
    config.SaveToFile(path, ToolTitle, version.DeviceName, version.VersionText,
                      version.DeviceSerial);
    const QByteArray saved = readFile(path);
    // Comparing lines first shows the first differing line, and the byte comparison then catches
    // anything the split hides.
    QCOMPARE(linesOf(saved), linesOf(chk));
    QCOMPARE(saved, chk);

    // The saved file loads back into the same file.
    TMuxConfig reloaded;
    // The golden file itself is reloaded, so loading and saving must give its lines back
    // unchanged.
    reloaded.LoadFromFile(goldenDataPath(QStringLiteral("dump/%1.ini.chk").arg(model)));
    const QString again = m_dir.filePath(model + QStringLiteral("-again.ini"));
    reloaded.SaveToFile(again, ToolTitle, version.DeviceName, version.VersionText,
                        version.DeviceSerial);
    QCOMPARE(linesOf(readFile(again)), linesOf(chk));
}

void TestGoldenDump::fileToWire()
{
    TMuxConfig config;
    QStringList expected;
    QString error;
    // "given" lines set model values before the load; every other non-empty, non-comment line is
    // one expected step text.
    for (QByteArray line : linesOf(readFile(goldenDataPath(QStringLiteral("dump/submit.steps"))))) {
        line = line.trimmed();
        if (line.startsWith("given ")) {
            for (const auto &[name, value] : parseAssignments(line.mid(6)))
                QVERIFY2(setModelValue(config, name, value, error), qPrintable(error));
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            expected << QString::fromLatin1(line);
        }
    }
    QVERIFY(!expected.isEmpty());
    // Tables held before the load.
    config.AddRoute(QStringLiteral("OLDRT"), 1, 0, 1, 0, 255);
    config.AddModbus(9, 9, 240, QStringLiteral("OLD"), 0, 0, 0, 0, 'I', 'H');
    config.AddMob(QStringLiteral("111111111"), 'V');

    config.LoadFromFile(goldenDataPath(QStringLiteral("dump/submit.ini")));
    QStringList actual;
    for (const TCommandStep &step : SubmitAllSteps(config))
        actual << stepText(step);
    QCOMPARE(actual, expected);
}

QTEST_APPLESS_MAIN(TestGoldenDump)
#include "tst_goldendump.moc"
