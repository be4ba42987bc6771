// What the device receives, paced like a serial line: everything arrives,
// whole and in order, and what waits on the line when the connection goes
// is gone with it.

#include "nmea/sentence.h"
#include "sim/simhost.h"

#include <QTcpSocket>
#include <QTest>

class TestSimPacedInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arrivesWholeAndInOrder();
    void closedConnectionDropsWhatWaits();
};

namespace {

QByteArray numbered(int from, int count)
{
    QByteArray text;
    for (int i = from; i < from + count; ++i)
        text += FrameSentence("$GPTXT,01,01,02," + QByteArray::number(i));
    return text;
}

QList<QByteArray> expected(int count)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)
        out << FrameSentence("$GPTXT,01,01,02," + QByteArray::number(i)).chopped(2);
    return out;
}

} // namespace

void TestSimPacedInput::arrivesWholeAndInOrder()
{
    TSimHost sim;
    sim.setInputBaud(460800);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, sim.listenTcp());
    QVERIFY(s.waitForConnected(3000));
    // One large write, then small ones behind it on the same line.
    s.write(numbered(0, 40));
    for (int i = 40; i < 60; i += 4)
        s.write(numbered(i, 4));
    s.flush();
    QVERIFY(QTest::qWaitFor([&] { return sim.receivedSentences().size() >= 60; }, 5000));
    QCOMPARE(sim.receivedSentences(), expected(60));
    QCOMPARE(sim.checksumErrors(), 0);
}

void TestSimPacedInput::closedConnectionDropsWhatWaits()
{
    TSimHost sim;
    // Several seconds of line time at 9600 bit/s; the connection goes long
    // before the line is through.
    sim.setInputBaud(9600);
    const quint16 port = sim.listenTcp();
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(s.waitForConnected(3000));
        s.write(numbered(0, 300));
        QVERIFY(QTest::qWaitFor([&] { return !sim.receivedSentences().isEmpty(); }, 5000));
        s.disconnectFromHost();
    }
    // The next connection, unpaced, is answered at once and nothing of the
    // old one follows its command.
    sim.setInputBaud(0);
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(again.waitForConnected(3000));
    again.write("$PKLVVER*40\r\n");
    QVERIFY(again.waitForReadyRead(3000));
    const QList<QByteArray> got = sim.receivedSentences();
    QCOMPARE(got.last(), QByteArray("$PKLVVER*40"));
    QCOMPARE(got.mid(0, got.size() - 1), expected(int(got.size()) - 1));
    QVERIFY(got.size() < 300);
}

QTEST_GUILESS_MAIN(TestSimPacedInput)
#include "tst_simpacedinput.moc"
