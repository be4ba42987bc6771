/*
 * Checks TSentence, the parser for one received NMEA 0183 line, and the framing, checksum,
 * character-set, talker-ID and bit helpers beside it. A TSentence is built from a raw line,
 * optionally with a unique ID to look for in a TAG block, and gives the text without line end, the
 * TAG block, the address, the split fields and a numeric reply kind. PKLV lines get fields and a
 * kind, while standard talker lines such as GPRMC keep text and address with no fields and kind 0.
 * FrameSentence and Checksum are compared against checksums carried by published sentences.
 */
#include "nmea/sentence.h"

#include <QTest>

class TestSentence : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesProprietaryReplies_data();
    void parsesProprietaryReplies();
    void otherTalkersHaveNoFields();
    void shortLinesAndMissingLineEnd();
    void tagBlock();
    void tagSource_data();
    void tagSource();
    void frameMatchesPublishedChecksums_data();
    void frameMatchesPublishedChecksums();
    void frameKeepsOwnChecksum();
    void checksumRange();
    void nmeaCharacterSet();
    void talkerIds_data();
    void talkerIds();
    void bits();
};

// Kinds are compared as ints, so these rows pin the numeric value of each reply kind, with 0 for a
// PKLV address the parser does not know.
void TestSentence::parsesProprietaryReplies_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<int>("kind");

    // A line with no comma has an empty Address but still one field holding the whole text, $
    // included.
    QTest::newRow("RDY") << QByteArray("$PKLVRDY\r\n") << QByteArray() << QList<QByteArray>{"$PKLVRDY"} << 1;
    // The carried checksum *00 is wrong, yet the line is parsed anyway and the checksum is cut
    // from the last field.
    QTest::newRow("VER, wrong checksum ignored")
        << QByteArray("$PKLVVER,3.10.1,Trevalo-3,123456,A013*00\r\n") << QByteArray("PKLVVER")
        << QList<QByteArray>{"$PKLVVER", "3.10.1", "Trevalo-3", "123456", "A013"} << 3;
    QTest::newRow("empty middle field") << QByteArray("$PKLVCF,R,,7\r\n") << QByteArray("PKLVCF")
                                        << QList<QByteArray>{"$PKLVCF", "R", "", "7"} << 6;
    // A trailing comma adds an empty last field, so every comma counts.
    QTest::newRow("trailing comma") << QByteArray("$PKLVCF,R,\r\n") << QByteArray("PKLVCF")
                                    << QList<QByteArray>{"$PKLVCF", "R", ""} << 6;
    // The start character stays in the first field and decides the kind: the same NP address gives
    // 23 after $ and 24 after !.
    QTest::newRow("dollar NP") << QByteArray("$PKLVNP,A,x\r\n") << QByteArray("PKLVNP")
                               << QList<QByteArray>{"$PKLVNP", "A", "x"} << 23;
    QTest::newRow("bang NP") << QByteArray("!PKLVNP,A,x\r\n") << QByteArray("PKLVNP")
                             << QList<QByteArray>{"!PKLVNP", "A", "x"} << 24;
    QTest::newRow("unknown PKLV") << QByteArray("$PKLVXYZ,1*22\r\n") << QByteArray("PKLVXYZ")
                                  << QList<QByteArray>{"$PKLVXYZ", "1"} << 0;
    // Addresses are matched whole, so MOB gets its own kind 25 rather than the kind of a shorter
    // address with the same start.
    QTest::newRow("MOB is not MB") << QByteArray("$PKLVMOB,R,123456789,A\r\n") << QByteArray("PKLVMOB")
                                   << QList<QByteArray>{"$PKLVMOB", "R", "123456789", "A"} << 25;
    // The TAG block is stripped first, then the address and fields are read from what follows; the
    // checksum is cut from the last field.
    QTest::newRow("every kind's address, after a TAG block")
        << QByteArray("\\s:MUX-0*55\\$PKLVCNV,R,00000003*11\r\n") << QByteArray("PKLVCNV")
        << QList<QByteArray>{"$PKLVCNV", "R", "00000003"} << 26;
}

void TestSentence::parsesProprietaryReplies()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, address);
    QFETCH(QList<QByteArray>, fields);
    QFETCH(int, kind);
    const TSentence s(line);
    QCOMPARE(s.Address, address);
    // QVERIFY stops the slot here on failure, so Fields is dereferenced only once hasFields()
    // holds.
    QVERIFY(s.hasFields());
    QCOMPARE(*s.Fields, fields);
    QCOMPARE(int(s.Kind), kind);
}

void TestSentence::otherTalkersHaveNoFields()
{
    // The text keeps its checksum but loses \r\n; the address is read, but no fields are split.
    const TSentence s("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    QCOMPARE(s.Text, QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"));
    QCOMPARE(s.Address, QByteArray("GPRMC"));
    QVERIFY(!s.hasFields());
    QCOMPARE(int(s.Kind), 0);

    // Every kind from 1 to ReplyKindCount must map back from its table address, so the table and
    // ReplyKindOf have to agree in order; entry 0 is not checked.
    for (int k = 1; k <= ReplyKindCount; ++k)
        QCOMPARE(int(ReplyKindOf(ReplyAddressTable[k])), k);
}

