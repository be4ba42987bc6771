// The session against a simulated multiplexer over loopback TCP: what goes on
// the wire, what the model ends up holding, and how silence and lost
// connections end.

#include "common/errors.h"
#include "config/commands.h"
#include "link/comm.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "session/session.h"
#include "session/sessionhost.h"
#include "sim/simhost.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

// Stands in for the program's user interface and records what the session tells it: each message,
// each question asked, whether controls were last switched on, and the text of every sentence
// passed on.
struct RecordingHost : TSessionHost {
    QStringList messages;
    QStringList questions;
    // What every question returns; it stays false unless a test sets it, so each question is
    // answered no.
    bool answer = false;
    bool controlsEnabled = false;
    void message(const QString &text, MessageKind) override { messages << text; }
    bool question(const QString &text) override
    {
        questions << text;
        return answer;
    }
    void setControlsEnabled(bool on) override { controlsEnabled = on; }
    void sentenceReceived(const TSentence &sentence) override { received << sentence.Text; }
    // Prefix match over every recorded sentence, so a test can look for a sentence by its leading
    // text without knowing the rest of the line.
    bool got(const QByteArray &head) const
    {
        return std::any_of(received.begin(), received.end(),
                           [&](const QByteArray &text) { return text.startsWith(head); });
    }
    QByteArrayList received;
};

// The settings every whole-configuration write carries, as text.
QByteArrayList settingsTexts(const TMuxConfig &c)
{
    // Each whole-configuration write step carries one setting as text, so this list serves as a
    // comparable fingerprint: two configurations with equal lists hold the same settings.
    QByteArrayList texts;
    for (const TCommandStep &s : SubmitAllSteps(c))
        texts << s.text;
    return texts;
}

// Cuts each sentence at its '*', so tests compare sentence heads without their checksums;
// "$PKLVVER*hh" becomes "$PKLVVER".
QByteArrayList heads(const QList<QByteArray> &sentences)
{
    QByteArrayList out;
    for (const QByteArray &s : sentences)
        out << s.left(s.indexOf('*'));
    return out;
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void programWaits();
    void connectIdentifiesAndReadsTheConfiguration();
    void submitAllWritesTheDevice();
    void silentDeviceTimesOut();
    void lateAcknowledgement();
    void droppedConnectionSurfacesAtTheNextWrite();
    void oldFirmwareAsksAndReadsNothing();
    void unsupportedCapabilityWord();
    void nextSessionGetsTheLinesHeldBack();

private:
    // Builds the simulator with the given settings and faults and opens its TCP listener; it must
    // run before connectAndRead or connectTo, since it sets m_port.
    void start(const TSimSettings &settings = {}, const TSimFaults &faults = {});
    // True only when the connect call succeeds and the configurationRead signal arrives within
    // five seconds.
    bool connectAndRead();

    std::unique_ptr<TSimHost> m_sim;
    std::unique_ptr<TComm> m_link;
    std::unique_ptr<TMuxConfig> m_config;
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<TMuxSession> m_session;
    quint16 m_port = 0;
};

void TestSession::init()
{
    m_link = std::make_unique<TComm>(QList<TSerialPortEntry>{});
    m_config = std::make_unique<TMuxConfig>();
    m_host = std::make_unique<RecordingHost>();
    m_session = std::make_unique<TMuxSession>(*m_link, *m_config, *m_host);
    // A 300 ms time-out keeps the silent-device tests short; their waits of two or three seconds
    // are several time-outs long.
    m_session->setTimeOutInterval(300);
}

// The other tests shorten the time-out; a session starts with the program's.
void TestSession::programWaits()
{
    // A fresh session rather than m_session, because init has already shortened m_session's
    // time-out.
    const TMuxSession session(*m_link, *m_config, *m_host);
    QCOMPARE(session.timeOutInterval(), 4000);
    QCOMPARE(session.keepAliveInterval(), 4000);
    QCOMPARE(TMuxSession::ReplyTimeoutMs, 1000);
}

void TestSession::cleanup()
{
    // The session is built on the link, so it is destroyed before the link is closed and
    // destroyed; the simulator goes last, after the client side has let go of the connection.
    m_session.reset();
    m_link->Close();
    m_link.reset();
    m_sim.reset();
}

void TestSession::start(const TSimSettings &settings, const TSimFaults &faults)
{
    m_sim = std::make_unique<TSimHost>(settings);
    m_sim->setFaults(faults);
    m_port = m_sim->listenTcp();
    QVERIFY(m_port != 0);
}

