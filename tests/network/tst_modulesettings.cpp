// The checks of the IP assignment and the network settings, and the steps
// that verify a module after a write.

#include "network/ipv4.h"
#include "network/moduleformat.h"
#include "network/modulesettings.h"

#include <QTest>

class TestModuleSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseAddress_data();
    void parseAddress();
    void assignIP_data();
    void assignIP();
    void settingsChecks_data();
    void settingsChecks();
    void verification_data();
    void verification();
    void verificationAddress_data();
    void verificationAddress();
};

void TestModuleSettings::parseAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // empty: refused
    // The rows show strict dotted-quad parsing: four decimal parts of 0..255, leading zeros
    // accepted and dropped when formatted ("010" gives 10), and no blanks, signs, empty parts or
    // names.
    QTest::newRow("plain") << "192.168.1.40"
                           << "192.168.1.40";
    QTest::newRow("zero") << "0.0.0.0"
                          << "0.0.0.0";
    QTest::newRow("leading zero") << "010.1.1.1"
                                  << "10.1.1.1";
    QTest::newRow("three parts") << "10.0.1"
                                 << "";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "";
    QTest::newRow("octet too big") << "256.1.1.1"
                                   << "";
    QTest::newRow("blank") << " 1.2.3.4"
                           << "";
    QTest::newRow("empty part") << "1..3.4"
                                << "";
    QTest::newRow("name") << "localhost"
                          << "";
    QTest::newRow("sign") << "+1.2.3.4"
                          << "";
}

void TestModuleSettings::parseAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    // Refused text gives no address, and so the empty string that the "parsed" column uses for
    // refusal.
    const auto a = ParseIPv4(text);
    QCOMPARE(a ? FormatIPv4(*a) : QString(), parsed);
}

void TestModuleSettings::assignIP_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("invalid"); // the field that takes the focus
    const QString mac = QStringLiteral("00-20-4A-C9-19-08");
    QTest::newRow("10.0.0.1") << mac << "10.0.0.1" << int(TAssignIPCheck::None);
    QTest::newRow("0.0.0.0 without octet test") << mac << "0.0.0.0" << int(TAssignIPCheck::None);
    QTest::newRow("254.0.0.254") << mac << "254.0.0.254" << int(TAssignIPCheck::None);
    QTest::newRow("0.1.2.3") << mac << "0.1.2.3" << int(TAssignIPCheck::IP);
    QTest::newRow("10.0.0.255") << mac << "10.0.0.255" << int(TAssignIPCheck::IP);
    QTest::newRow("255.1.1.1") << mac << "255.1.1.1" << int(TAssignIPCheck::IP);
    QTest::newRow("10.0.0.0") << mac << "10.0.0.0" << int(TAssignIPCheck::IP);
    QTest::newRow("not an address") << mac << "10.0.0" << int(TAssignIPCheck::IP);
    QTest::newRow("empty address") << mac << "" << int(TAssignIPCheck::IP);
    // The MAC must be exactly 17 characters, with '-' separators; colons and wrong lengths point
    // the focus at the MAC field.
    QTest::newRow("colon separators") << "00:20:4A:C9:19:08"
                                      << "10.0.0.1" << int(TAssignIPCheck::MAC);
    QTest::newRow("16 characters") << "00-20-4A-C9-19-0"
                                   << "10.0.0.1" << int(TAssignIPCheck::MAC);
    QTest::newRow("18 characters") << "00-20-4A-C9-19-080"
                                   << "10.0.0.1" << int(TAssignIPCheck::MAC);
    QTest::newRow("empty MAC") << ""
                               << "10.0.0.1" << int(TAssignIPCheck::MAC);
    // The MAC bytes are read after the address: the IP edit takes the focus.
    QTest::newRow("last byte not hex") << "00-20-4A-C9-19-0G"
                                       << "10.0.0.1" << int(TAssignIPCheck::IP);
    QTest::newRow("fifth byte not hex") << "00-20-4A-C9-X9-08"
                                        << "10.0.0.1" << int(TAssignIPCheck::IP);
}

void TestModuleSettings::assignIP()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(int, invalid);
    const TAssignIPCheck check = CheckAssignIP(mac, ip);
    QCOMPARE(int(check.invalid), invalid);
    // A valid check carries a message of exactly IpAssignmentSize bytes, and a refused one carries
    // an empty message.
    QCOMPARE(check.message.size(), check.valid() ? NetModule::IpAssignmentSize : 0);
}

