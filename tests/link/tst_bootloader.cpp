/*
 * Runs ProgramFirmware over real TCP and pty links against a BootPeer thread playing the
 * multiplexer's bootloader. FakeBootloader decodes frames and records commands, pages and
 * encryption parameters. It answers with 0xC0 or a CRC unless a Fault swaps one answer for
 * silence, other bytes or a hang-up. ScriptedBootloader instead replays a hand-written byte
 * sequence and records every byte. Each test opens a TComm and either programs or receives frames
 * in frame mode, then checks that the link is back in line mode and what the peer recorded.
 */
#include "common/errors.h"
#include "firmware/fwbuild.h"
#include "firmware/image.h"
#include "link/bootloader.h"
#include "link/comm.h"
#include "fakebootloader.h"
#include "firmware/goldenboot.h"

#include <QTest>

using Fault = FakeBootloader::Fault;
using Lines = QList<QByteArray>;
// Both declarations let these types serve as table columns for QFETCH.
Q_DECLARE_METATYPE(BootPeer::Transport)
Q_DECLARE_METATYPE(std::optional<Fault>)

// Short enough to keep the silent cases quick; a loopback peer answers in far less.
constexpr int TestTimeoutMs = 150;

class TestBootloader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void faults_data();
    void faults();
    void success_data();
    void success();
    void writesTheHandWrittenSequence_data();
    void writesTheHandWrittenSequence();
    void framesOnTheLink_data();
    void framesOnTheLink();
    void partialFrameIsDroppedAfterTimeout();
    void droppedLinkEndsTheWait_data();
    void droppedLinkEndsTheWait();
};

// Plays a hand-written sequence (tests/data/boot/program.txt) without reading
// frames at all: it records every byte the tool writes and, once as many
// bytes have come as the script's frames so far hold, sends the answers that
// follow them.
class ScriptedBootloader : public BootResponder
{
public:
    explicit ScriptedBootloader(QList<golden::SequenceStep> steps) : m_steps(std::move(steps)) {}

    // Everything the tool wrote, in arrival order; the test afterwards compares it with the host
    // steps one by one.
    QByteArray received;

    // Resumes at the step where the previous call stopped. Device steps are sent at once; a host
    // step waits until received holds all host bytes up to it. E.g. with host steps of 3 and 5
    // bytes, the answer after the second goes out once 8 bytes came, however they were chunked.
    QByteArray feed(const char *data, qsizetype size) override
    {
        received.append(data, size);
        QByteArray out;
        for (; m_next < m_steps.size(); ++m_next) {
            const golden::SequenceStep &step = m_steps[m_next];
            if (!step.host) {
                out += step.wire;
                continue;
            }
            // An incomplete host step ends the walk with m_next still on it, so the next call
            // retries it.
            if (received.size() < m_expected + step.wire.size())
                break;
            m_expected += step.wire.size();
        }
        return out;
    }

private:
    // The steps are never changed; m_next is the first step not yet handled, and m_expected counts
    // the host bytes already matched.
    const QList<golden::SequenceStep> m_steps;
    qsizetype m_next = 0;
    qsizetype m_expected = 0;
};

// Errors from LoadFileData are not caught here, so a bad built image fails the calling test.
static TFirmwareImage imageOf(uint32_t payloadSize)
{
    FirmwareImageParams params;
    params.payloadSize = payloadSize;
    TFirmwareImage image;
    image.LoadFileData(BuildFirmwareImage(params));
    return image;
}

// Polls takeLines every 5 ms for up to five seconds and may return fewer lines than asked; the
// caller's comparison then shows it.
static Lines waitForLines(TComm &link, int count)
{
    Lines lines;
    QDeadlineTimer deadline(5000);
    while (lines.size() < count && !deadline.hasExpired()) {
        lines += link.takeLines();
        if (lines.size() < count)
            QTest::qWait(5);
    }
    return lines;
}

// A pty slave is opened as a serial port at 460800 baud; Open reports the kind it opened, which
// must be the one asked for.
static bool openLink(TComm &link, BootPeer::Transport transport, const QString &address)
{
    const LinkKindValue kind = transport == BootPeer::Tcp ? lkTcp : lkSerial;
    return link.Open(kind, address, TComm::SerialSpeedIndex460800) == kind;
}

// The same fault and message become two rows, one per transport, with the transport in the row
// name.
static void addForBothTransports(const char *name, const std::optional<Fault> &fault, const QString &message)
{
    QTest::addRow("%s, TCP", name) << BootPeer::Tcp << fault << message;
    QTest::addRow("%s, pty", name) << BootPeer::Pty << fault << message;
}

