// The NMEA 2000 device list against the hand-written scripts of
// tests/data/n2k/devicelist.txt: claims, product information, the timer's
// ticks stepped by hand, and what each step must leave behind.

#include "n2k/devicelist.h"
#include "nmea/sentence.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace
{

// One slot's values by their golden names.
QString slotValue(const TN2KDeviceList &list, const TN2KDevice &d, const QByteArray &name)
{
    // Each golden name maps to a lambda that formats one value of the device; the lambdas capture
    // `d` and `list` by reference, and only the one that is looked up runs. A zero NAME shows as
    // "0", not "0x0". Manufacturer, manufacturer code and both instances are all cut out of the
    // 64-bit NAME rather than stored as slots.
    const QMap<QByteArray, std::function<QString()>> values = {
        {"Name", [&] { return d.N2KName ? "0x" + QString::number(d.N2KName, 16).toUpper() : "0"; }},
        {"Address", [&] { return QString::number(d.Address); }},
        {"N2KVersion", [&] { return d.N2KVersion; }},
        {"ProductCode", [&] { return QString::number(d.ProductCode); }},
        {"ModelID", [&] { return d.ModelID; }},
        {"SoftwareVersion", [&] { return d.SoftwareVersion; }},
        {"ModelVersion", [&] { return d.ModelVersion; }},
        {"SerialCode", [&] { return d.SerialCode; }},
        {"CertificationLevel", [&] { return QString::number(d.CertificationLevel); }},
        {"LoadEquivalency", [&] { return QString::number(d.LoadEquivalency); }},
        {"Manufacturer", [&] { return list.ManufacturerName(N2KManufacturerCode(d.N2KName)); }},
        {"ManufacturerCode", [&] { return QString::number(N2KManufacturerCode(d.N2KName)); }},
        {"DeviceInstance", [&] { return QString::number(N2KDeviceInstance(d.N2KName)); }},
        {"SystemInstance", [&] { return QString::number(N2KSystemInstance(d.N2KName)); }},
    };
    // An unknown golden name yields "<no such value>", which matches no expected value, so the
    // check fails and its message names the slot instead of the test crashing.
    const auto it = values.find(name);
    return it == values.end() ? QStringLiteral("<no such value>") : (*it)();
}

// Example: "ProductCode=0x10" is expected as "16", the decimal that slotValue prints. A Name is
// kept as written, so a script must write it as slotValue does: lower-case "0x" followed by
// upper-case hex digits.
QString expectedValue(const QByteArray &name, const QByteArray &value)
{
    // Numbers are compared as the slot shows them: decimal, NAMEs in hex.
    qulonglong n = 0;
    // Only a lower-case "0x" prefix is converted. Text that parseGoldenNumber refuses is compared
    // unchanged.
    if (name != "Name" && !value.isEmpty() && value.startsWith("0x") && parseGoldenNumber(value, n))
        return QString::number(n);
    return QString::fromLatin1(value);
}

// Found() addresses in the list's own order, joined by single blanks (for example "3 40"), or
// "none" when nothing is found, in the form a script's "found" line uses.
QString foundText(const TN2KDeviceList &list)
{
    QStringList addresses;
    for (const TN2KDevice *d : list.Found())
        addresses << QString::number(d->Address);
    return addresses.isEmpty() ? QStringLiteral("none") : addresses.join(QLatin1Char(' '));
}

} // namespace

class TestDeviceList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void script_data();
    void script();
    void modelIdRule_data();
    void modelIdRule();
    void nameParts();
    void findByName();
    void programWaits();
    void realTimerPacesTheRequests();
};

// Each block of devicelist.txt becomes one data row named after the block. An empty or unreadable
// file fails here instead of passing with no rows.
void TestDeviceList::script_data()
{
    QTest::addColumn<GoldenBlock>("block");
    const QList<GoldenBlock> blocks =
        readGoldenBlocks(goldenDataPath(QStringLiteral("n2k/devicelist.txt")));
    QVERIFY(!blocks.isEmpty());
    for (const GoldenBlock &b : blocks)
        QTest::newRow(b.name().constData()) << b;
}

