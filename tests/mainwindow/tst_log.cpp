// The traffic log through the File menu: plain and diagnostic lines, the
// status panel, a file that cannot be created and a disk that is full.

#include "mainwindow/simfixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>

class TestLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void logTraffic_data();
    void logTraffic();
    void replacesExistingFile();
    void cancelledDialog();
    void cannotCreate();
    void fullDisk();

private:
    void sendFromBox(const QString &text);
    // Logging is judged by the Start entry being off.
    bool logging() const { return !m_f.ui().miStartLog->isEnabled(); }
    // The idle state: both start entries on and Stop off; init checks every test begins here.
    bool menusIdle() const
    {
        return m_f.ui().miStartLog->isEnabled() && m_f.ui().miTimedLog->isEnabled() &&
               !m_f.ui().miStopLog->isEnabled();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSimHost> m_sim;
    // One simulator and window serve all test functions, so each test must end with no log
    // running.
    TFormFixture m_f;
};

// Reads the whole file and splits it on '\n', so each line keeps its '\r'; empty lines and lines
// containing $PKLVCF,A are dropped. An unreadable file gives one marker line, which fails every
// comparison.
static QStringList logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read")};
    const QByteArray all = file.readAll();
    QStringList lines;
    for (const QByteArray &line : all.split('\n')) {
        if (!line.isEmpty() && !line.contains("$PKLVCF,A"))
            lines << QString::fromLatin1(line);
    }
    return lines;
}

void TestLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporarySettings(m_dir);
    m_sim = std::make_unique<TSimHost>();
    m_f.create();
    QVERIFY(connectTcp(m_f, *m_sim));
    QVERIFY(m_f.waitReady());
}

void TestLog::init()
{
    m_f.dialogs.clear();
    QVERIFY(menusIdle());
}

void TestLog::sendFromBox(const QString &text)
{
    m_f.ui().cbSentence->setEditText(text);
    QTest::mouseClick(m_f.ui().btnSend, Qt::LeftButton);
}

void TestLog::logTraffic_data()
{
    QTest::addColumn<bool>("diagnostic");
    QTest::addColumn<QStringList>("expected"); // regular expressions, one per line
    // The diagnostic prefix: a time with milliseconds and the link name, followed by the direction
    // arrow in each expected line.
    const QString stamp = QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d TCP");
    QTest::newRow("plain") << false
                           << QStringList{"^\\\\s:TVL3SIM-1\\*00\\\\\\$GPGLL,1\\*4D\r$", "^\\$PKLVVER\r$",
                                          "^\\$PKLVVER,3\\.10\\.1,.*\\*[0-9A-F]{2}\r$"};
    QTest::newRow("diagnostic") << true
                                << QStringList{"^" + stamp + "<-\\] \\\\s:TVL3SIM-1\\*00\\\\\\$GPGLL,1\\*4D\r$",
                                               "^" + stamp + "->\\] \\$PKLVVER\r$",
                                               "^" + stamp + "<-\\] \\$PKLVVER,3\\.10\\.1,.*\\*[0-9A-F]{2}\r$"};
}

