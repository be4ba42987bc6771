/*
 * Checks how IniFile reads, edits and writes raw INI bytes, and how the comma-list helpers split
 * and quote items. Text goes in as bytes and is read back through section and key lookups that
 * ignore case. Edits go through writeString and removeSection, and toBytes serialises the result.
 * Several slots compare the bytes exactly, so they fix which lines an edit touches and which line
 * ends it writes. Each data-driven slot is paired with a _data function whose rows are read with
 * QFETCH.
 */
#include "config/inifile.h"

#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsSectionsAndValues();
    void listsKeysInFileOrder();
    void readInteger_data();
    void readInteger();
    void rewritesOnlyWhatItChanges();
    void writeReplacesAndAppends();
    void valuesStayOnOneLine();
    void splitCommaText_data();
    void splitCommaText();
    void quotedItemsReadBack_data();
    void quotedItemsReadBack();
};

void TestIniFile::readsSectionsAndValues()
{
    // Section and key lookups ignore case, and values lose surrounding blanks and tabs. Only the
    // first '=' splits key from value. Lines without '=', with an empty key, or starting with ';'
    // give no entry, and the last line may lack its line end.
    const IniFile ini(QByteArray("top=1\r\n"
                                 "[Configuration]\r\n"
                                 "Baud In1 = 4 \t\r\n"
                                 "Unique ID=a=b\n"
                                 "noequals\r\n"
                                 "=nokey\r\n"
                                 ";Baud In2=9\r\n"
                                 "  [ Other ]  \n"
                                 "Baud In1=7"));
    QCOMPARE(ini.readString("configuration", "BAUD IN1"), QByteArray("4"));
    QCOMPARE(ini.readString("Configuration", "Unique ID"), QByteArray("a=b"));
    QCOMPARE(ini.readString("Configuration", "Baud In2", "none"), QByteArray("none"));
    QCOMPARE(ini.readString("Other", "baud in1"), QByteArray("7"));
    // A key above the first header belongs to no section, so value() yields nothing for it under
    // Configuration.
    QVERIFY(!ini.value("Configuration", "top"));
    QVERIFY(ini.hasSection("OTHER"));
    QVERIFY(!ini.hasSection("Routing"));
}

void TestIniFile::listsKeysInFileOrder()
{
    // Two headers that differ only in case merge into one section whose keys keep file order: R02
    // and R01 from the first, Z from the second, while R9 under [x] stays out.
    const IniFile ini(QByteArray("[Routing]\r\nR02=b\r\nR01=a\r\n[x]\r\nR9=x\r\n[routing]\r\nZ=c\r\n"));
    QCOMPARE(ini.keys("ROUTING"), (QList<QByteArray>{"R02", "R01", "Z"}));
    QCOMPARE(ini.entries("Routing").last(), (IniFile::Entry{"Z", "c"}));
    QVERIFY(ini.keys("missing").isEmpty());
}

void TestIniFile::readInteger_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("12") << 12;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    // Hex needs a '$', '0x' or '0X' prefix, so '$1f' is 31. Values are 32-bit patterns: 0XFFFFFFFF
    // reads back as -1, while 4294967296 (2^32) or nine hex digits overflow and give the default
    // 99.
    QTest::newRow("dollar hex") << QByteArray("$1f") << 31;
    QTest::newRow("0x hex") << QByteArray("0x10") << 16;
    QTest::newRow("0X hex") << QByteArray("0XFFFFFFFF") << -1;
    QTest::newRow("bare hex is not decimal") << QByteArray("1F") << 99;
    QTest::newRow("empty") << QByteArray("") << 99;
    QTest::newRow("inner blank") << QByteArray("1 2") << 99;
    QTest::newRow("too big") << QByteArray("4294967296") << 99;
    QTest::newRow("hex too big") << QByteArray("$100000000") << 99;
    QTest::newRow("prefix only") << QByteArray("$") << 99;
}

void TestIniFile::readInteger()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    // The row's text becomes the value of K in section S; a missing key returns the caller's
    // default unchanged.
    const IniFile ini("[S]\r\nK=" + text + "\r\n");
    QCOMPARE(ini.readInteger("S", "K", 99), expected);
    QCOMPARE(ini.readInteger("S", "missing", 5), 5);
}