bool TestSession::connectAndRead()
{
    // The spy is made before connectTo, so a configurationRead emitted during the connect is not
    // missed.
    QSignalSpy read(m_session.get(), &TMuxSession::configurationRead);
    if (!m_session->connectTo(2, QStringLiteral("127.0.0.1:%1").arg(m_port)))
        return false;
    return read.wait(5000);
}

void TestSession::connectIdentifiesAndReadsTheConfiguration()
{
    start();
    // Non-default values are put into the device before the connect, so the read has something to
    // bring back and a failed read cannot pass as defaults.
    m_sim->run([](TSimDevice &d) {
        d.config().BaudIn2 = 3;
        d.config().TalkID1 = "GP";
        d.config().Options = 0x00008021;
        d.config().AddRoute(QStringLiteral("GPRMC"), 3, 0, 0x21, 0, 255);
        d.config().AddModbus(1, 100, 0, QStringLiteral("ENGINE"), 'C', 'C', 1, 0, 'I', 'H');
        d.config().AddMob(QStringLiteral("211234560"), 'V');
    });
    QVERIFY(connectAndRead());
    QCOMPARE(m_session->DispatchState(), dsIdle);
    QCOMPARE(m_session->HostInterface(), 1);
    QVERIFY(m_host->controlsEnabled);
    QVERIFY(!m_session->DeviceName().isEmpty());
    QCOMPARE(m_session->VersionText(), QStringLiteral("3.10.1"));

    // Exactly three sentences, in this order: configuration A, the version request, then the
    // configuration query; any extra or reordered request fails here.
    QCOMPARE(heads(m_sim->receivedSentences()),
             (QByteArrayList{"$PKLVCF,A", "$PKLVVER", "$PKLVCFQ"}));
    // The session's model and the device hold the same settings when their fingerprints agree.
    QCOMPARE(settingsTexts(*m_config), m_sim->run([](TSimDevice &d) { return settingsTexts(d.config()); }));
    QCOMPARE(m_config->SAHost, m_sim->run([](TSimDevice &d) { return d.config().SAHost; }));
    QCOMPARE(m_config->Mobs.size(), 1);
    QCOMPARE(m_sim->checksumErrors(), 0);
    QVERIFY(m_host->messages.isEmpty());
}

void TestSession::submitAllWritesTheDevice()
{
    start();
    QVERIFY(connectAndRead());
    TMuxConfig &c = *m_config;
    c.BaudIn1 = 1, c.BaudOut2 = 5, c.PrioTimeout = 3, c.TalkID4 = "II", c.UniqueID = "BOAT";
    c.RouteOut1 = 0x9F, c.ModeOut2 = 2, c.ModeIn4 = 8, c.PrioIn3 = 2, c.Options = 0x80;
    c.Conversions = 0x801, c.N2KOptions = 0xC0000001, c.DevFuncIn2 = 33, c.DIConv = 9;
    // Twelve routes, named IIMWA to IIMWL, so the write covers more than a single route entry.
    for (int i = 0; i < 12; ++i)
        c.AddRoute(QStringLiteral("IIMW") + QChar(u'A' + i), 1, uint8_t(i), 2, 0, 255);
    c.AddModbus(7, 30001, 0, QStringLiteral("T1 A"), 0, 'P', 2, 1, 'F', 'I');
    c.AddMob(QStringLiteral("211234561"), 'V');

    int steps = 0;
    // The callback reports steps done; once runSteps returns, the count must equal the number of
    // steps, so the whole write has finished by then.
    m_session->runSteps(SubmitAllSteps(c), [&](int done, int) { steps = done; });
    QCOMPARE(steps, int(SubmitAllSteps(c).size()));
    // Retried, because the simulator may apply the last steps slightly after the session has moved
    // on.
    QTRY_COMPARE(m_sim->run([](TSimDevice &d) { return settingsTexts(d.config()); }), settingsTexts(c));
    QCOMPARE(c.ModbusTable.first().Status, uint8_t(240));
    QCOMPARE(m_sim->checksumErrors(), 0);
}

void TestSession::silentDeviceTimesOut()
{
    TSimFaults silent;
    silent.noAnswers = true;
    start({}, silent);
    QSignalSpy timedOut(m_session.get(), &TMuxSession::timedOut);
    QVERIFY(m_session->connectTo(2, QStringLiteral("127.0.0.1:%1").arg(m_port)));
    // Three seconds is ten time-outs of 300 ms, room for the identification to fail and report.
    QVERIFY(timedOut.wait(3000));
    QCOMPARE(m_host->messages, QStringList{QStringLiteral("Multiplexer does not respond")});
    QCOMPARE(m_session->DispatchState(), dsIdle);
    QVERIFY(!m_host->controlsEnabled);

    // Even while idle, a direct request with a 200 ms wait throws ETimeOut with the same text the
    // host was shown.
    try {
        m_session->SendAndWait(CmdSpeeds(*m_config), rkSP, 200);
        QFAIL("no time-out");
    } catch (const ETimeOut &e) {
        QCOMPARE(e.message(), QStringLiteral("Multiplexer does not respond"));
    }
    // After a time-out nothing is awaited, so a later reply cannot be taken as the answer to this
    // request.
    QCOMPARE(m_session->AwaitedKind(), rkNone);
}

