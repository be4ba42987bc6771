/*
 * Drives TComm's serial link over a pseudo-terminal pair: the link opens the slave path, and the
 * test plays the device through the pair. The tests check the line settings applied on open, how
 * written sentences are framed, how received lines are assembled and queued, and that a burst
 * raises one linesAvailable signal. They also check that busy or unusable ports are refused, that
 * the link survives repeated open and close under traffic, and that it recovers after the device
 * vanishes. Lines arrive off the test thread, so they are gathered by polling takeLines with short
 * waits.
 */
#include "link/comm.h"
#include "ptypair.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

using Lines = QList<QByteArray>;

class TestSerialLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensPtyWithLineSettings();
    void writeFramesSentence_data();
    void writeFramesSentence();
    void receivesLinesInArrivalOrder();
    void burstGivesOneNotification();
    void portHeldElsewhereDoesNotOpen();
    void unusableNamesDoNotOpen_data();
    void unusableNamesDoNotOpen();
    void writeOnClosedLinkDoesNothing();
    void closeWhileBytesArrive();
    void deviceVanishes();
};

// Waits until the link has queued count lines (or gives up) and takes them.
static Lines waitForLines(TComm &link, int count, int timeoutMs = 5000)
{
    Lines lines;
    QDeadlineTimer deadline(timeoutMs);
    // Lines taken in earlier rounds are kept, so the result may hold more than count if several
    // arrive together, or fewer if time runs out.
    while (lines.size() < count && !deadline.hasExpired()) {
        lines += link.takeLines();
        if (lines.size() < count)
            QTest::qWait(5);
    }
    return lines;
}

void TestSerialLink::opensPtyWithLineSettings()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    TComm link(QList<TSerialPortEntry>{});
    // Open returns the kind it ended up with, lkSerial on success and lkClosed on failure.
    QCOMPARE(link.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800), lkSerial);
    QCOMPARE(link.LinkKind, lkSerial);

    // Reads the settings back through the slave descriptor: 8 data bits, no parity, one stop bit,
    // and neither hardware nor software flow control.
    termios t{};
    QCOMPARE(::tcgetattr(pty.slave(), &t), 0);
    QCOMPARE(::cfgetospeed(&t), speed_t(B460800));
    QCOMPARE(::cfgetispeed(&t), speed_t(B460800));
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(t.c_iflag & (IXON | IXOFF), tcflag_t(0));
}

void TestSerialLink::writeFramesSentence_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("wire");
    // A bare sentence gets a '*' checksum field and CR LF; a sentence that already carries one
    // only gets CR LF.
    QTest::newRow("checksum added") << QByteArray("$PKLVVER") << QByteArray("$PKLVVER*40\r\n");
    QTest::newRow("own checksum kept") << QByteArray("$PKLVCF,A*69") << QByteArray("$PKLVCF,A*69\r\n");
}

void TestSerialLink::writeFramesSentence()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, wire);
    PtyPair pty;
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(link.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800));
    QVERIFY(link.Write(text));
    // Asking for one byte more than expected makes any extra output show up in the comparison.
    QCOMPARE(pty.read(wire.size() + 1, 300), wire);
}

void TestSerialLink::receivesLinesInArrivalOrder()
{
    PtyPair pty;
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(link.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800));
    QSignalSpy spy(&link, &TComm::linesAvailable);

    // The first write starts and ends mid-sentence, so the leading fragment is dropped, the blank
    // CR LF gives no line, and the AIVDM sentence is joined across both writes.
    QVERIFY(pty.write("98174,E,125926,A*28\r\n$PKLVRDY*4E\r\n\r\n!AIVDM,1,1,,A,1"));
    QVERIFY(pty.write("3aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n$GPTST,00001*59\r\n"));
    // The signal only shows the first batch arrived; waitForLines then gathers all three, which
    // may come in separate batches.
    QVERIFY(spy.wait(5000));
    const Lines expected{"$PKLVRDY*4E\r\n", "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n",
                         "$GPTST,00001*59\r\n"};
    QCOMPARE(waitForLines(link, 3), expected);
}

void TestSerialLink::burstGivesOneNotification()
{
    PtyPair pty;
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(link.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800));
    QSignalSpy spy(&link, &TComm::linesAvailable);

    // Lines land in the queue without this thread's event loop; the signal is
    // only delivered when it runs, and one is pending however many came.
    for (int i = 0; i < 50; ++i)
        QVERIFY(pty.write(QByteArray("$GPTST,") + QByteArray::number(i) + "\r\n"));
    QDeadlineTimer deadline(5000);
    for (;;) {
        // RxQueue is filled on another thread, so it is read only under RxLock, and the lock is
        // released before sleeping so the queue can keep growing.
        QMutexLocker locker(&link.RxLock);
        if (link.RxQueue.size() == 50 || deadline.hasExpired())
            break;
        locker.unlock();
        QThread::msleep(2);
    }
    QCOMPARE(link.RxQueue.size(), 50);
    // One pass of the event loop delivers what is pending; a count of 1 shows that 50 lines raised
    // a single notification.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
}