void TestIniFile::rewritesOnlyWhatItChanges()
{
    const QByteArray foreign = "; comment\n[Mine]\r\nA=1\n\r\n[Keep]\nodd line\r\nB = 2 \n[mine]\r\nC=3";
    IniFile ini(foreign);
    // With no edits, toBytes returns the input byte for byte, including mixed LF and CRLF ends,
    // comments and odd lines.
    QCOMPARE(ini.toBytes(), foreign);
    // Removal ignores case and drops both the [Mine] and [mine] blocks, including the blank CRLF
    // line that sat before [Keep].
    ini.removeSection("MINE");
    QCOMPARE(ini.toBytes(), QByteArray("; comment\n[Keep]\nodd line\r\nB = 2 \n"));
    // Writing into a missing section appends a new header and key at the end, with CRLF ends.
    ini.writeString("Mine", "A", "9");
    QCOMPARE(ini.toBytes(), QByteArray("; comment\n[Keep]\nodd line\r\nB = 2 \n[Mine]\r\nA=9\r\n"));

    // A last line without its line end gets one before anything follows it.
    IniFile unterminated(QByteArray("[Keep]\nB=2"));
    unterminated.writeString("New", "K", "v");
    QCOMPARE(unterminated.toBytes(), QByteArray("[Keep]\nB=2\r\n[New]\r\nK=v\r\n"));
}

void TestIniFile::writeReplacesAndAppends()
{
    IniFile ini(QByteArray("[S]\r\nA=1\r\n\r\n[T]\r\nX=1\r\n"));
    // Replacing a key rewrites that line with the caller's spelling ('a=2'). A new key lands after
    // the section's last entry, ahead of the blank line before [T].
    ini.writeString("s", "a", "2");
    ini.writeString("S", "B", "3");
    QCOMPARE(ini.toBytes(), QByteArray("[S]\r\na=2\r\nB=3\r\n\r\n[T]\r\nX=1\r\n"));
}

void TestIniFile::valuesStayOnOneLine()
{
    IniFile ini;
    // Each CR and each LF in a value becomes a blank, so CRLF turns into two blanks and no header
    // can start a new line. Reading the result back finds no Routing section.
    ini.writeString("S", "K", "a\r\n[Routing]\r\nR01=x");
    QCOMPARE(ini.toBytes(), QByteArray("[S]\r\nK=a  [Routing]  R01=x\r\n"));
    QVERIFY(!IniFile(ini.toBytes()).hasSection("Routing"));
}

void TestIniFile::splitCommaText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("items");
    QTest::newRow("route") << QByteArray("GPRMC,01,00,01,0000000000000000")
                           << QList<QByteArray>{"GPRMC", "01", "00", "01", "0000000000000000"};
    // Blanks split items just as commas do, so 'T1 A' becomes two items.
    QTest::newRow("blanks separate") << QByteArray("1,2,H,I,0,0,C,C,T1 A")
                                     << QList<QByteArray>{"1", "2", "H", "I", "0", "0", "C", "C", "T1", "A"};
    QTest::newRow("blanks around commas") << QByteArray(" a , b ") << QList<QByteArray>{"a", "b"};
    // Consecutive commas and a trailing comma each produce an empty item, yet blanks next to a
    // comma do not.
    QTest::newRow("empty items") << QByteArray("a,,b,") << QList<QByteArray>{"a", "", "b", ""};
    QTest::newRow("leading comma") << QByteArray(",a") << QList<QByteArray>{"", "a"};
    // Inside quotes, commas and blanks are kept, and a doubled quote stands for one quote
    // character.
    QTest::newRow("quotes group") << QByteArray("a,\"T1 A,\"\"x\"\"\",b")
                                  << QList<QByteArray>{"a", "T1 A,\"x\"", "b"};
    QTest::newRow("unclosed quote") << QByteArray("a,\"b c") << QList<QByteArray>{"a", "b c"};
    QTest::newRow("text after quote") << QByteArray("\"ab\"cd") << QList<QByteArray>{"ab", "cd"};
    QTest::newRow("empty") << QByteArray("") << QList<QByteArray>{};
    // The literal is split after \x01 so that 'b' is not read as a further hex digit of the
    // escape; the explicit length 3 keeps all three bytes.
    QTest::newRow("control bytes separate") << QByteArray("a\x01" "b", 3) << QList<QByteArray>{"a", "b"};
}

void TestIniFile::splitCommaText()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, items);
    QCOMPARE(::splitCommaText(text), items);
}

void TestIniFile::quotedItemsReadBack_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("ENGINE") << QByteArray("ENGINE");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("blank") << QByteArray("T1 A") << QByteArray("\"T1 A\"");
    QTest::newRow("comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
    QTest::newRow("quote") << QByteArray("a\"b") << QByteArray("\"a\"\"b\"");
    QTest::newRow("leading blank") << QByteArray(" x") << QByteArray("\" x\"");
}

void TestIniFile::quotedItemsReadBack()
{
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, written);
    QCOMPARE(quoteCommaItem(item), written);
    // Placing the written form between two other items shows that splitCommaText gives back
    // exactly the original item, the empty one included.
    QCOMPARE(::splitCommaText("1," + written + ",2"), (QList<QByteArray>{"1", item, "2"}));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