void TestModuleSettings::settingsChecks_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("protocol"); // tcp, broadcast, directed:<dest>
    QTest::addColumn<int>("storedPort");   // -1: refused
    const QString m24 = QStringLiteral("255.255.255.0");
    QTest::newRow("192.168.1.1/24") << "192.168.1.1" << m24 << "10110"
                                    << "tcp" << 10110;
    QTest::newRow("host part zero") << "192.168.1.0" << m24 << "10110"
                                    << "tcp" << -1;
    QTest::newRow("host part ones") << "192.168.1.255" << m24 << "10110"
                                    << "tcp" << -1;
    QTest::newRow("no address skips host test") << "0.0.0.0" << m24 << "10110"
                                                << "tcp" << 10110;
    QTest::newRow("mask 255.0.255.0") << "10.0.0.1"
                                      << "255.0.255.0"
                                      << "10110"
                                      << "tcp" << -1;
    QTest::newRow("mask /32 leaves no host") << "10.0.0.1"
                                             << "255.255.255.255"
                                             << "10110"
                                             << "tcp" << -1;
    QTest::newRow("mask /0") << "10.0.0.1"
                             << "0.0.0.0"
                             << "10110"
                             << "tcp" << 10110;
    QTest::newRow("mask not an address") << "10.0.0.1"
                                         << "255.255.255"
                                         << "10110"
                                         << "tcp" << -1;
    QTest::newRow("address not an address") << "10.0.0.300" << m24 << "10110"
                                            << "tcp" << -1;
    // The port is read as a number and cut to 16 bits: 70000 − 65536 = 4464, 65536 gives 0 and −1
    // gives 65535. Text, an empty port or a trailing blank is refused.
    QTest::newRow("port 70000") << "10.0.0.1" << m24 << "70000"
                                << "tcp" << 4464;
    QTest::newRow("port 65536") << "10.0.0.1" << m24 << "65536"
                                << "tcp" << 0;
    QTest::newRow("port -1") << "10.0.0.1" << m24 << "-1"
                             << "tcp" << 65535;
    QTest::newRow("port text") << "10.0.0.1" << m24 << "port"
                               << "tcp" << -1;
    QTest::newRow("port empty") << "10.0.0.1" << m24 << ""
                                << "tcp" << -1;
    QTest::newRow("port with blank") << "10.0.0.1" << m24 << "10110 "
                                     << "tcp" << -1;
    // A directed UDP destination must be an address. With broadcast, the text after ':' is
    // ignored.
    QTest::newRow("directed") << "10.0.0.1" << m24 << "2000"
                              << "directed:10.0.0.9" << 2000;
    QTest::newRow("directed nowhere") << "10.0.0.1" << m24 << "2000"
                                      << "directed:x" << -1;
    QTest::newRow("broadcast ignores destination") << "10.0.0.1" << m24 << "2000"
                                                   << "broadcast:x" << 2000;
}

void TestModuleSettings::settingsChecks()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, port);
    QFETCH(QString, protocol);
    QFETCH(int, storedPort);
    TModuleSettings s;
    s.ip = ip;
    s.mask = mask;
    s.gateway = QStringLiteral("10.0.0.254");
    s.port = port;
    // "tcp" clears udp; "broadcast..." and "directed..." set it, and only "directed..." sets
    // directed. The text after ':' becomes the destination, which is empty for "tcp".
    s.udp = protocol != QLatin1String("tcp");
    s.directed = protocol.startsWith(QLatin1String("directed"));
    s.destination = protocol.section(QLatin1Char(':'), 1);
    // The starting record is filled with 0x5A, so the build is made on top of an existing record
    // of SetupRecordSize bytes, not on an empty one.
    const QByteArray before(NetModule::SetupRecordSize, '\x5A');
    const auto record = BuildModuleRecord(s, before);
    // −1 stands for a refused build, matching the rows' "storedPort".
    QCOMPARE(record ? int(RecordWord(*record, NetModule::LocalPortAt)) : -1, storedPort);
    // In every built record the remote port word equals the local port word.
    if (record)
        QCOMPARE(RecordWord(*record, NetModule::RemotePortAt),
                 RecordWord(*record, NetModule::LocalPortAt));
}

void TestModuleSettings::verification_data()
{
    // By the rows: steps 1 to 10 only wait, each step from 11 on makes one attempt, the run stops
    // at the first success, and 20 is the last step. Example: success at 15 gives attempts at
    // 11..15, that is five.
    QTest::addColumn<int>("acceptsAt"); // the first step whose attempt succeeds; 0 never
    QTest::addColumn<bool>("verified");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("lastStep");
    QTest::newRow("at once") << 11 << true << 1 << 11;
    QTest::newRow("step 15") << 15 << true << 5 << 15;
    QTest::newRow("step 20") << 20 << true << 10 << 20;
    QTest::newRow("never") << 0 << false << 10 << 20;
}

void TestModuleSettings::verification()
{
    QFETCH(int, acceptsAt);
    QFETCH(bool, verified);
    QFETCH(int, attempts);
    QFETCH(int, lastStep);
    int step = 0, waits = 0, tries = 0;
    QList<int> steps;
    // The step callback records each number and remembers it, so the attempt callback succeeds
    // exactly at `acceptsAt`; 0 never matches, as steps start at 1.
    const bool result = RunVerification({[&](int n) {
                                             steps << n;
                                             step = n;
                                         },
                                         [&] { ++waits; },
                                         [&] {
                                             ++tries;
                                             return step == acceptsAt;
                                         }});
    QCOMPARE(result, verified);
    QCOMPARE(waits, 10); // steps 1 to 10 only wait
    QCOMPARE(tries, attempts);
    QCOMPARE(steps.first(), 1);
    QCOMPARE(steps.last(), lastStep);
    // There are as many step reports as the last step's number, starting from 1.
    QCOMPARE(steps.size(), lastStep);
}

void TestModuleSettings::verificationAddress_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("newIp");
    QTest::addColumn<QString>("expected");
    QTest::newRow("edited") << true << "10.0.0.5"
                            << "10.0.0.5";
    QTest::newRow("edited to none") << true << "0.0.0.0"
                                    << "module";
    QTest::newRow("not edited") << false << "10.0.0.5"
                                << "module";
}

void TestModuleSettings::verificationAddress()
{
    QFETCH(bool, edited);
    QFETCH(QString, newIp);
    QFETCH(QString, expected);
    QCOMPARE(VerificationAddress(edited, newIp, QStringLiteral("module")), expected);
}

QTEST_GUILESS_MAIN(TestModuleSettings)
#include "tst_modulesettings.moc"
