// Changes of a bus device's address and instances against the hand-written
// cases of tests/data/n2k/changes.txt: what is refused with which message,
// and the exact lines that go on the wire.

#include "n2k/devicelist.h"
#include "n2k/n2kchange.h"
#include "nmea/sentence.h"
#include "support/golden.h"

#include <QTest>

class TestN2KChange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cases_data();
    void cases();
};

void TestN2KChange::cases_data()
{
    QTest::addColumn<GoldenBlock>("block");
    const QList<GoldenBlock> blocks =
        readGoldenBlocks(goldenDataPath(QStringLiteral("n2k/changes.txt")));
    QVERIFY(!blocks.isEmpty());
    for (const GoldenBlock &b : blocks)
        QTest::newRow(b.name().constData()) << b;
}

void TestN2KChange::cases()
{
    QFETCH(GoldenBlock, block);
    // The device has only an Address and a NAME; any other name on the "device" line fails the
    // case.
    TN2KDevice device;
    for (const auto &[name, value] : parseAssignments(block.value("device"))) {
        qulonglong n = 0;
        QVERIFY2(parseGoldenNumber(value, n), value.constData());
        if (name == "Address")
            device.Address = uint8_t(n);
        else if (name == "Name")
            device.N2KName = n;
        else
            QFAIL("unknown device value " + name);
    }
    // The values entered for SA, DI and SI; one that a case leaves out is passed as an empty
    // string.
    QMap<QByteArray, QString> entered;
    for (const auto &[name, value] : parseAssignments(block.value("enter")))
        entered[name] = QString::fromLatin1(value);

    TN2KValues accepted;
    const QStringList messages =
        CheckN2KValues(entered.value("SA"), entered.value("DI"), entered.value("SI"), accepted);
    QStringList expectedMessages;
    for (const QByteArray &m : block.all("message"))
        expectedMessages << unescapeMessage(m);
    QCOMPARE(messages, expectedMessages);

    QList<QByteArray> wire;
    // Sentences are built only when nothing was refused, so a refused case must list no "wire"
    // lines.
    if (messages.isEmpty()) {
        // Each sentence is framed before it is compared with the golden wire line, so checksum and
        // line ending are checked too.
        for (const QByteArray &text : N2KChangeSentences(device, accepted))
            wire << FrameSentence(text);
    }
    QList<QByteArray> expectedWire;
    for (const QByteArray &w : block.all("wire"))
        expectedWire << wireLine(w);
    QCOMPARE(wire, expectedWire);
}

QTEST_GUILESS_MAIN(TestN2KChange)
#include "tst_n2kchange.moc"
