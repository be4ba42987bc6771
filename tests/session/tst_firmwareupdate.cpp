// The update controller against a simulated multiplexer over loopback TCP:
// every way it can end, each with exactly its messages, and afterwards the
// link in line mode, DispatchState 0 and nothing held busy.

#include "firmware/fwbuild.h"
#include "firmware/image.h"
#include "link/comm.h"
#include "nmea/sentence.h"
#include "session/firmwareupdate.h"
#include "session/session.h"
#include "session/sessionhost.h"
#include "sim/simhost.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Session host and update view in one: messages from both land in one list,
// in the order the user would see them.
struct Rig : TSessionHost, TUpdateView {
    QStringList shown;
    QStringList questions;
    bool answer = false;
    bool busy = false;
    bool progressShown = false;
    QList<int> positions;
    // Runs inside the success message (a user slow to close the box).
    std::function<void()> onSuccessMessage;
    std::function<void()> onProgress;
    TFirmwareUpdate *update = nullptr;

    void message(const QString &text, MessageKind) override
    {
        shown << text;
        if (text == QLatin1String("The firmware update was successful") && onSuccessMessage)
            onSuccessMessage();
    }
    bool question(const QString &text) override
    {
        questions << text;
        return answer;
    }
    // Runs when the bootloader has announced itself, before the update hears of it.
    std::function<void()> onAnnounced;

    void bootloaderAnnounced(uint8_t type, bool waiting) override
    {
        if (onAnnounced)
            onAnnounced();
        update->bootloaderAnnounced(type, waiting);
    }
    void bootloaderTimedOut() override { update->bootloaderTimedOut(); }

    void message(const QString &text) override { shown << text; }
    QString chooseFirmwareFile() override { return {}; }
    void setBusy(bool on) override { busy = on; }
    void showProgress(const QString &, const QString &) override { progressShown = true; }
    void progress(const QString &, int, int position) override
    {
        positions << position;
        if (onProgress)
            onProgress();
    }
    void hideProgress() override { progressShown = false; }
};

const QByteArray Reset = FrameSentence("$PKLVRESET").chopped(2);

// Waits in small steps: most cases end within a few tens of milliseconds.
// Stands in for the 4000 ms time-outs.
constexpr int QuickTimeOutMs = 400;
// Once the bootloader is there, nothing is left to come late: a failed update
// ends when the wait for the new firmware runs out, and that may be short.
constexpr int AfterBootloaderTimeOutMs = 100;

#define WAIT_UNTIL(condition) QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, 5000), #condition)

} // namespace

Q_DECLARE_METATYPE(TSimFaults)

class TestFirmwareUpdate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void endsWithExactlyItsMessages_data();
    void endsWithExactlyItsMessages();
    void refusedImagesSendNothing_data();
    void refusedImagesSendNothing();
    void writesTheImageAndReidentifies();
    void successOutlastsASlowMessageBox();
    void nothingElseGoesOutWhilePagesAreWritten();
    void lostLinkWhileWaitingForTheBootloader();

private:
    void start(const TSimSettings &settings = {}, const TSimFaults &faults = {});
    QString imageFile(const FirmwareImageParams &params);
    void checkIdle();

    QTemporaryDir m_dir;
    std::unique_ptr<TSimHost> m_sim;
    std::unique_ptr<TComm> m_link;
    std::unique_ptr<TMuxConfig> m_config;
    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<TMuxSession> m_session;
    std::unique_ptr<TFirmwareUpdate> m_update;
};

void TestFirmwareUpdate::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestFirmwareUpdate::init()
{
    m_link = std::make_unique<TComm>(QList<TSerialPortEntry>{});
    m_config = std::make_unique<TMuxConfig>();
    m_rig = std::make_unique<Rig>();
    m_session = std::make_unique<TMuxSession>(*m_link, *m_config, *m_rig);
    m_update = std::make_unique<TFirmwareUpdate>(*m_session, *m_rig);
    m_rig->update = m_update.get();
}

void TestFirmwareUpdate::cleanup()
{
    m_update.reset();
    m_session.reset();
    m_rig.reset();
    m_config.reset();
    m_link.reset();
    m_sim.reset();
}

