// The network module's messages against the hand-written golden cases of
// tests/data/netmodule, both directions.

#include "goldenmodule.h"
#include "network/moduleformat.h"

#include <QMap>
#include <QTest>

class TestModuleGolden : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void messages_data();
    void messages();
    void factoryResetOptionWrite();

private:
    QMap<QByteArray, QByteArray> m_records; // from-module records by name
};

// Runs once before the data rows and keeps every from-module record by name, so that a "settings"
// block can build its write on top of the record it names in "read".
void TestModuleGolden::initTestCase()
{
    const QList<GoldenBlock> blocks =
        readGoldenBlocks(goldenDataPath(QStringLiteral("netmodule/messages.txt")));
    QVERIFY(!blocks.isEmpty());
    for (const GoldenBlock &b : blocks) {
        if (b.lines.first().keyword == "from-module")
            m_records[b.lines.first().rest] = parseGoldenBytes(b.all("bytes"));
    }
}

void TestModuleGolden::messages_data()
{
    QTest::addColumn<GoldenBlock>("block");
    for (const GoldenBlock &b :
         readGoldenBlocks(goldenDataPath(QStringLiteral("netmodule/messages.txt"))))
        QTest::newRow(b.name().constData()) << b;
}

void TestModuleGolden::messages()
{
    using namespace NetModule;
    QFETCH(GoldenBlock, block);
    bool ok = false;
    // All "bytes" lines of the block are joined and parsed as one message; a parse error or an
    // empty result fails the row.
    const QByteArray bytes = parseGoldenBytes(block.all("bytes"), &ok);
    QVERIFY(ok && !bytes.isEmpty());
    const QByteArray direction = block.lines.first().keyword;
    const QByteArray name = block.lines.first().rest;

    // The first matching branch decides what a block checks: "entry" first, then the ip-assignment
    // name prefix, then the "shows", "settings" and "ok" keys, then the exact query and factory
    // names.
    if (block.has("entry")) {
        const QString sender = QString::fromLatin1(block.value("sender"));
        const QString entry = FoundEntry(sender, bytes);
        // "entry none" means these bytes from this sender must give no discovery entry; nothing
        // else is checked.
        if (block.value("entry") == "none") {
            QVERIFY(entry.isEmpty());
            return;
        }
        QCOMPARE(entry, QString::fromLatin1(block.value("entry")));
        QCOMPARE(FoundEntryIP(entry), QString::fromLatin1(block.value("ip")));
        QCOMPARE(FoundEntryMAC(entry), QString::fromLatin1(block.value("mac")));
    } else if (name.startsWith("ip-assignment")) {
        const TAssignIPCheck check = CheckAssignIP(QString::fromLatin1(block.value("mac")),
                                                   QString::fromLatin1(block.value("ip")));
        QVERIFY(check.valid());
        // Hex with blanks is compared, so a mismatch prints readable byte lists.
        QCOMPARE(check.message.toHex(' '), bytes.toHex(' '));
    } else if (block.has("shows")) {
        TModuleSettings expected;
        QVERIFY(goldenSettings(block.value("shows"), expected));
        QCOMPARE(ReadModuleSettings(bytes), expected);
    } else if (block.has("settings")) {
        QVERIFY2(m_records.contains(block.value("read")), block.value("read").constData());
        TModuleSettings s;
        QVERIFY(goldenSettings(block.value("settings"), s));
        // BuildModuleRecord gives no record when it refuses the settings, which fails the row. The
        // "restart" value "yes" selects a write that restarts the module.
        const auto record = BuildModuleRecord(s, m_records.value(block.value("read")));
        QVERIFY(record);
        const bool restart = block.value("restart") == "yes";
        QCOMPARE(SetupWriteMessage(*record, restart).toHex(' '), bytes.toHex(' '));
    } else if (block.has("ok")) {
        // "ok yes" requires the message code to be SetupAck, and any other value requires a
        // different code.
        QCOMPARE(MessageCode(bytes) == SetupAck, block.value("ok") == "yes");
    } else if (name == "discovery-query") {
        QCOMPARE(ModuleQuery(DiscoveryQuery), bytes);
    } else if (name == "setup-query") {
        QCOMPARE(ModuleQuery(SetupQuery), bytes);
    } else if (name == "option-query") {
        QCOMPARE(ModuleQuery(OptionQuery), bytes);
    } else if (name == "factory-block") {
        QCOMPARE(FactoryBlockMessage().toHex(' '), bytes.toHex(' '));
    } else if (name == "factory-setup-record") {
        QCOMPARE(FactorySetupRecord().toHex(' '), bytes.toHex(' '));
    } else {
        // A block that no branch covers fails and names its direction and name, so a new golden
        // case cannot pass unchecked.
        QFAIL(qPrintable(QStringLiteral("no check for %1 %2").arg(direction, name)));
    }
}

// The option record goes back with the bits the reset changes.
void TestModuleGolden::factoryResetOptionWrite()
{
    // Every conversation must parse cleanly, yet only factory-reset blocks are checked. The
    // module's reply (second message) turned into a write must equal the tool's next message
    // (third). At least one such block must exist.
    int checked = 0;
    for (const GoldenBlock &b :
         readGoldenBlocks(goldenDataPath(QStringLiteral("netmodule/conversations.txt")))) {
        bool ok = false;
        const QList<GoldenMessage> m = goldenConversation(b, &ok);
        QVERIFY2(ok, b.name().constData());
        if (!b.lines.first().rest.startsWith("factory-reset")) continue;
        QVERIFY(m.size() >= 3 && !m[1].fromTool && m[2].fromTool);
        QCOMPARE(OptionWriteMessage(m[1].bytes).toHex(' '), m[2].bytes.toHex(' '));
        ++checked;
    }
    QVERIFY(checked > 0);
}

QTEST_GUILESS_MAIN(TestModuleGolden)
#include "tst_modulegolden.moc"
