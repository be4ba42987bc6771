// The NMEA 2000 device list driven by the session against tvlsim's bus over
// loopback TCP: what a scan finds, how its requests are paced on the wire,
// and how the list hears of devices that are silent, late or changed.

#include "link/comm.h"
#include "n2k/devicelist.h"
#include "n2k/manufacturers.h"
#include "n2k/n2kbus_link.h"
#include "n2k/n2kchange.h"
#include "session/session.h"
#include "session/sessionhost.h"
#include "sim/simhost.h"

#include <QSignalSpy>
#include <QTest>

namespace
{

struct BusHost : TSessionHost {
    TN2KBusLink *bus = nullptr;
    QStringList messages;
    void message(const QString &text, MessageKind) override { messages << text; }
    bool question(const QString &) override { return false; }
    void n2kSentence(const TSentence &s) override { bus->n2kSentence(s); }
    void n2kReset(bool scan) override { bus->n2kReset(scan); }
};

// A product-information request as tvlsim received it, with its time.
struct Request {
    int address;
    qint64 ms;
};

QList<Request> productRequests(TSimHost &sim)
{
    QList<Request> out;
    for (const TSimLine &l : sim.run([](TSimDevice &d) { return d.receivedLines(); })) {
        if (l.text.startsWith("$PKLVNR,126996,"))
            out.append({l.text.mid(15, l.text.indexOf('*') - 15).toInt(), l.receivedMs});
    }
    return out;
}

// Short waits keep each scan brief; the pacing checks below are fractions of
// them, as they would be of the program's own.
constexpr TN2KDeviceList::Timing Quick{100, 10};
// Where the pacing itself is checked, the repeat stands well apart from the
// step, so that a busy machine's late timer is not taken for a repeat.
constexpr TN2KDeviceList::Timing Paced{300, 10};
constexpr int Early(int ms)
{
    return ms * 9 / 10;
} // a timer may fire a little early

QList<int> foundAddresses(const TN2KDeviceList &list)
{
    QList<int> out;
    for (const TN2KDevice *d : list.Found())
        out << d->Address;
    return out;
}

} // namespace

class TestN2KScan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void scanFindsEveryDeviceInAddressOrder();
    void unansweredAddressIsSkipped_data();
    void unansweredAddressIsSkipped();
    void newNameWhileIdleIsANewDevice();
    void changesShowOnTheNextScan();
    void lostConnectionEndsTheScan();

private:
    void start(const std::function<void(TSimDevice &)> &prepare = {});
    bool scanDone(int timeoutMs = 8000);

    std::unique_ptr<TSimHost> m_sim;
    std::unique_ptr<TComm> m_link;
    std::unique_ptr<TMuxConfig> m_config;
    std::unique_ptr<BusHost> m_host;
    std::unique_ptr<TMuxSession> m_session;
    std::unique_ptr<TN2KDeviceList> m_list;
    std::unique_ptr<TN2KBusLink> m_bus;
};

void TestN2KScan::init()
{
    m_link = std::make_unique<TComm>(QList<TSerialPortEntry>{});
    m_config = std::make_unique<TMuxConfig>();
    m_host = std::make_unique<BusHost>();
    m_session = std::make_unique<TMuxSession>(*m_link, *m_config, *m_host);
    m_list = std::make_unique<TN2KDeviceList>();
    m_list->setTiming(Quick);
    m_bus = std::make_unique<TN2KBusLink>(*m_list, *m_session, *m_host);
    m_host->bus = m_bus.get();
}

void TestN2KScan::cleanup()
{
    m_bus.reset();
    m_list.reset();
    m_session.reset();
    m_link->Close();
    m_link.reset();
    m_sim.reset();
}

// Connects; the identification of a device with NMEA 2000 starts the scan.
void TestN2KScan::start(const std::function<void(TSimDevice &)> &prepare)
{
    m_sim = std::make_unique<TSimHost>();
    if (prepare) m_sim->run(prepare);
    const quint16 port = m_sim->listenTcp();
    QVERIFY(port != 0);
    QSignalSpy identified(m_session.get(), &TMuxSession::identified);
    QVERIFY(m_session->connectTo(2, QStringLiteral("127.0.0.1:%1").arg(port)));
    QVERIFY(identified.wait(5000));
    QCOMPARE(int(m_list->State()), int(nsClaims));
}

bool TestN2KScan::scanDone(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_list->State() == nsIdle; }, timeoutMs);
}