// Connected, identified and read, like a window the user starts from.
void TestFirmwareUpdate::start(const TSimSettings &settings, const TSimFaults &faults)
{
    TSimSettings quick = settings;
    quick.restartDelayMs = 20;
    m_sim = std::make_unique<TSimHost>(quick);
    m_sim->setFaults(faults);
    const quint16 port = m_sim->listenTcp();
    QVERIFY(port);
    QVERIFY(m_session->connectTo(ccTcp, QStringLiteral("127.0.0.1:%1").arg(port)));
    WAIT_UNTIL(!m_session->VersionText().isEmpty() && m_session->DispatchState() == dsIdle);
    m_rig->shown.clear();
}

QString TestFirmwareUpdate::imageFile(const FirmwareImageParams &params)
{
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("image%1.tvl").arg(++n));
    writeFile(path, BuildFirmwareImage(params));
    return path;
}

void TestFirmwareUpdate::checkIdle()
{
    QCOMPARE(m_session->DispatchState(), dsIdle);
    QVERIFY(!m_link->frameMode());
    QVERIFY(!m_update->isRunning());
    QVERIFY(!m_rig->busy);
    QVERIFY(!m_rig->progressShown);
    QVERIFY(m_session->isOpen());
}

namespace {

FirmwareImageParams smallImage(uint32_t muxType = 0)
{
    FirmwareImageParams params;
    params.payloadSize = 5 * FirmwarePageSize + 100; // six pages, the last one partly filled
    params.muxType = muxType;
    return params;
}

TSimFaults errorResponse(int command, const QByteArray &response, int page = -1)
{
    TSimFaults f;
    f.bootErrorCommand = command;
    f.bootErrorResponse = response;
    f.bootErrorPage = page;
    return f;
}

QByteArray byte(int b)
{
    return QByteArray(1, char(b));
}

} // namespace

void TestFirmwareUpdate::endsWithExactlyItsMessages_data()
{
    QTest::addColumn<TSimFaults>("faults");
    QTest::addColumn<uint32_t>("muxType");
    QTest::addColumn<QStringList>("messages");

    const QString failed = QStringLiteral("The firmware update failed");
    // An empty frame from the bootloader is dropped, so the command is never answered.
    const QByteArray silence;
    auto row = [&](const char *name, const TSimFaults &f, const QString &first, uint32_t muxType = 0) {
        QTest::newRow(name) << f << muxType << QStringList{first, failed};
    };

    TSimFaults noBootloader;
    noBootloader.noBootloader = true;
    QTest::newRow("no bootloader after the reset")
        << noBootloader << 0u << QStringList{"Bootloader: Initialisation failed"};

    row("erase time-out", errorResponse(bcErase, silence), "Bootloader: Erase command timeout");
    row("encryption time-out", errorResponse(bcEncryption, silence), "Bootloader: Encryption command timeout");
    TSimFaults pageSilent;
    pageSilent.timeoutAtPage = 3;
    row("page time-out", pageSilent, "Bootloader: Programming timeout");
    row("CRC time-out", errorResponse(bcCalculateCrc, silence), "Bootloader: CRC command timeout");

    row("page: frame size error", errorResponse(bcProgramPage, byte(0xE0), 2),
        "Programm application page command:\rFrame size error");
    row("page: unknown command", errorResponse(bcProgramPage, byte(0xE1)),
        "Programm application page command:\rUnknown command");
    row("page: unknown decryption method", errorResponse(bcProgramPage, byte(0xE2), 5),
        "Programm application page command:\rUnknown decryption method");
    row("page: unknown response", errorResponse(bcProgramPage, byte(0x42)),
        "Programm application page command:\rUnknown response");
    row("page: response of the wrong size", errorResponse(bcProgramPage, QByteArray("\xC0\xC0", 2)),
        "Programm application page command:\rResponse has wrong size");
    row("erase: frame size error", errorResponse(bcErase, byte(0xE0)), "Erase application command:\rFrame size error");
    row("encryption: unknown decryption method", errorResponse(bcEncryption, byte(0xE2)),
        "Encryption command:\rUnknown decryption method");
    row("CRC: unknown command", errorResponse(bcCalculateCrc, byte(0xE1)), "Calculate CRC command:\rUnknown command");

    TSimFaults crc;
    crc.crcMismatch = true;
    TFirmwareImage image;
    image.LoadFileData(BuildFirmwareImage(smallImage()));
    row("CRC mismatch", crc,
        QString::asprintf("Bootloader: CRC error\rFile CRC: %08X\rMult.CRC: %08X", image.header().fileCrc,
                          ~image.programmedCrc()));

    TSimFaults silent;
    silent.silentNewFirmware = true;
    QTest::newRow("new firmware never announces itself") << silent << 0u << QStringList{failed};

    row("image for another multiplexer type", TSimFaults(), "Firmware file does not match with the multiplexer type",
        0x05);
}

