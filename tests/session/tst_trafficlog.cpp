/*
 * Tests TTrafficLog, which writes link traffic to a file either as the raw lines or, in diagnostic
 * mode, as lines prefixed with time, link tag and direction, each ending in CR LF. Opening a path
 * replaces its old content. A file that cannot be created raises EInOutError and leaves the log
 * closed. A write failure shows up when the buffered lines are flushed; it closes the log, and
 * later writes do nothing.
 */
#include "common/errors.h"
#include "session/trafficlog.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

class TestTrafficLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plainLogReplacesFile();
    void diagnosticFormat();
    void createError();
    void writeErrorClosesLog();
};

void TestTrafficLog::plainLogReplacesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    // The file already holds text, so the exact comparison below proves that open truncates rather
    // than appends.
    QVERIFY(writeFile(path, "old content that must go\r\n"));
    TTrafficLog log;
    log.open(path, false);
    // In plain mode the line goes out verbatim, backslash tag block included; the direction and
    // the "TCP" link tag leave no trace in the file.
    log.write("\\s:MUX-1*3C\\$GPGLL,4916.45,N,12311.12,W,225444,A,*1D", TTrafficLog::Received, "TCP");
    log.write("$PKLVVER", TTrafficLog::Sent, "TCP");
    QCOMPARE(log.lineCount(), 2);
    // Closing before reading makes sure the buffered lines have reached the file.
    log.close();
    QCOMPARE(readFile(path), QByteArray("\\s:MUX-1*3C\\$GPGLL,4916.45,N,12311.12,W,225444,A,*1D\r\n$PKLVVER\r\n"));
}

void TestTrafficLog::diagnosticFormat()
{
    // Milliseconds are zero-padded to three digits (5 ms gives ".005"); Received shows as "<-" and
    // Sent as "->" after the link tag.
    QCOMPARE(TTrafficLog::diagnosticLine(QTime(9, 41, 7, 250), LinkTag(lkSerial), TTrafficLog::Received, "$GPRMC,1*00"),
             QByteArray("[09:41:07.250 Ser<-] $GPRMC,1*00"));
    QCOMPARE(TTrafficLog::diagnosticLine(QTime(21, 0, 0, 5), LinkTag(lkTcp), TTrafficLog::Sent, "$PKLVRESET"),
             QByteArray("[21:00:00.005 TCP->] $PKLVRESET"));
    QCOMPARE(QByteArray(LinkTag(lkUdp)), QByteArray("UDP"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diag.txt"));
    TTrafficLog log;
    log.open(path, true);
    log.write("$PKLVCF,A", TTrafficLog::Sent, LinkTag(lkUdp));
    log.close();
    const QByteArray line = readFile(path);
    // The time comes from the clock at write time, so a pattern checks only its shape, followed by
    // the exact rest of the line.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d UDP->\\] \\$PKLVCF,A\r\n$"))
                 .match(QString::fromLatin1(line)).hasMatch(), line.constData());
}

void TestTrafficLog::createError()
{
    TTrafficLog log;
    try {
        // The parent directories do not exist, so creating the file fails.
        log.open(QStringLiteral("/nonexistent-dir/x/log.txt"), false);
        QFAIL("no error");
    } catch (const EInOutError &e) {
        QCOMPARE(e.message(), QStringLiteral("Error Creating \"/nonexistent-dir/x/log.txt\""));
    }
    QVERIFY(!log.isOpen());
}

void TestTrafficLog::writeErrorClosesLog()
{
    // On Linux /dev/full opens fine, but every write to it fails with no space left.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    TTrafficLog log;
    log.open(QStringLiteral("/dev/full"), false);
    // Lines are buffered; the batch's flush finds the full disk.
    log.write("$GPRMC", TTrafficLog::Received, "Ser");
    // The failure surfaces at flush, which throws and also closes the log.
    QVERIFY_THROWS_EXCEPTION(EInOutError, log.flush());
    QVERIFY(!log.isOpen());
    log.write("$GPRMC", TTrafficLog::Received, "Ser"); // closed: nothing happens
}

QTEST_APPLESS_MAIN(TestTrafficLog)
#include "tst_trafficlog.moc"