void TestDeviceList::script()
{
    QFETCH(GoldenBlock, block);
    TN2KDeviceList list;
    QList<QByteArray> sent;
    bool open = true;
    // Each request the list sends is queued in `sent`. The link reports `open`, which a script's
    // "close" line turns false for the steps after it.
    list.setLink([&](const QByteArray &text) { sent << text; }, [&] { return open; });
    // The change spy is cleared after each "changes" check, so that count covers only the steps
    // since the last check. The notice spy is never cleared, so "notices" counts from the start of
    // the block.
    QSignalSpy changes(&list, &TN2KDeviceList::OnChange);
    QSignalSpy notices(&list, &TN2KDeviceList::converterNotice);

    for (const GoldenLine &l : block.lines) {
        // "file:line" of the script, used as the prefix of failure messages.
        const QByteArray where = block.file.toLatin1() + ':' + QByteArray::number(l.number);
        const QByteArray &k = l.keyword;
        // The block's header line carries nothing to run.
        if (k == "case") {
        } else if (k == "scan") {
            list.StartScan();
        } else if (k == "clear") {
            list.Clear();
        } else if (k == "read") {
            // The script line is framed by wireLine and read as if it came from the source
            // "TVL3SIM".
            list.HandleSentence(TSentence(wireLine(l.rest), "TVL3SIM"));
        } else if (k == "tick") {
            // The test calls the timer's step itself, so a script decides when each tick happens
            // without waiting for real time.
            list.TimerTick();
        } else if (k == "close") {
            open = false;
        } else if (k == "sent") {
            QVERIFY2(!sent.isEmpty(), where.constData());
            // Requests are matched in order: each "sent" line consumes the oldest request not yet
            // named.
            QCOMPARE(sent.takeFirst(), l.rest);
        } else if (k == "nothing") {
            QVERIFY2(sent.isEmpty(), where + ": " + sent.join(' '));
        } else if (k == "state") {
            QCOMPARE(int(list.State()), l.rest.toInt());
        } else if (k == "timer") {
            // "timer off" requires a stopped timer. Any other text is the interval in milliseconds
            // that the running timer must have.
            if (l.rest == "off") {
                QVERIFY2(!list.timer().isActive(), where.constData());
            } else {
                QVERIFY2(list.timer().isActive(), where.constData());
                QCOMPARE(list.timer().interval(), l.rest.toInt());
            }
        } else if (k == "current") {
            QCOMPARE(list.CurrentAddress(), l.rest.toInt());
        } else if (k == "found") {
            QCOMPARE(foundText(list), QString::fromLatin1(l.rest));
        } else if (k == "changes") {
            QCOMPARE(changes.size(), l.rest.toInt());
            changes.clear();
        } else if (k == "notices") {
            QCOMPARE(notices.size(), l.rest.toInt());
        } else if (k == "device") {
            // A "device" line holds the address, a blank, and then the assignments to check on
            // that slot.
            const qsizetype blank = l.rest.indexOf(' ');
            const TN2KDevice &d = list.Device(l.rest.left(blank).toInt());
            for (const auto &[name, value] : parseAssignments(l.rest.mid(blank + 1))) {
                const QString got = slotValue(list, d, name);
                QVERIFY2(got == expectedValue(name, value),
                         where + ": " + name + " is " + got.toUtf8() + ", not " + value);
            }
        } else {
            // An unknown keyword fails, so a misspelt script line cannot pass without being
            // checked.
            QFAIL(where + ": unknown line " + k);
        }
    }
    // By the end, every request the list made must have been named by a "sent" line.
    QVERIFY2(sent.isEmpty(), "requests not named: " + sent.join(' '));
}

void TestDeviceList::modelIdRule_data()
{
    QTest::addColumn<int>("manufacturer");
    QTest::addColumn<QString>("modelId");
    QTest::addColumn<bool>("usesVersion");
    // The rows pin the rule: only maker 1851 uses the model version, for an ID of an upper-case
    // letter followed by digits, at least four characters long, and trailing blanks are allowed.
    QTest::newRow("letter and digits") << 1851 << "E70001" << true;
    QTest::newRow("four characters") << 1851 << "A123" << true;
    QTest::newRow("three characters") << 1851 << "A12" << false;
    QTest::newRow("blanks after the digits") << 1851 << "E7000  " << true;
    QTest::newRow("digit after a blank") << 1851 << "E700 1" << false;
    QTest::newRow("lower-case letter") << 1851 << "e70001" << false;
    QTest::newRow("letter among the digits") << 1851 << "E7000A" << false;
    QTest::newRow("no digits") << 1851 << "E   " << false;
    QTest::newRow("another maker") << 229 << "E70001" << false;
}