void TestFirmwareUpdate::endsWithExactlyItsMessages()
{
    QFETCH(TSimFaults, faults);
    QFETCH(uint32_t, muxType);
    QFETCH(QStringList, messages);
    start({}, faults);
    // Nothing answers in these cases; short waits keep the table quick, with
    // room left for the bootloader to announce itself on a loaded machine.
    m_session->setTimeOutInterval(QuickTimeOutMs);
    m_rig->onAnnounced = [this] { m_session->setTimeOutInterval(AfterBootloaderTimeOutMs); };
    m_update->setResponseTimeout(faults.bootErrorResponse.isEmpty() || faults.timeoutAtPage >= 0 ? 200 : 2000);
    QSignalSpy finished(m_update.get(), &TFirmwareUpdate::finished);

    QVERIFY(m_update->start(TFirmwareUpdate::ChosenFile, imageFile(smallImage(muxType))));
    QVERIFY(m_rig->busy && m_rig->progressShown);
    QCOMPARE(m_session->DispatchState(), dsBootloader);
    WAIT_UNTIL(finished.size() == 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(m_rig->shown, messages);
    QVERIFY(m_rig->questions.isEmpty());
    checkIdle();
    QCOMPARE(m_sim->receivedSentences().count(Reset), 1);
}

void TestFirmwareUpdate::refusedImagesSendNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    FirmwareImageParams corrupt = smallImage();
    corrupt.corruptChecksum = true;
    FirmwareImageParams version2 = smallImage();
    version2.formatVersion = 2;
    QByteArray foreign = BuildFirmwareImage(smallImage());
    foreign[0] = 'X';
    QTest::newRow("corrupt") << BuildFirmwareImage(corrupt) << "Firmware file is corrupt";
    QTest::newRow("foreign") << foreign << "Not a valid firmware file";
    QTest::newRow("unsupported format") << BuildFirmwareImage(version2) << "Unsupported firmware file version";
    QTest::newRow("empty payload") << BuildFirmwareImage(smallImage()).left(FirmwareHeaderSize)
                                   << "Firmware file is corrupt";
}

void TestFirmwareUpdate::refusedImagesSendNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    start();
    const QString path = m_dir.filePath(QStringLiteral("refused.tvl"));
    QVERIFY(writeFile(path, file));
    const qsizetype before = m_sim->receivedSentences().size();
    QVERIFY(!m_update->start(TFirmwareUpdate::ChosenFile, path));
    QCOMPARE(m_rig->shown, QStringList{message});
    checkIdle();
    QTest::qWait(50);
    QCOMPARE(m_sim->receivedSentences().size(), before);
}