void TestLog::logTraffic()
{
    QFETCH(bool, diagnostic);
    QFETCH(QStringList, expected);
    const QString path = m_dir.filePath(QStringLiteral("traffic.txt"));
    m_f.dialogs.fileNames = {path};
    (diagnostic ? m_f.ui().miTimedLog : m_f.ui().miStartLog)->trigger();
    QCOMPARE(m_f.dialogs.lastFilters,
             (QStringList{"Trevalo Configruation file (*.ini)", "Log file (*.txt)", "Any file (*.*)"}));
    QCOMPARE(m_f.dialogs.lastFilterIndex, 1);
    // While a log runs, Stop is on and both start entries are off.
    QVERIFY(logging() && m_f.ui().miStopLog->isEnabled() && !m_f.ui().miTimedLog->isEnabled());
    // The panel shows no count when the log starts, and again once it stops.
    QCOMPARE(m_f.ui().StatusPanels[4]->text(), QStringLiteral("Log: ---"));

    m_sim->sendSentence("\\s:TVL3SIM-1*00\\$GPGLL,1");
    // Waits for the simulator's sentence to be logged before sending, so the lines keep a fixed
    // order.
    QTRY_COMPARE(m_f.session().log().lineCount(), 1);
    sendFromBox(QStringLiteral("PKLVVER"));
    // At least three: the sentence from the device, the query sent from the box and the device's
    // reply.
    QTRY_VERIFY(m_f.session().log().lineCount() >= 3);
    QTRY_COMPARE(m_f.ui().StatusPanels[4]->text(),
                 QStringLiteral("Log: %1 lines").arg(m_f.session().log().lineCount()));
    m_f.ui().miStopLog->trigger();
    QVERIFY(menusIdle());
    QCOMPARE(m_f.ui().StatusPanels[4]->text(), QStringLiteral("Log: ---"));

    const QStringList lines = logLines(path);
    QCOMPARE(lines.size(), expected.size());
    // Each line must match its own pattern; the failing line is printed.
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(expected.at(i)).match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
    QVERIFY(m_f.dialogs.shown.isEmpty());
}

void TestLog::replacesExistingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("old.txt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content\r\n");
    }
    m_f.dialogs.fileNames = {path};
    m_f.ui().miStartLog->trigger();
    sendFromBox(QStringLiteral("$GPTXT,1"));
    m_f.ui().miStopLog->trigger();
    // The old content is gone: the log replaces an existing file rather than appending to it.
    QCOMPARE(logLines(path), QStringList{"$GPTXT,1\r"});
}

void TestLog::cancelledDialog()
{
    // No file name is queued, so the dialog is cancelled, no log starts and no message appears.
    m_f.ui().miTimedLog->trigger();
    QVERIFY(menusIdle());
    QVERIFY(m_f.dialogs.shown.isEmpty());
}

void TestLog::cannotCreate()
{
    const QString path = m_dir.filePath(QStringLiteral("missing/folder/log.txt"));
    m_f.dialogs.fileNames = {path};
    m_f.ui().miStartLog->trigger();
    QCOMPARE(m_f.dialogs.texts(), QStringList{"Error Creating \"" + path + "\""});
    QVERIFY(menusIdle());
    QVERIFY(!m_f.session().log().isOpen());
}

void TestLog::fullDisk()
{
    // A log file without the extension would get ".txt" added.
    const QString full = m_dir.filePath(QStringLiteral("full.txt"));
    // The log file is a symbolic link to /dev/full, so every write fails; the test is skipped
    // where that device or the link is not available.
    if (!QFile::exists(QStringLiteral("/dev/full")) || !QFile::link(QStringLiteral("/dev/full"), full))
        QSKIP("no /dev/full here");
    m_f.dialogs.fileNames = {full};
    m_f.ui().miTimedLog->trigger();
    QVERIFY(logging());
    // The first line to write fails: one message, the log closes, and the
    // traffic goes on without it.
    sendFromBox(QStringLiteral("$GPTXT,full"));
    QCOMPARE(m_f.dialogs.shown,
             (QList<TRecordingDialogs::Shown>{{"error", "No space left on device"}}));
    QVERIFY(menusIdle());
    QVERIFY(!m_f.session().log().isOpen());
    sendFromBox(QStringLiteral("$GPTXT,after"));
    // After the log closes, the sentence still reaches the device with its checksum appended.
    QTRY_VERIFY(m_sim->receivedSentences().contains("$GPTXT,after*07"));
    // The failed log gives one message only, with nothing more for the later traffic.
    QCOMPARE(m_f.dialogs.shown.size(), 1);
    QVERIFY(m_f.session().isOpen());
}

QTEST_MAIN(TestLog)
#include "tst_log.moc"