void TestSentence::shortLinesAndMissingLineEnd()
{
    QCOMPARE(TSentence("$PKLVRDY").Text, QByteArray("$PKLVR")); // last two characters always go
    // None of these leaves text once the last two characters are gone, and each gives empty Text
    // and TagBlock, no fields and kind 0.
    for (const char *line : {"", "\n", "\r\n", "$\r", "ab"}) {
        const TSentence s(line);
        QVERIFY(s.Text.isEmpty());
        QVERIFY(s.TagBlock.isEmpty());
        QVERIFY(!s.hasFields());
        QCOMPARE(int(s.Kind), 0);
    }
    // Binary noise never trips the parser.
    QByteArray noise;
    // Builds every byte value from 0 to 255 once, NUL included, so it is appended char by char
    // rather than taken from a C string.
    for (int i = 0; i < 256; ++i)
        noise += char(i);
    // After the noise come two backslashes, a bare $PKLV and stray * and , characters; only
    // non-empty Text is required.
    const TSentence s(noise + "\\\\$PKLV,*,\r\n");
    QVERIFY(!s.Text.isEmpty());
}

void TestSentence::tagBlock()
{
    // The second argument is the unique ID to match. A closed block is kept whole in TagBlock,
    // both backslashes included, and Text starts after it.
    const TSentence s("\\s:ABC-1*3C\\$GPGLL,4916.45,N,12311.12,W,225444,A,*1D\r\n", "ABC");
    QCOMPARE(s.TagBlock, QByteArray("\\s:ABC-1*3C\\"));
    QCOMPARE(s.Text, QByteArray("$GPGLL,4916.45,N,12311.12,W,225444,A,*1D"));
    QCOMPARE(s.Address, QByteArray("GPGLL"));

    // Without the closing backslash no TAG block is found: everything stays in Text and SourceKind
    // is 0.
    const TSentence open("\\s:ABC-1*3C$GPGLL,1\r\n", "ABC");
    QVERIFY(open.TagBlock.isEmpty());
    QCOMPARE(open.Text, QByteArray("\\s:ABC-1*3C$GPGLL,1"));
    QCOMPARE(int(open.SourceKind), 0);
}

void TestSentence::tagSource_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("uniqueId");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("number");

    // Kind 1 is a channel after '-', kind 2 a number after '#' (hex) or '=' (decimal); unset,
    // channel is 0 and number 255.
    QTest::newRow("channel") << QByteArray("\\s:MUX1-3*00\\") << QByteArray("MUX1") << 1 << 3 << 255;
    // A channel takes a single digit: "42" gives 4.
    QTest::newRow("channel reads one digit") << QByteArray("\\s:MUX1-42*00\\") << QByteArray("MUX1") << 1 << 4 << 255;
    QTest::newRow("hex number") << QByteArray("\\s:MUX1#1F*00\\") << QByteArray("MUX1") << 2 << 0 << 31;
    // Only the low byte of a hex number is kept: 0x1FF gives 255.
    QTest::newRow("hex low byte") << QByteArray("\\s:MUX1#1FF*00\\") << QByteArray("MUX1") << 2 << 0 << 255;
    QTest::newRow("decimal number") << QByteArray("\\s:MUX1=200*00\\") << QByteArray("MUX1") << 2 << 0 << 200;
    // The source value ends at the comma, so "#0A" reads 10 and the c: field is ignored.
    QTest::newRow("source first of several fields")
        << QByteArray("\\s:MUX1#0A,c:1234*00\\") << QByteArray("MUX1") << 2 << 0 << 10;
    // No digits, a stray non-digit, an unknown marker, another unique ID, an empty configured ID
    // or a missing value all give kind 0 with the defaults 0 and 255, never a partial value.
    QTest::newRow("no digits") << QByteArray("\\s:MUX1#*00\\") << QByteArray("MUX1") << 0 << 0 << 255;
    QTest::newRow("non-digit") << QByteArray("\\s:MUX1=2x*00\\") << QByteArray("MUX1") << 0 << 0 << 255;
    QTest::newRow("channel non-digit") << QByteArray("\\s:MUX1-x*00\\") << QByteArray("MUX1") << 0 << 0 << 255;
    QTest::newRow("other marker") << QByteArray("\\s:MUX1+3*00\\") << QByteArray("MUX1") << 0 << 0 << 255;
    QTest::newRow("other unique ID") << QByteArray("\\s:OTHER-3*00\\") << QByteArray("MUX1") << 0 << 0 << 255;
    QTest::newRow("no unique ID configured") << QByteArray("\\s:-3*00\\") << QByteArray() << 0 << 0 << 255;
    QTest::newRow("marker at the end") << QByteArray("\\s:MUX1") << QByteArray("MUX1") << 0 << 0 << 255;
}

void TestSentence::tagSource()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, uniqueId);
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(int, number);
    // Only the three source values are compared; the sentence appended after the tag is the same
    // for every row.
    const TSentence s(tag + "\\$GPHDT,1,T\r\n", uniqueId);
    QCOMPARE(int(s.SourceKind), kind);
    QCOMPARE(int(s.SourceChannel), channel);
    QCOMPARE(int(s.SourceNumber), number);
}