void TestN2KScan::scanFindsEveryDeviceInAddressOrder()
{
    m_list->setTiming(Paced);
    start();
    QVERIFY(scanDone());
    const QList<TSimN2KDevice> bus = m_sim->run([](TSimDevice &d) { return d.bus().devices(); });
    QList<int> addresses;
    for (const TSimN2KDevice &d : bus)
        addresses << d.address;
    std::sort(addresses.begin(), addresses.end());
    QCOMPARE(foundAddresses(*m_list), addresses);
    for (const TSimN2KDevice &d : bus) {
        const TN2KDevice *found = m_list->FindByName(d.name);
        QVERIFY(found);
        QCOMPARE(found->Address, d.address);
        QCOMPARE(found->ModelID, QString::fromLatin1(d.modelId).trimmed());
        QCOMPARE(found->SerialCode, QString::fromLatin1(d.serialCode));
        QCOMPARE(found->ProductCode, d.productCode);
        QCOMPARE(found->LoadEquivalency, d.loadEquivalency);
        QCOMPARE(m_list->ManufacturerName(N2KManufacturerCode(found->N2KName)),
                 ManufacturerNames().at(d.manufacturer()));
        QVERIFY(!m_list->ManufacturerName(d.manufacturer()).isEmpty());
    }

    // On the wire: the claim request, then each address once, in order; the
    // claims get the repeat time, each next address follows its predecessor's
    // answer after the step.
    const QList<QByteArray> sent = m_sim->receivedSentences();
    const qsizetype claim = sent.indexOf("$PKLVNR,60928,255*1A");
    QVERIFY(claim >= 0);
    const QList<Request> requests = productRequests(*m_sim);
    QList<int> asked;
    for (const Request &r : requests)
        asked << r.address;
    QCOMPARE(asked, addresses);
    const QList<TSimLine> lines = m_sim->run([](TSimDevice &d) { return d.receivedLines(); });
    const qint64 claimMs = lines.at(claim).receivedMs;
    QVERIFY2(requests.first().ms - claimMs >= Early(Paced.repeatMs),
             QByteArray::number(requests.first().ms - claimMs));
    for (qsizetype i = 1; i < requests.size(); ++i) {
        const qint64 gap = requests[i].ms - requests[i - 1].ms;
        QVERIFY2(gap >= Early(Paced.stepMs) && gap < Early(Paced.repeatMs),
                 QByteArray::number(gap));
    }
    QVERIFY(m_host->messages.isEmpty());
}

void TestN2KScan::unansweredAddressIsSkipped_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("never answers") << 0;
    QTest::newRow("answer stops after part B") << 1;
    QTest::newRow("stops answering during the scan") << 2;
}

void TestN2KScan::unansweredAddressIsSkipped()
{
    QFETCH(int, how);
    constexpr int Skipped = 35;
    start([&](TSimDevice &d) {
        TSimN2KDevice &device = d.bus().devices()[d.bus().indexOfAddress(Skipped)];
        if (how == 0)
            device.answersProductInfo = false;
        else if (how == 1)
            device.productInfoParts = 2;
    });
    if (how == 2) {
        // Answered the claim request; falls silent while earlier ones are asked.
        QVERIFY(QTest::qWaitFor([this] { return m_list->State() == nsAsking; }, 3000));
        QVERIFY(m_list->CurrentAddress() < Skipped);
        m_sim->run([](TSimDevice &d) {
            d.bus().devices()[d.bus().indexOfAddress(Skipped)].answersProductInfo = false;
        });
    }
    QVERIFY(scanDone());
    QCOMPARE(foundAddresses(*m_list), (QList<int>{3, 10, 17, 24, 40}));
    QCOMPARE(m_list->Device(Skipped).N2KName != 0, true); // still claimed

    QList<qint64> times;
    int after = -1;
    for (const Request &r : productRequests(*m_sim)) {
        if (r.address == Skipped)
            times << r.ms;
        else if (!times.isEmpty() && after < 0)
            after = r.address;
    }
    QCOMPARE(times.size(), 4);
    for (qsizetype i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= Early(Quick.repeatMs),
                 QByteArray::number(times[i] - times[i - 1]));
    QCOMPARE(after, 40); // the next address after the fourth request
}

void TestN2KScan::newNameWhileIdleIsANewDevice()
{
    start();
    QVERIFY(scanDone());
    m_sim->run([](TSimDevice &d) { d.addBusDevice(TSimN2KBus::stngConverter()); });
    QVERIFY(QTest::qWaitFor([this] { return m_list->State() == nsNewDevice; }, 3000));
    QCOMPARE(m_list->Device(50).N2KName, TSimN2KBus::stngConverter().name);
    QCOMPARE(m_list->Count(), 6); // not asked until the next scan
    m_list->StartScan();
    QVERIFY(scanDone());
    QCOMPARE(m_list->Count(), 7);
}

void TestN2KScan::changesShowOnTheNextScan()
{
    start();
    QVERIFY(scanDone());
    const TN2KDevice wind = *m_list->FindByName(m_list->Device(17).N2KName);
    TN2KValues values{60, 4, 2};
    for (const QByteArray &line : N2KChangeSentences(wind, values))
        m_bus->write(line);
    m_list->StartScan();
    QVERIFY(scanDone());
    const QList<int> found = foundAddresses(*m_list);
    QVERIFY(!found.contains(17));
    QVERIFY(found.contains(60));
    const TN2KDevice &moved = m_list->Device(60);
    QCOMPARE(N2KDeviceInstance(moved.N2KName), uint8_t(4));
    QCOMPARE(N2KSystemInstance(moved.N2KName), uint8_t(2));
    QCOMPARE(uint32_t(moved.N2KName), uint32_t(wind.N2KName)); // the same device
    QCOMPARE(moved.ModelID, wind.ModelID);
}

void TestN2KScan::lostConnectionEndsTheScan()
{
    start([](TSimDevice &d) {
        d.bus().devices()[d.bus().indexOfAddress(24)].answersProductInfo = false;
    });
    QVERIFY(QTest::qWaitFor([this] { return m_list->CurrentAddress() == 24; }, 5000));
    m_sim.reset(); // the device goes away while address 24 is asked again and again
    QVERIFY(scanDone(5000));
    QVERIFY(!m_session->isOpen());
    QCOMPARE(m_list->CurrentAddress(), int(TN2KDeviceList::NoAddress));
    QVERIFY(!m_list->timer().isActive());
}

QTEST_MAIN(TestN2KScan)
#include "tst_n2kscan.moc"
