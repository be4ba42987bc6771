// The "Send NMEA" box: what goes on the wire, and its history.

#include "mainwindow/simfixture.h"

#include <QLineEdit>

using Sentences = QList<QByteArray>;

// Every test shares one simulator and one form connected over TCP, made once in initTestCase; init
// resets the send history and the device's received list so each test counts from zero.
class TestSendBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void sendsFramed_data();
    void sendsFramed();
    void historyIgnoresCase();
    void historyKeepsTwenty();
    void enterSends();
    void clearHistory();

private:
    void send(const QString &text);
    QStringList history() const;

    QTemporaryDir m_dir;
    std::unique_ptr<TSimHost> m_sim;
    TFormFixture m_f;
};

void TestSendBox::initTestCase()
{
    // Settings go to the temporary directory before the form exists, so the form never reads or
    // writes the user's real store.
    QVERIFY(m_dir.isValid());
    useTemporarySettings(m_dir);
    m_sim = std::make_unique<TSimHost>();
    m_f.create();
    // The connection is made once here and kept for all tests; each send below relies on it being
    // open and ready.
    QVERIFY(connectTcp(m_f, *m_sim));
    QVERIFY(m_f.waitReady());
}

void TestSendBox::init()
{
    // The clear handler is called directly rather than clicked.
    m_f.form->btnClrHistoryClick();
    // Forgets what the device received so far, including the connect sentences, so later
    // comparisons see only this test's traffic.
    m_sim->run([](TSimDevice &d) { d.clearReceived(); });
}

void TestSendBox::send(const QString &text)
{
    // Sets the text and clicks Send without waiting for the wire; callers use QTRY_ to wait for
    // the device.
    m_f.ui().cbSentence->setEditText(text);
    QTest::mouseClick(m_f.ui().btnSend, Qt::LeftButton);
}

QStringList TestSendBox::history() const
{
    QStringList items;
    // Items are read from index 0 up; the tests expect the newest entry at index 0.
    for (int i = 0; i < m_f.ui().cbSentence->count(); ++i)
        items << m_f.ui().cbSentence->itemText(i);
    return items;
}

void TestSendBox::sendsFramed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("wire");
    // A typed sentence without a leading $ gets one; an existing checksum is sent unchanged; a
    // sentence starting with ! keeps its ! and gets a checksum appended.
    QTest::newRow("no $: one is put in front") << "PKLVVER" << QByteArray("$PKLVVER*40");
    QTest::newRow("own checksum kept") << "$GPGLL,1*4D" << QByteArray("$GPGLL,1*4D");
    QTest::newRow("encapsulated") << "!AIVDM,1" << QByteArray("!AIVDM,1*4A");
}

void TestSendBox::sendsFramed()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, wire);
    send(typed);
    QTRY_COMPARE(receivedWithoutKeepAlives(*m_sim), Sentences{wire});
    // History holds the text as typed, not the framed form that went on the wire.
    QCOMPARE(history(), QStringList{typed});
}

void TestSendBox::historyIgnoresCase()
{
    send(QStringLiteral("$PKLVVER"));
    send(QStringLiteral("$GPGLL,1"));
    send(QStringLiteral("$pklvver"));
    // Sent every time; kept once and not moved up.
    QTRY_COMPARE(receivedWithoutKeepAlives(*m_sim),
                 (Sentences{"$PKLVVER*40", "$GPGLL,1*4D", "$pklvver*60"}));
    // "$pklvver" matches "$PKLVVER" regardless of case, so it is not added again and "$GPGLL,1"
    // stays in front.
    QCOMPARE(history(), (QStringList{"$GPGLL,1", "$PKLVVER"}));
}

void TestSendBox::historyKeepsTwenty()
{
    // Twenty-one sends against a history of twenty: the expected list runs from 21 down to 2, so
    // the oldest entry, 1, is dropped.
    for (int i = 1; i <= 21; ++i)
        send(QStringLiteral("$GPTXT,%1").arg(i));
    QStringList expected;
    for (int i = 21; i >= 2; --i)
        expected << QStringLiteral("$GPTXT,%1").arg(i);
    QCOMPARE(history(), expected);
    // After sending, the edit still shows the last sentence sent.
    QCOMPARE(m_f.ui().cbSentence->currentText(), QStringLiteral("$GPTXT,21"));
    QTRY_COMPARE(receivedWithoutKeepAlives(*m_sim).size(), 21);
}

void TestSendBox::enterSends()
{
    QLineEdit *edit = m_f.ui().cbSentence->lineEdit();
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("PKLVVER"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The second press goes to the combo box itself, not its line edit; both must send.
    QTest::keyClick(m_f.ui().cbSentence, Qt::Key_Enter);
    // One sentence per key press, whichever of the two widgets gets it.
    QTRY_COMPARE(receivedWithoutKeepAlives(*m_sim), (Sentences{"$PKLVVER*40", "$PKLVVER*40"}));
    // Waits a little so that any extra send, arriving late, would be counted.
    QTest::qWait(50);
    QCOMPARE(receivedWithoutKeepAlives(*m_sim).size(), 2);
    QCOMPARE(history(), QStringList{"PKLVVER"});
    // An empty box sends nothing.
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::qWait(50);
    QCOMPARE(receivedWithoutKeepAlives(*m_sim).size(), 2);
}

void TestSendBox::clearHistory()
{
    send(QStringLiteral("$GPTXT,1"));
    send(QStringLiteral("$GPTXT,2"));
    QTRY_COMPARE(receivedWithoutKeepAlives(*m_sim).size(), 2);
    QTest::mouseClick(m_f.ui().btnClrHistory, Qt::LeftButton);
    QCOMPARE(history(), QStringList{});
    // Clearing the history asks for no confirmation and shows no dialog.
    QVERIFY(m_f.dialogs.shown.isEmpty());
}

QTEST_MAIN(TestSendBox)
#include "tst_sendbox.moc"