void TestSession::lateAcknowledgement()
{
    start();
    QVERIFY(connectAndRead());
    TSimFaults late;
    // The 400 ms delay is twice the 200 ms wait below, so the reply comes only after SendAndWait
    // has given up.
    late.ackDelayMs = 400;
    m_sim->setFaults(late);
    m_config->BaudIn1 = 4;
    QVERIFY_THROWS_EXCEPTION(ETimeOut, m_session->SendAndWait(CmdSpeeds(*m_config), rkSP, 200));
    // The late reply is still dispatched like any other: here it is a plain
    // reply outside a read, so nothing changes and nothing is reported.
    QTest::qWait(400);
    QVERIFY(m_host->messages.isEmpty());
    // With faults cleared, a request with the default wait must succeed, so the late reply left no
    // stale state behind.
    m_sim->setFaults({});
    m_session->SendAndWait(CmdSpeeds(*m_config), rkSP);
}

void TestSession::droppedConnectionSurfacesAtTheNextWrite()
{
    start();
    QVERIFY(connectAndRead());
    TSimFaults drop;
    drop.dropAfterSentences = 1;
    m_sim->setFaults(drop);
    m_session->SendSentence(CmdKeepAlive()); // the device hangs up on this one
    // The lost connection shows only when something is written, so each poll sends another
    // keep-alive until the session reports itself closed.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            m_session->SendSentence(CmdKeepAlive());
            return !m_session->isOpen();
        }(),
        3000);
    QCOMPARE(m_host->messages.last(), QStringLiteral("TCP Connection lost"));
    QCOMPARE(m_session->HostInterface(), int(hiUnknown));
}

void TestSession::oldFirmwareAsksAndReadsNothing()
{
    TSimFaults old;
    old.oldFirmware = true;
    start({}, old);
    QSignalSpy identified(m_session.get(), &TMuxSession::identified);
    QVERIFY(m_session->connectTo(2, QStringLiteral("127.0.0.1:%1").arg(m_port)));
    QVERIFY(identified.wait(3000));
    // Retried, because the question comes after identification rather than with it.
    QTRY_COMPARE(m_host->questions.size(), 1);
    QCOMPARE(m_host->questions.first(),
             QStringLiteral("TVLConfig3 has detected incompatible firmware in\ryour Trevalo.\r\r"
                            "Would you like to perform an automatic update?"));
    QCOMPARE(m_session->DispatchState(), dsIdle);
    // A short pause gives a wrongly sent configuration query time to reach the simulator before
    // the check.
    QTest::qWait(100);
    QVERIFY(!heads(m_sim->receivedSentences()).contains("$PKLVCFQ"));
}

void TestSession::unsupportedCapabilityWord()
{
    TSimFaults bad;
    bad.badCapability = true;
    start({}, bad);
    // The capability word does not stop the read, so connectAndRead still succeeds.
    QVERIFY(connectAndRead()); // the read still runs ...
    QCOMPARE(m_host->messages,
             QStringList{QStringLiteral("This version of TVLConfig does not support\rthe connected multiplexer.")});
    QCOMPARE(m_session->HostInterface(), int(hiUnknown)); // ... but the controls stay off
    QVERIFY(!m_host->controlsEnabled);
}

// Lines that come while a session's refresh is due wait for that refresh
// without waking it; a session that goes away meanwhile must not leave the
// next one on the same link unwoken.
void TestSession::nextSessionGetsTheLinesHeldBack()
{
    start();
    QVERIFY(connectAndRead());
    m_sim->sendSentence("$GPTXT,01");
    // Confirms the first session gets lines before it is destroyed, so a missing second line is
    // due to the hand-over.
    QVERIFY(QTest::qWaitFor([&] { return m_host->got("$GPTXT,01"); }, 5000));
    m_session.reset();
    RecordingHost host;
    // The next session shares the link and configuration but reports to a new host, so only lines
    // it receives itself can satisfy the check below.
    TMuxSession next(*m_link, *m_config, host);
    m_sim->sendSentence("$GPTXT,02");
    QVERIFY(QTest::qWaitFor([&] { return host.got("$GPTXT,02"); }, 2000));
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