void TestBootloader::faults_data()
{
    QTest::addColumn<BootPeer::Transport>("transport");
    QTest::addColumn<std::optional<Fault>>("fault");
    QTest::addColumn<QString>("message");

    // A nullopt reply makes the fake record the command and stay silent, so the tool's wait runs
    // into its time-out.
    const auto silent = [](int command, int page = 0) { return Fault{command, page, std::nullopt}; };
    const auto answer = [](int command, const char *data, int size, int page = 0) {
        return Fault{command, page, QByteArray(data, size)};
    };
    // Each silent command has its own time-out message; page 2 is the third page, so two pages get
    // through first.
    addForBothTransports("erase silent", silent(bcErase), "Bootloader: Erase command timeout");
    addForBothTransports("encryption silent", silent(bcEncryption), "Bootloader: Encryption command timeout");
    addForBothTransports("page silent", silent(bcProgramPage, 2), "Bootloader: Programming timeout");
    addForBothTransports("CRC silent", silent(bcCalculateCrc), "Bootloader: CRC command timeout");
    // The fake sends the CRC least significant byte first, so 0D CC BB AA reads as AABBCC0D; %1
    // becomes the image's file CRC in eight hex digits.
    addForBothTransports("CRC differs", answer(bcCalculateCrc, "\x05\x0D\xCC\xBB\xAA", 5),
                         "Bootloader: CRC error\rFile CRC: %1\rMult.CRC: AABBCC0D");
    // A one-byte error answer yields the command's name and the error's text, separated by a
    // carriage return.
    QTest::newRow("erase frame size error") << BootPeer::Tcp << std::optional(answer(bcErase, "\xE0", 1))
                                            << "Erase application command:\rFrame size error";
    QTest::newRow("encryption method unknown") << BootPeer::Tcp << std::optional(answer(bcEncryption, "\xE2", 1))
                                               << "Encryption command:\rUnknown decryption method";
    QTest::newRow("page command unknown") << BootPeer::Pty << std::optional(answer(bcProgramPage, "\xE1", 1, 1))
                                          << "Programm application page command:\rUnknown command";
    QTest::newRow("page answer unknown") << BootPeer::Tcp << std::optional(answer(bcProgramPage, "\x42", 1, 0))
                                         << "Programm application page command:\rUnknown response";
    // A correct ack byte sent twice is still refused for its length.
    QTest::newRow("page answer too long") << BootPeer::Tcp
                                          << std::optional(answer(bcProgramPage, "\xC0\xC0", 2, 2))
                                          << "Programm application page command:\rResponse has wrong size";
    QTest::newRow("erase answered with a CRC") << BootPeer::Tcp
                                               << std::optional(answer(bcErase, "\x05\x01\x02\x03\x04", 5))
                                               << "Erase application command:\rResponse has wrong size";
    QTest::newRow("CRC frame size error") << BootPeer::Pty << std::optional(answer(bcCalculateCrc, "\xE0", 1))
                                          << "Calculate CRC command:\rFrame size error";
    QTest::newRow("CRC of wrong length") << BootPeer::Tcp
                                         << std::optional(answer(bcCalculateCrc, "\x05\x01\x02\x03", 4))
                                         << "Calculate CRC command:\rResponse has wrong size";
    // Only the markers of the success rows pass; 06 with five bytes counts as a wrong size.
    QTest::newRow("CRC with another marker") << BootPeer::Tcp
                                             << std::optional(answer(bcCalculateCrc, "\x06\x01\x02\x03\x04", 5))
                                             << "Calculate CRC command:\rResponse has wrong size";
}

void TestBootloader::faults()
{
    QFETCH(BootPeer::Transport, transport);
    QFETCH(std::optional<Fault>, fault);
    QFETCH(QString, message);

    // 3 * 512 + 100 bytes make four pages, the last with 100 bytes, so faults on pages 1 and 2
    // fall inside the image.
    const TFirmwareImage image = imageOf(3 * 512 + 100);
    if (message.contains(QLatin1String("%1")))
        message = message.arg(QString::asprintf("%08X", image.header().fileCrc));
    FakeBootloader fake;
    fake.fault = fault;
    BootPeer peer(transport, &fake);
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(openLink(link, transport, peer.address()));

    // A run that succeeds fails the row; only ECommError is compared.
    try {
        ProgramFirmware(link, image, {}, TestTimeoutMs);
        QFAIL("programming succeeded");
    } catch (const ECommError &e) {
        QCOMPARE(e.message(), message);
    }

    // Back in NMEA line mode: the new firmware's version reply gets through.
    QVERIFY(!link.frameMode());
    // The reply must reach takeLines, showing that the error path left frame mode and lines are
    // read again.
    peer.send("$PKLVVER,3.10.1*6F\r\n");
    QCOMPARE(waitForLines(link, 1), Lines{"$PKLVVER,3.10.1*6F\r\n"});
}

