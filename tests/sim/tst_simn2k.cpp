// The simulated NMEA 2000 bus behind the multiplexer.

#include "nmea/sentence.h"
#include "sim/simdevice.h"
#include "sim/simn2kbus.h"
#include "simprobe.h"

#include <QTest>

// Sends NMEA 2000 requests and commands through TSimProbe and checks the sentences the simulated
// bus answers with.
class TestSimN2K : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nameLayout();
    void addressClaims();
    void addressClaimOfOneDevice();
    void productInformation();
    void productInformationSourceReadsBack();
    void otherPgnsAreNotAnswered();
    void addressChange_data();
    void addressChange();
    void instanceChange();
    void converterOnRequest();
    void newDeviceClaims();
    void silentDevice();
    void answerStopsAfterPartB();
    void fieldTextsAreCleaned();
    void noBusWithoutN2K();
};

namespace {
// The address claims of the six default bus devices, in ascending address order: NAME in hex, then
// address.
const QList<QByteArray> Claims = {
    "$PKLVNC,R,C078BE001CA1CF4C,3*4A",  "$PKLVNC,R,C0788C00E7E1A3F1,10*77", "$PKLVNC,R,C0F082002FA1A7E2,17*7E",
    "$PKLVNC,R,C0789600E821A000,24*08", "$PKLVNC,R,C0F082002FA1B3B5,35*79", "$PKLVNC,R,C0788C0036A1C379,40*7A"};
} // namespace

void TestSimN2K::nameLayout()
{
    // For this NAME the low 32 bits are 0x2FA1A7E2, and 0x2FA1A7E2 >> 21 = 0x17D = 381.
    const uint64_t name = SimN2KName(0x1A7E2, 381, 7, 130, 120, 9);
    QCOMPARE(name, 0xC9F082072FA1A7E2ull);
    TSimN2KDevice d;
    d.name = name;
    QCOMPARE(d.manufacturer(), uint16_t(381)); // bits 21 to 31
    QCOMPARE(d.deviceInstance(), uint8_t(7));  // byte 4
    QCOMPARE(d.systemInstance(), uint8_t(9));  // low four bits of byte 7
}

void TestSimN2K::addressClaims()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // Requesting PGN 60928 from address 255 makes every device on the bus send its claim.
    probe.send("$PKLVNR,60928,255*1A");
    QCOMPARE(probe.takeLines(), Claims);
}

void TestSimN2K::addressClaimOfOneDevice()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // Only the device at address 17, the third in the list, answers.
    probe.send("$PKLVNR,60928,17*2E");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{Claims[2]});
}

void TestSimN2K::productInformation()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // The tag block carries the source address in hex: 17 becomes "#11", as 50 becomes "#32"
    // further down.
    probe.send("$PKLVNR,126996,17*18");
    QCOMPARE(probe.takeLines(), (QList<QByteArray>{
                                    "\\s:TVL3SIM#11*40\\$PKLVNP,A,17,2.100,5120,2,3*72",
                                    "\\s:TVL3SIM#11*40\\$PKLVNP,B,WS320,116255*40",
                                    "\\s:TVL3SIM#11*40\\$PKLVNP,C,1100    1000 B000002,1 9D01 *5C",
                                }));
}

void TestSimN2K::productInformationSourceReadsBack()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    probe.send("$PKLVNR,126996,255*2C");
    const QList<QByteArray> lines = probe.takeLines();
    // Three parts for each of the six devices, grouped by device in bus order.
    QCOMPARE(lines.size(), 3 * 6);
    for (int i = 0; i < lines.size(); ++i) {
        // Parsing with the device's own source name must yield a numeric source equal to the
        // sending device's address.
        const TSentence s(lines[i] + "\r\n", "TVL3SIM");
        QCOMPARE(s.Kind, rkNP);
        QCOMPARE(s.SourceKind, skNumber);
        QCOMPARE(s.SourceNumber, device.bus().devices().at(i / 3).address);
        // Within each device's group the part letters run A, B, C.
        QCOMPARE(s.Fields->at(1), QByteArray(1, "ABC"[i % 3]));
        QVERIFY(TSimLineInput::checksumOk(lines[i]));
    }
}

void TestSimN2K::otherPgnsAreNotAnswered()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // PGN 129029 is not answered and address 99 has no device; neither request produces output or
    // counts as a checksum error.
    probe.send("$PKLVNR,129029,255*2E");
    probe.send("$PKLVNR,60928,99*28");
    QCOMPARE(probe.pending(), 0);
    QCOMPARE(device.checksumErrors(), 0);
}

void TestSimN2K::addressChange_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<QByteArray>>("claims");
    // Address 60 is free, so the device moves there and sends the only claim.
    QTest::newRow("free address") << QByteArray("$PKLVNC,C,C0F082002FA1A7E2,60*6F")
                                  << QList<QByteArray>{"$PKLVNC,R,C0F082002FA1A7E2,60*7E"};
    // The lower NAME keeps a contested address; the other one moves on.
    QTest::newRow("held by a lower NAME")
        << QByteArray("$PKLVNC,C,C0F082002FA1A7E2,3*5A")
        << QList<QByteArray>{"$PKLVNC,R,C078BE001CA1CF4C,3*4A", "$PKLVNC,R,C0F082002FA1A7E2,4*4C"};
    // The commanded device, with the lower NAME, takes 17, and the previous holder, with the
    // higher NAME, moves to 18.
    QTest::newRow("held by a higher NAME")
        << QByteArray("$PKLVNC,C,C078BE001CA1CF4C,17*6E")
        << QList<QByteArray>{"$PKLVNC,R,C078BE001CA1CF4C,17*7F", "$PKLVNC,R,C0F082002FA1A7E2,18*71"};
}