void TestDeviceList::modelIdRule()
{
    QFETCH(int, manufacturer);
    QFETCH(QString, modelId);
    QFETCH(bool, usesVersion);
    QCOMPARE(N2KUsesModelVersion(uint16_t(manufacturer), modelId), usesVersion);
}

void TestDeviceList::nameParts()
{
    // Identity 0x0ABCD, manufacturer 1855, device instance 1, function 140,
    // class 60, system instance 2, industry group 4, arbitrary address capable.
    const uint64_t name = 0xC2788C01E7E0ABCDull;
    QCOMPARE(N2KManufacturerCode(name), uint16_t(1855));
    QCOMPARE(N2KDeviceInstance(name), uint8_t(1));
    QCOMPARE(N2KSystemInstance(name), uint8_t(2));
    // The system instance is only the four bits under the industry group and the address-capable
    // bit. With the whole top byte set, the result is 15, not 255.
    QCOMPARE(N2KSystemInstance(0xFF00000000000000ull), uint8_t(15));
}

void TestDeviceList::findByName()
{
    TN2KDeviceList list;
    list.setLink([](const QByteArray &) {}, [] { return true; });
    list.StartScan();
    // Two claims with different NAMEs and addresses, as the last field of each sentence shows.
    for (const char *line :
         {"$PKLVNC,R,C07891001CA01234,3*32\r\n", "$PKLVNC,R,C2788C01E7E0ABCD,40*71\r\n"})
        list.HandleSentence(TSentence(line, "TVL3SIM"));
    list.TimerTick();
    list.HandleSentence(TSentence("\\s:TVL3SIM#03*79\\$PKLVNP,B,GPS 24xd,1\r\n", "TVL3SIM"));
    list.HandleSentence(TSentence("\\s:TVL3SIM#03*79\\$PKLVNP,C,1,2\r\n", "TVL3SIM"));
    // Only one of the two claimed devices ends up complete and counted.
    QCOMPARE(list.Count(), 1);
    // FindByName returns a pointer to the list's own slot, the same object that Device(3) gives.
    QCOMPARE(list.FindByName(0xC07891001CA01234ull), &list.Device(3));
    QCOMPARE(list.ModelIdOf(0xC07891001CA01234ull), QStringLiteral("GPS 24xd"));
    // Claimed but not complete: not found.
    QCOMPARE(list.FindByName(0xC2788C01E7E0ABCDull), nullptr);
    // A name with no complete device gives an empty model ID.
    QCOMPARE(list.ModelIdOf(0xC2788C01E7E0ABCDull), QString());
}

void TestDeviceList::programWaits()
{
    // A list that was never set up already carries the default waits, and defaultTiming() gives
    // the same values.
    const TN2KDeviceList list;
    QCOMPARE(list.timing().repeatMs, 500);
    QCOMPARE(list.timing().stepMs, 50);
    QCOMPARE(TN2KDeviceList::defaultTiming().repeatMs, 500);
    QCOMPARE(TN2KDeviceList::defaultTiming().stepMs, 50);
}

void TestDeviceList::realTimerPacesTheRequests()
{
    // The timer drives the same steps on its own: a silent address is asked
    // four times and then given up.
    TN2KDeviceList list;
    // Short waits replace the 500/50 ms defaults so that the real timer finishes within the test's
    // timeout.
    list.setTiming({50, 5});
    QList<QByteArray> sent;
    list.setLink([&](const QByteArray &text) { sent << text; }, [] { return true; });
    list.StartScan();
    list.HandleSentence(TSentence("$PKLVNC,R,C032820011200505,5*3D\r\n", "TVL3SIM"));
    // QTRY polls the state while the event loop runs, for at most 5000 ms, until the list is idle
    // again.
    QTRY_COMPARE_WITH_TIMEOUT(int(list.State()), int(nsIdle), 5000);
    // One request for PGN 60928 (address claim) to the global address 255, then four requests for
    // PGN 126996 (product information) to the silent address 5 before it is given up.
    QCOMPARE(sent, (QList<QByteArray>{"$PKLVNR,60928,255", "$PKLVNR,126996,5", "$PKLVNR,126996,5",
                                      "$PKLVNR,126996,5", "$PKLVNR,126996,5"}));
    QVERIFY(!list.timer().isActive());
}

QTEST_GUILESS_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