void TestBootloader::success_data()
{
    QTest::addColumn<BootPeer::Transport>("transport");
    QTest::addColumn<int>("crcMarker");
    QTest::addColumn<std::optional<Fault>>("fault");

    // Both 05 and 85 are accepted as CRC markers.
    QTest::newRow("CRC reply 05, TCP") << BootPeer::Tcp << 0x05 << std::optional<Fault>();
    QTest::newRow("CRC reply 85, TCP") << BootPeer::Tcp << 0x85 << std::optional<Fault>();
    // A bare C0 answer to the CRC command also counts as success.
    QTest::newRow("CRC answered with C0, TCP")
        << BootPeer::Tcp << 0x05 << std::optional(Fault{bcCalculateCrc, 0, QByteArray("\xC0")});
    QTest::newRow("CRC reply 05, pty") << BootPeer::Pty << 0x05 << std::optional<Fault>();
}

void TestBootloader::success()
{
    QFETCH(BootPeer::Transport, transport);
    QFETCH(int, crcMarker);
    QFETCH(std::optional<Fault>, fault);

    // 347 pages: page numbers past 255 and pages full of bytes that need escapes.
    const TFirmwareImage image = imageOf(FirmwareImageParams{}.payloadSize);
    const int pages = image.pageCount();
    QCOMPARE(pages, 347);
    FakeBootloader fake;
    fake.crcMarker = uint8_t(crcMarker);
    fake.fault = fault;
    BootPeer peer(transport, &fake);
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(openLink(link, transport, peer.address()));

    QStringList labels;
    QList<int> positions;
    ProgramFirmware(link, image, [&](const QString &label, int maximum, int position) {
        // Every progress call reports the last page index as its maximum.
        QCOMPARE(maximum, pages - 1);
        if (labels.isEmpty() || labels.last() != label)
            labels.append(label);
        positions.append(position);
    });
    QVERIFY(!link.frameMode());
    peer.stop();

    QCOMPARE(labels, (QStringList{"Erasing...", "Programming..."}));
    // One position per page plus two more, ending at the last page index.
    QCOMPARE(positions.size(), pages + 2);
    QCOMPARE(positions.last(), pages - 1);

    // The fake records the start frame as 0xF0, then erase and encryption; after the pages only
    // the CRC command follows, so pages + 4 commands.
    QCOMPARE(fake.commands.mid(0, 3), (QList<int>{0xF0, bcErase, bcEncryption}));
    QCOMPARE(fake.commands.last(), int(bcCalculateCrc));
    QCOMPARE(fake.commands.size(), pages + 4);
    QCOMPARE(fake.cryptParams, QByteArray(reinterpret_cast<const char *>(image.header().cryptParams), 16));
    // Pages must come once each, in order 0 to 346, with all 512 bytes including padding.
    QList<int> inOrder(pages);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    QCOMPARE(fake.pageNumbers, inOrder);
    for (int p = 0; p < pages; ++p)
        QCOMPARE(fake.pages[p], QByteArray(reinterpret_cast<const char *>(image.page(p)), 512));
    // The CRC over the received pages in page order must equal the file CRC.
    QCOMPARE(fake.receivedCrc(), image.header().fileCrc);
}

void TestBootloader::writesTheHandWrittenSequence_data()
{
    QTest::addColumn<BootPeer::Transport>("transport");
    QTest::newRow("TCP") << BootPeer::Tcp;
    QTest::newRow("pty") << BootPeer::Pty;
}

// Every byte the programming writes for the small hand-written image, compared
// with the hand-written sequence; the bootloader's answers come from it too.
void TestBootloader::writesTheHandWrittenSequence()
{
    QFETCH(BootPeer::Transport, transport);
    TFirmwareImage image;
    image.LoadFileData(golden::hexFile(QStringLiteral("small.tvl.hex")));
    const QList<golden::SequenceStep> steps = golden::programSequence();
    ScriptedBootloader script(steps);
    BootPeer peer(transport, &script);
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(openLink(link, transport, peer.address()));

    ProgramFirmware(link, image);
    QVERIFY(!link.frameMode());
    peer.stop();

    // Takes each host step's length from received in turn; a mismatch shows the step's name and up
    // to 30 bytes in hex, since toHex(' ') spends three characters per byte.
    qsizetype at = 0;
    for (const golden::SequenceStep &step : steps) {
        if (!step.host)
            continue;
        const QByteArray written = script.received.mid(at, step.wire.size());
        QVERIFY2(written == step.wire,
                 qPrintable(step.name + QLatin1String(": ") + written.toHex(' ').left(90)));
        at += step.wire.size();
    }
    QCOMPARE(script.received.size(), at); // and nothing else
}

