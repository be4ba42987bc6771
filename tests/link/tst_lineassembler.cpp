/*
 * Checks that TLineAssembler cuts a byte stream into lines that begin at '$', '!' or '\\' and end
 * at an LF. It drops bytes before the first start character, CR LF gaps, and any line with 255 or
 * more characters before its LF. The data-driven test feeds each wire whole, byte by byte and
 * split at several cuts, and expects the same lines each time. Two further tests check that a
 * partial line carries over between feeds and that reset discards it.
 */
#include "link/lineassembler.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestLineAssembler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void lineSpansFeeds();
    void resetDropsPartialLine();
};

// Gives exactly length characters counting the leading '$', so longSentence(254) is '$' plus 253
// fill bytes; length must be at least 1.
static QByteArray longSentence(int length, char fill = 'A')
{
    return '$' + QByteArray(length - 1, fill);
}

void TestLineAssembler::lines_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<Lines>("expected");

    QTest::newRow("one sentence") << QByteArray("$GPGLL,5300.97914,N,00259.98174,E,125926,A*28\r\n")
                                  << Lines{"$GPGLL,5300.97914,N,00259.98174,E,125926,A*28\r\n"};
    QTest::newRow("all three start characters")
        << QByteArray("!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n\\s:KLV,c:1*4C\\$IIHDG,1\r\n")
        << Lines{"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n", "\\s:KLV,c:1*4C\\$IIHDG,1\r\n"};
    QTest::newRow("bytes before the first start character dropped")
        << QByteArray("0259.98174,E,125926,A*28\r\n$PKLVRDY\r\n") << Lines{"$PKLVRDY\r\n"};
    QTest::newRow("CR LF between sentences makes no line")
        << QByteArray("$A\r\n\r\n\r\n$B\r\n") << Lines{"$A\r\n", "$B\r\n"};
    // Once a line has begun, a start character does not open a new line before the LF, so '$GPRMC'
    // stays inside the first line.
    QTest::newRow("second start character kept inside a line")
        << QByteArray("$GPGGA,12$GPRMC,1\r\n") << Lines{"$GPGGA,12$GPRMC,1\r\n"};
    QTest::newRow("bare LF ends a line") << QByteArray("$A\n") << Lines{"$A\n"};
    QTest::newRow("no LF yet") << QByteArray("$PKLVVER,3.10\r") << Lines{};
    // 254 characters plus LF is the longest line delivered; with one more, the whole line is
    // dropped up to its LF while the next line still comes out.
    QTest::newRow("254 characters and LF delivered")
        << longSentence(254) + '\n' + "$B\r\n" << Lines{longSentence(254) + '\n', "$B\r\n"};
    QTest::newRow("255 characters and LF dropped, next line kept")
        << longSentence(255) + '\n' + "$B\r\n" << Lines{"$B\r\n"};
    // A start character past the limit does not begin a new line: everything up to the next LF
    // goes with the overlong line, so $C is lost and only $D comes out.
    QTest::newRow("start character after 255 goes with the long line")
        << longSentence(255) + "$C\r\n$D\r\n" << Lines{"$D\r\n"};
    QTest::newRow("overlong without LF then a line")
        << longSentence(400) + "\r\n$E\r\n" << Lines{"$E\r\n"};
}

void TestLineAssembler::lines()
{
    QFETCH(QByteArray, wire);
    QFETCH(Lines, expected);

    // However the bytes are cut into reads, the lines come out the same.
    {
        TLineAssembler assembler;
        Lines out;
        assembler.feed(wire, out);
        QCOMPARE(out, expected);
    }
    {
        TLineAssembler assembler;
        Lines out;
        for (char c : wire)
            assembler.feed(&c, 1, out);
        QCOMPARE(out, expected);
    }
    // Cuts at 1, 8, 15 and so on land inside lines, between CR and LF and within long runs; with a
    // wire of one byte or less the loop does not run.
    for (qsizetype cut = 1; cut < wire.size(); cut += 7) {
        TLineAssembler assembler;
        Lines out;
        assembler.feed(wire.left(cut), out);
        assembler.feed(wire.mid(cut), out);
        QCOMPARE(out, expected);
    }
}

void TestLineAssembler::lineSpansFeeds()
{
    TLineAssembler assembler;
    Lines out;
    assembler.feed(QByteArray("$GPRMC,1"), out);
    QVERIFY(out.isEmpty());
    QVERIFY(assembler.inLine());
    // The trailing '$GP' starts a new partial line that stays buffered, so only the completed
    // sentence comes out.
    assembler.feed(QByteArray("23\r\n$GP"), out);
    QCOMPARE(out, Lines{"$GPRMC,123\r\n"});
}

void TestLineAssembler::resetDropsPartialLine()
{
    TLineAssembler assembler;
    Lines out;
    assembler.feed(QByteArray("$PKLVL"), out);
    // With '$PKLVL' gone, 'DR,01\r\n' has no start character and is dropped like bytes before a
    // first line.
    assembler.reset();
    assembler.feed(QByteArray("DR,01\r\n$PKLVRDY\r\n"), out);
    QCOMPARE(out, Lines{"$PKLVRDY\r\n"});
}

QTEST_APPLESS_MAIN(TestLineAssembler)
#include "tst_lineassembler.moc"