void TestSimN2K::addressChange()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<QByteArray>, claims);
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    probe.send(command);
    QCOMPARE(probe.takeLines(), claims);
    // The bus answers from the new addresses.
    probe.send("$PKLVNR,60928,255*1A");
    const QList<QByteArray> all = probe.takeLines();
    for (const QByteArray &claim : claims)
        QVERIFY(all.contains(claim));
    // Still six claims, so moving a device neither added nor duplicated one.
    QCOMPARE(all.size(), 6);
}

void TestSimN2K::instanceChange()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    // Sets device instance 5 and system instance 3 on address 17; the NAME's byte 4 becomes 05 and
    // its top byte C3, and a new claim goes out.
    probe.send("$PKLVNI,17,5,3*2A");
    QCOMPARE(probe.takeLines(), QList<QByteArray>{"$PKLVNC,R,C3F082052FA1A7E2,17*78"});
    const TSimN2KDevice &d = device.bus().devices().at(device.bus().indexOfAddress(17));
    QCOMPARE(d.deviceInstance(), uint8_t(5));
    QCOMPARE(d.systemInstance(), uint8_t(3));
}

void TestSimN2K::converterOnRequest()
{
    TSimSettings s = quickSettings();
    // Without stngConverter nothing sits at address 50.
    QVERIFY(TSimDevice(s).bus().indexOfAddress(50) < 0);
    s.stngConverter = true;
    TSimDevice device(s);
    TSimProbe probe(device);
    probe.send("$PKLVNR,126996,50*1B");
    QCOMPARE(probe.takeLines(), (QList<QByteArray>{
                                    "\\s:TVL3SIM#32*41\\$PKLVNP,A,50,1.300,16763,1,1*42",
                                    "\\s:TVL3SIM#32*41\\$PKLVNP,B,E70001,0150123*36",
                                    "\\s:TVL3SIM#32*41\\$PKLVNP,C,2.02,SeaTalk-STNG Converter*48",
                                }));
    const TSimN2KDevice &d = device.bus().devices().last();
    QCOMPARE(d.manufacturer(), SimStngManufacturer);
    QCOMPARE(d.productCode, SimStngProductCode);
}

void TestSimN2K::newDeviceClaims()
{
    TSimDevice device(quickSettings());
    TSimProbe probe(device);
    TSimN2KDevice d = TSimN2KBus::stngConverter();
    device.addBusDevice(d);
    // Adding a device makes it send one claim, and the bus grows from six to seven devices.
    QCOMPARE(probe.takeLines().size(), 1);
    QCOMPARE(device.bus().devices().size(), 7);
}

void TestSimN2K::silentDevice()
{
    TSimDevice device(quickSettings());
    // Index 2 is the device at address 17.
    device.bus().devices()[2].answersProductInfo = false;
    TSimProbe probe(device);
    probe.send("$PKLVNR,126996,17*18");
    QCOMPARE(probe.pending(), 0);
    probe.send("$PKLVNR,60928,17*2E"); // it still claims its address
    QCOMPARE(probe.takeLines(), QList<QByteArray>{Claims[2]});
}

void TestSimN2K::answerStopsAfterPartB()
{
    TSimDevice device(quickSettings());
    // Only parts A and B are sent for this device.
    device.bus().devices()[2].productInfoParts = 2;
    TSimProbe probe(device);
    probe.send("$PKLVNR,126996,17*18");
    QCOMPARE(probe.takeLines(), (QList<QByteArray>{
                                    "\\s:TVL3SIM#11*40\\$PKLVNP,A,17,2.100,5120,2,3*72",
                                    "\\s:TVL3SIM#11*40\\$PKLVNP,B,WS320,116255*40",
                                }));
}

void TestSimN2K::fieldTextsAreCleaned()
{
    TSimN2KDevice d;
    d.address = 5;
    // In the texts the comma becomes a space and "*$" becomes two spaces, so that the fields
    // cannot break the sentence.
    d.softwareVersion = "1.090, 2.690";
    d.modelVersion = "NGT-1-USB  [5]*$";
    // Forty characters, of which only the first 32 appear in part B.
    d.modelId = QByteArray(40, 'M');
    const QList<QByteArray> texts = TSimN2KBus::productInfoTexts(d, "U");
    QVERIFY(texts[1].contains("$PKLVNP,B," + QByteArray(32, 'M') + ','));
    QVERIFY(texts[2].endsWith("$PKLVNP,C,1.090  2.690,NGT-1-USB  [5]  "));
}

void TestSimN2K::noBusWithoutN2K()
{
    // The Usb model has no NMEA 2000 bus, and emptyBus gives a bus with no devices; neither
    // answers a claim request.
    TSimDevice device(quickSettings(TSimModel::Usb));
    TSimProbe probe(device);
    probe.send("$PKLVNR,60928,255*1A");
    QCOMPARE(probe.pending(), 0);
    QCOMPARE(device.checksumErrors(), 0);
    TSimSettings s = quickSettings();
    s.emptyBus = true;
    TSimDevice empty(s);
    TSimProbe emptyProbe(empty);
    emptyProbe.send("$PKLVNR,60928,255*1A");
    QCOMPARE(emptyProbe.pending(), 0);
}

QTEST_GUILESS_MAIN(TestSimN2K)
#include "tst_simn2k.moc"