void TestBootloader::framesOnTheLink_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("frame");

    // Text before the FE start and after the FD end belongs to no frame and, as checked
    // afterwards, reaches no line either.
    QTest::newRow("NMEA text around a frame is dropped")
        << QByteArray("$PKLVLDR,01*3D\r\n\xFE\xC0\xFD$GPGGA\r\n", 21) << QByteArray("\xC0");
    // FE followed at once by FD gives no frame, so the wait goes on to the next one.
    QTest::newRow("empty frame ignored, wait goes on") << QByteArray("\xFE\xFD\xFE\xE1\xFD") << QByteArray("\xE1");
    // A second FE discards the bytes gathered since the first.
    QTest::newRow("start inside a frame restarts it")
        << QByteArray("\xFE\x01\x02\xFE\x05\x04\x03\x02\x01\xFD") << QByteArray("\x05\x04\x03\x02\x01");
    // Each byte after FF is taken literally: FF FD, FF FE and FF FF give FD, FE and FF, and the 00
    // after them is an ordinary byte.
    QTest::newRow("escaped bytes taken as they are")
        << QByteArray("\xFE\xFF\xFD\xFF\xFE\xFF\xFF\x00\xFD", 9) << QByteArray("\xFD\xFE\xFF\x00", 4);
    // Of 1030 data bytes only 1024 are kept, and the FD still ends the frame.
    QTest::newRow("only the first 1024 data bytes kept")
        << QByteArray("\xFE") + QByteArray(1030, '\x11') + QByteArray("\xFD") << QByteArray(1024, '\x11');
}

void TestBootloader::framesOnTheLink()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, frame);
    FakeBootloader fake;
    BootPeer peer(BootPeer::Tcp, &fake);
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(openLink(link, BootPeer::Tcp, peer.address()));
    // In frame mode incoming bytes go to the frame parser instead of the line queue.
    link.setFrameMode(true);
    peer.send(wire);
    TBootFrame received;
    QVERIFY(ReceiveBootFrame(link, received, 5000));
    QCOMPARE(received.bytes(), frame);
    link.setFrameMode(false);
    // Nothing from the wire reaches the line queue, not even text outside the frame.
    QVERIFY(link.takeLines().isEmpty());
}

void TestBootloader::partialFrameIsDroppedAfterTimeout()
{
    FakeBootloader fake;
    BootPeer peer(BootPeer::Pty, &fake);
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(openLink(link, BootPeer::Pty, peer.address()));
    link.setFrameMode(true);
    TBootFrame received;
    peer.send("\xFE\x01\x02");
    // The frame never ends, so the wait runs out and returns false.
    QVERIFY(!ReceiveBootFrame(link, received, TestTimeoutMs));
    // The rest of the abandoned frame comes without its start and is dropped.
    peer.send("\x03\xFD\xFE\xC0\xFD");
    // Only the new frame after FE is delivered; the stray 03 and FD before it are dropped.
    QVERIFY(ReceiveBootFrame(link, received, 5000));
    QCOMPARE(received.bytes(), QByteArray("\xC0"));
}

void TestBootloader::droppedLinkEndsTheWait_data()
{
    QTest::addColumn<BootPeer::Transport>("transport");
    QTest::addColumn<int>("command");
    QTest::newRow("TCP, at a page") << BootPeer::Tcp << int(bcProgramPage);
    QTest::newRow("pty, at a page") << BootPeer::Pty << int(bcProgramPage);
    QTest::newRow("TCP, at the CRC") << BootPeer::Tcp << int(bcCalculateCrc);
}

// The multiplexer goes away in the middle of programming: the wait ends with
// the loss, not with a response time-out (far longer here than the test may
// take, so that the time-out's message would show it).
void TestBootloader::droppedLinkEndsTheWait()
{
    QFETCH(BootPeer::Transport, transport);
    QFETCH(int, command);
    const TFirmwareImage image = imageOf(3 * 512 + 100);
    FakeBootloader fake;
    // The hang-up comes at page 1 for the page command; for the CRC command the page is not
    // compared, so it comes at the CRC request.
    fake.fault = Fault{command, 1, std::nullopt, true};
    BootPeer peer(transport, &fake);
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(openLink(link, transport, peer.address()));
    try {
        ProgramFirmware(link, image, {}, 10000);
        QFAIL("programming succeeded");
    } catch (const ECommError &e) {
        // Only the start of the message is checked.
        QVERIFY2(e.message().startsWith(QLatin1String("Bootloader: Connection lost")), qPrintable(e.message()));
    }
    // Losing the link also takes it out of frame mode.
    QVERIFY(!link.frameMode());
}

QTEST_GUILESS_MAIN(TestBootloader)
#include "tst_bootloader.moc"