void TestSentence::frameMatchesPublishedChecksums_data()
{
    // Lines from published NMEA 0183 traffic, with the checksums they carry.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("GGA") << QByteArray("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
    QTest::newRow("RMC") << QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");
    QTest::newRow("GSA") << QByteArray("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39");
    QTest::newRow("GLL") << QByteArray("$GPGLL,4916.45,N,12311.12,W,225444,A,*1D");
    QTest::newRow("VDM") << QByteArray("!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C");
}

void TestSentence::frameMatchesPublishedChecksums()
{
    QFETCH(QByteArray, line);
    // The body is everything before '*', so FrameSentence must add '*', the two hex digits and
    // \r\n exactly as published.
    const QByteArray body = line.first(line.indexOf('*'));
    QCOMPARE(FrameSentence(body), line + "\r\n");
}

void TestSentence::frameKeepsOwnChecksum()
{
    QCOMPARE(FrameSentence("$PKLVCF,A"), QByteArray("$PKLVCF,A*") +
                                             QByteArray::number(Checksum("$PKLVCF,A", 9), 16).toUpper() + "\r\n");
    // A body that already holds '*' keeps whatever follows it, even nothing, and only gains \r\n;
    // empty input gives empty output, not a bare line end.
    QCOMPARE(FrameSentence("$PKLVVER*12"), QByteArray("$PKLVVER*12\r\n"));
    QCOMPARE(FrameSentence("$PKLVVER*"), QByteArray("$PKLVVER*\r\n"));
    QVERIFY(FrameSentence("").isEmpty());
    // Two digits, upper case, leading zero.
    QCOMPARE(FrameSentence("$A"), QByteArray("$A*41\r\n"));
    // 'A' xor 'A' is 0 and is written 00; control byte 0x0F is written 0F.
    QCOMPARE(FrameSentence("$AA"), QByteArray("$AA*00\r\n"));
    QCOMPARE(FrameSentence("$\x0f"), QByteArray("$\x0f*0F\r\n"));
}

void TestSentence::checksumRange()
{
    // Checksum XORs characters from index 1 up to the given length, skipping the start character:
    // length 1 gives 0, and a length past the end stops at the last character.
    QCOMPARE(int(Checksum("$AB", 1)), 0);
    QCOMPARE(int(Checksum("$AB", 2)), int('A'));
    QCOMPARE(int(Checksum("$AB", 3)), 'A' ^ 'B');
    QCOMPARE(int(Checksum("$AB", 99)), 'A' ^ 'B');
}

void TestSentence::nmeaCharacterSet()
{
    // Letters, digits, space and '}' pass, and empty text is valid.
    QVERIFY(IsNmeaText(QByteArray("Abc 123 xyz}")));
    QVERIFY(IsNmeaText(QByteArray()));
    // Appending each character after "ab" checks it at the end position; on failure the byte is
    // printed in hex.
    for (char c : {'!', '$', '*', ',', '\\', '^', '~', '\x7f', '\x1f', '\r', '\0'})
        QVERIFY2(!IsNmeaText(QByteArray("ab") + c), QByteArray(1, c).toHex());
    // A byte above 0x7F is refused while backtick and underscore pass.
    QVERIFY(!IsNmeaChar(char(0xC4)));
    QVERIFY(IsNmeaChar('`'));
    QVERIFY(IsNmeaChar('_'));
}

void TestSentence::talkerIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    // A talker ID must be exactly two characters: a leading P makes it proprietary whatever
    // follows, even a blank, digits are allowed, and a leading blank, one or three characters are
    // illegal; empty text has its own result.
    QTest::newRow("empty") << QString() << int(tiEmpty);
    QTest::newRow("GP") << QStringLiteral("GP") << int(tiValid);
    QTest::newRow("digits") << QStringLiteral("1A") << int(tiValid);
    QTest::newRow("PA") << QStringLiteral("PA") << int(tiProprietary);
    QTest::newRow("P blank") << QStringLiteral("P ") << int(tiProprietary);
    QTest::newRow("one char") << QStringLiteral("G") << int(tiIllegal);
    QTest::newRow("three") << QStringLiteral("GPS") << int(tiIllegal);
    QTest::newRow("blank first") << QStringLiteral(" A") << int(tiIllegal);
}

void TestSentence::talkerIds()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    QCOMPARE(int(CheckTalkerId(text)), result);
}

void TestSentence::bits()
{
    // Bit 31 is the top bit of the 32-bit word, so setting 31 and 0 gives 0x80000001, and clearing
    // 31 leaves bit 0 set.
    uint32_t w = 0;
    SetBit(w, 31, true);
    SetBit(w, 0, true);
    QCOMPARE(w, 0x80000001u);
    QVERIFY(TestBit(w, 31) && TestBit(w, 0) && !TestBit(w, 1));
    SetBit(w, 31, false);
    QCOMPARE(w, 1u);
}

QTEST_APPLESS_MAIN(TestSentence)
#include "tst_sentence.moc"