void TestFirmwareUpdate::writesTheImageAndReidentifies()
{
    TSimSettings settings;
    settings.muxType = 0x05;
    settings.firmwareVersion = QStringLiteral("3.10.1");
    settings.updatedFirmwareVersion = QStringLiteral("3.11.0");
    start(settings);
    QSignalSpy finished(m_update.get(), &TFirmwareUpdate::finished);
    const FirmwareImageParams params = smallImage(0x05);
    QVERIFY(m_update->start(TFirmwareUpdate::ChosenFile, imageFile(params)));
    WAIT_UNTIL(finished.size() == 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(m_rig->shown, QStringList{"The firmware update was successful"});
    QCOMPARE(m_session->VersionText(), QStringLiteral("3.11.0"));
    // Erasing, then programming from 0, then each page as it is written.
    QCOMPARE(m_rig->positions, (QList<int>{0, 0, 0, 1, 2, 3, 4, 5}));
    // The new firmware's identification reads the configuration again; the
    // session is idle once that read has ended.
    WAIT_UNTIL(m_session->DispatchState() == dsIdle);
    checkIdle();
    // Every page whole, the last one filled up with 0xFF.
    QByteArray expected = BuildFirmwarePayload(params);
    expected += QByteArray(6 * FirmwarePageSize - expected.size(), char(0xFF));
    const QByteArray written = m_sim->run([](TSimDevice &d) {
        return QByteArray(reinterpret_cast<const char *>(d.bootloader().memory()), 6 * FirmwarePageSize);
    });
    QCOMPARE(written, expected);
    // The fresh identification goes on to read the configuration.
    const QByteArray query = FrameSentence("$PKLVCFQ").chopped(2);
    WAIT_UNTIL(m_sim->receivedSentences().mid(m_sim->receivedSentences().lastIndexOf(Reset)).count(query) == 1);
}

void TestFirmwareUpdate::successOutlastsASlowMessageBox()
{
    start();
    m_session->setTimeOutInterval(QuickTimeOutMs);
    // The user reads the success message for longer than the time-out.
    m_rig->onSuccessMessage = [] { QTest::qWait(QuickTimeOutMs * 3 / 2); };
    QSignalSpy finished(m_update.get(), &TFirmwareUpdate::finished);
    QVERIFY(m_update->start(TFirmwareUpdate::ChosenFile, imageFile(smallImage())));
    WAIT_UNTIL(finished.size() == 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QTest::qWait(QuickTimeOutMs + 50);
    QCOMPARE(m_rig->shown, QStringList{"The firmware update was successful"});
}

void TestFirmwareUpdate::nothingElseGoesOutWhilePagesAreWritten()
{
    start();
    // Lines that reach the bootloader once the tool has opened the frame
    // protocol, until the new firmware runs.
    std::atomic<int> amidFrames{0};
    const QMetaObject::Connection watch = m_sim->run([&](TSimDevice &d) {
        return QObject::connect(&d, &TSimDevice::lineReceived, &d, [&d, &amidFrames](const QByteArray &, bool) {
            if (d.inBootloader() && d.bootloader().started())
                ++amidFrames;
        });
    });
    // A keep-alive due at every step would land between the frames.
    m_session->setKeepAliveInterval(1);
    m_rig->onProgress = [] { QTest::qWait(2); };
    QSignalSpy finished(m_update.get(), &TFirmwareUpdate::finished);
    QVERIFY(m_update->start(TFirmwareUpdate::ChosenFile, imageFile(smallImage())));
    WAIT_UNTIL(finished.size() == 1);
    QCOMPARE(finished.first().first().toBool(), true);
    m_sim->run([&](TSimDevice &) { QObject::disconnect(watch); });
    QCOMPARE(amidFrames.load(), 0);
    // Around the pages the keep-alive runs as ever.
    const QByteArray keepAlive = FrameSentence("$PKLVCF,A").chopped(2);
    WAIT_UNTIL(m_sim->receivedSentences().mid(m_sim->receivedSentences().lastIndexOf(Reset)).count(keepAlive) > 0);
}

void TestFirmwareUpdate::lostLinkWhileWaitingForTheBootloader()
{
    TSimFaults faults;
    faults.noBootloader = true;
    start({}, faults);
    QSignalSpy finished(m_update.get(), &TFirmwareUpdate::finished);
    QVERIFY(m_update->start(TFirmwareUpdate::EmbeddedImage));
    m_session->disconnectLink();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_session->DispatchState(), dsIdle);
    QVERIFY(!m_rig->busy && !m_rig->progressShown);
    QTest::qWait(50);
    QVERIFY(m_rig->shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