void TestSerialLink::portHeldElsewhereDoesNotOpen()
{
    PtyPair pty;
    TComm first(QList<TSerialPortEntry>{});
    TComm second(QList<TSerialPortEntry>{});
    QVERIFY(first.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800));
    // A port already held by another TComm does not open a second time, and the second link stays
    // closed.
    QCOMPARE(second.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800), lkClosed);
    QCOMPARE(second.LinkKind, lkClosed);
}

void TestSerialLink::unusableNamesDoNotOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("no such device") << QStringLiteral("/dev/ttyTVL-missing");
    QTest::newRow("part of a caption") << QStringLiteral(" rev B (ttyUSB0)");
}

void TestSerialLink::unusableNamesDoNotOpen()
{
    QFETCH(QString, name);
    TComm link(QList<TSerialPortEntry>{});
    QCOMPARE(link.Open(lkSerial, name, TComm::SerialSpeedIndex460800), lkClosed);
    QCOMPARE(link.LinkKind, lkClosed);
}

void TestSerialLink::writeOnClosedLinkDoesNothing()
{
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(!link.Write("$PKLVVER"));
    // Closing twice a link that was never opened must still leave it closed.
    link.Close();
    link.Close();
    QCOMPARE(link.LinkKind, lkClosed);
}

void TestSerialLink::closeWhileBytesArrive()
{
    PtyPair pty;
    TComm link(QList<TSerialPortEntry>{});
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const QByteArray line("$GPGLL,5300.97914,N,00259.98174,E,125926,A*28\r\n");
        while (!stop)
            ::write(pty.master(), line.constData(), size_t(line.size())); // may fill up; that is fine
    });
    // Five open and close rounds while the sender keeps writing check that Close ends reception
    // and frees the port each time.
    for (int round = 0; round < 5; ++round) {
        QVERIFY(link.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800));
        QTest::qWait(20);
        link.Close();
        QCOMPARE(link.LinkKind, lkClosed);
    }
    stop = true;
    sender.join();

    // The port is free again at once and still carries lines. What was left
    // in the pty comes first; closing a port discards unread input, so those
    // stale lines may have gaps.
    link.takeLines();
    QVERIFY(link.Open(lkSerial, pty.slavePath(), TComm::SerialSpeedIndex460800));
    // The leading CR LF ends any stale partial line left in the pty, so the new sentence is
    // assembled on its own.
    QVERIFY(pty.write("\r\n$PKLVRDY*4E\r\n"));
    const QByteArray ready("$PKLVRDY*4E\r\n");
    Lines lines;
    QDeadlineTimer deadline(5000);
    while (!lines.contains(ready) && !deadline.hasExpired()) {
        lines += link.takeLines();
        QTest::qWait(5);
    }
    // Under load the pty may still hand over stale lines around ours; what
    // matters is that the reopened port carries the new line.
    QVERIFY(lines.contains(ready));
}

void TestSerialLink::deviceVanishes()
{
    auto pty = std::make_unique<PtyPair>();
    TComm link(QList<TSerialPortEntry>{});
    QVERIFY(link.Open(lkSerial, pty->slavePath(), TComm::SerialSpeedIndex460800));
    QSignalSpy lost(&link, &TComm::connectionLost);
    // The trailing '$GPTST,1' has no LF and stays an unfinished line, so only one line arrives.
    QVERIFY(pty->write("$PKLVRDY*4E\r\n$GPTST,1"));
    QCOMPARE(waitForLines(link, 1), Lines{"$PKLVRDY*4E\r\n"});

    pty->closeAll();
    QVERIFY(lost.wait(5000));
    QCOMPARE(link.LinkKind, lkSerial); // the user closes it
    // Writes fail after the loss even though LinkKind still reads lkSerial.
    QVERIFY(!link.Write("$PKLVVER"));
    link.Close();

    // If the unfinished '$GPTST,1' survived Close, it would swallow the new sentence into one
    // line; receiving the bare sentence shows it was discarded.
    PtyPair replacement;
    QVERIFY(link.Open(lkSerial, replacement.slavePath(), TComm::SerialSpeedIndex460800));
    QVERIFY(replacement.write("$PKLVRDY*4E\r\n"));
    QCOMPARE(waitForLines(link, 1), Lines{"$PKLVRDY*4E\r\n"});
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
