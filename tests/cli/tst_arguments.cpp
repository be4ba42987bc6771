// The command line, in-process: what each argument list asks for, every
// usage error with its reason and status 2, and help for every command.

#include "cli/cliargs.h"
#include "cli/clihelp.h"
#include "cli/cliio.h"
#include "cli/tvlctl.h"

#include <QBuffer>
#include <QTest>

// Three data-driven tests of tvlctl's command line, all run in this process. parses compares the
// request that ParseArguments builds, usageErrors checks the message and status of each rejected
// argument list, and helpForEveryCommand checks the first line and the line widths of each help
// text.
class TestArguments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parses_data();
    void parses();
    void usageErrors_data();
    void usageErrors();
    void helpForEveryCommand_data();
    void helpForEveryCommand();
};

namespace {

// The exit status and everything written to standard output and standard error by one in-process
// run.
struct Run {
    int status;
    QByteArray out;
    QByteArray err;
};

// Runs tvlctl's entry function with in-memory buffers as its streams, so a test sees exactly what
// the program would print without starting a process.
Run run(const QStringList &arguments)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    TCliIo io(out, err);
    const int status = RunTvlctl(arguments, io);
    return {status, out.data(), err.data()};
}

// The parts of a request that the arguments set, as one comparable text.
QString describe(const TCliRequest &r)
{
    // The command name always comes first. Monitor, read and send fields appear only for their own
    // commands, and flags appear only when set, so the expected strings carry no unrelated
    // defaults.
    QStringList parts{CommandName(r.command)};
    if (r.connection) {
        // The choice is printed as a number; the rows below expect 0 for --udp-all, 1 for --udp, 2
        // for --tcp and 3 for --serial. Address and serial port are printed with nothing between
        // them.
        parts << QStringLiteral("choice %1 %2%3").arg(r.connection->choice).arg(r.connection->address, r.connection->serialPort);
    }
    if (r.help)
        parts << QStringLiteral("help");
    if (r.command == TCliRequest::Monitor) {
        // All six monitor settings are always printed, so the "monitor defaults" row pins each
        // default: filter -1, tag 0, count 0, seconds 0, an empty log and diagnostic 0.
        parts << QStringLiteral("filter %1 tag %2 count %3 seconds %4 log '%5' diagnostic %6")
                     .arg(r.viewFilter).arg(r.tag).arg(r.count).arg(r.seconds).arg(r.logFile).arg(r.diagnostic);
        if (r.reconnect)
            parts << QStringLiteral("reconnect");
    }
    if (r.json)
        parts << QStringLiteral("json");
    if (!r.file.isEmpty())
        parts << QStringLiteral("file %1").arg(r.file);
    // The read deadline and keep-going are printed whether or not they were given, so the rows
    // also pin their defaults.
    if (r.command == TCliRequest::Read)
        parts << QStringLiteral("timeout %1 keep-going %2").arg(r.readTimeout).arg(r.keepGoing);
    if (r.partial)
        parts << QStringLiteral("partial");
    if (r.command == TCliRequest::Send)
        parts << r.texts.join(QLatin1Char('|')) << QStringLiteral("wait %1 timeout %2").arg(r.waitKind).arg(r.timeoutMs);
    return parts.join(QLatin1String("; "));
}

} // namespace

// Each row pairs an argument list with the describe text that its parsed request must produce.
void TestArguments::parses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("request");

    QTest::newRow("ports") << QStringList{"ports"} << "ports";
    // A host given without a port is kept as typed, "mux.local", with no port added to the
    // request.
    QTest::newRow("tcp default port") << QStringList{"--tcp", "mux.local", "identify"}
                                      << "identify; choice 2 mux.local";
    QTest::newRow("udp with port, json") << QStringList{"--udp=10.0.0.7:2000", "identify", "--json"}
                                         << "identify; choice 1 10.0.0.7:2000; json";
    // The connection option may follow the command, and read's deadline defaults to 30 seconds.
    QTest::newRow("connection after the command") << QStringList{"read", "--tcp", "h:1", "-o", "x.ini"}
                                                  << "read; choice 2 h:1; file x.ini; timeout 30 keep-going 0";
    QTest::newRow("read: deadline in seconds, keep going")
        << QStringList{"--tcp", "h", "read", "--timeout", "2.5", "--keep-going"}
        << "read; choice 2 h; timeout 2.5 keep-going 1";
    QTest::newRow("write standard input, partial") << QStringList{"--tcp", "h", "write", "-", "--partial"}
                                                   << "write; choice 2 h; file -; partial";
    QTest::newRow("serial") << QStringList{"--serial", "/dev/ttyUSB0", "write", "boat.ini"}
                            << "write; choice 3 /dev/ttyUSB0; file boat.ini";
    QTest::newRow("monitor defaults") << QStringList{"--udp-all", "h", "monitor"}
                                      << "monitor; choice 0 h; filter -1 tag 0 count 0 seconds 0 log '' diagnostic 0";
    // Filter names map to numbers: conv is 5 here, mux is 0 and n2k is 6 below; "MUX" in capitals
    // is accepted as well.
    QTest::newRow("monitor everything")
        << QStringList{"--tcp", "h", "monitor", "--filter", "conv", "--tag", "--count=5", "--seconds", "2.5",
                       "--log", "t.txt", "--diagnostic"}
        << "monitor; choice 2 h; filter 5 tag 1 count 5 seconds 2.5 log 't.txt' diagnostic 1";
    QTest::newRow("monitor reconnect") << QStringList{"--tcp", "h", "monitor", "--reconnect", "--seconds=9"}
                                       << "monitor; choice 2 h; filter -1 tag 0 count 0 seconds 9 log '' diagnostic 0; reconnect";
    QTest::newRow("filter mux") << QStringList{"--tcp", "h", "monitor", "--filter", "MUX"}
                                << "monitor; choice 2 h; filter 0 tag 0 count 0 seconds 0 log '' diagnostic 0";
    QTest::newRow("filter n2k") << QStringList{"--tcp", "h", "monitor", "--filter=n2k"}
                                << "monitor; choice 2 h; filter 6 tag 0 count 0 seconds 0 log '' diagnostic 0";
    // --wait by reply name, even in lower case ("pklvrdy"), gives kind 1, and the timeout defaults
    // to 1000 ms.
    QTest::newRow("send by address") << QStringList{"--tcp", "h", "send", "PKLVVER", "$PKLVCFQ", "--wait", "pklvrdy"}
                                     << "send; choice 2 h; PKLVVER|$PKLVCFQ; wait 1 timeout 1000";
    // "--" ends the options, so "PKLVVER" after it is a text, while "--wait 3" is taken as kind 3.
    QTest::newRow("send by kind") << QStringList{"--tcp", "h", "send", "--wait", "3", "--timeout", "250", "--", "PKLVVER"}
                                  << "send; choice 2 h; PKLVVER; wait 3 timeout 250";
    // Without --wait the kind is 0, yet the timeout still shows its default of 1000.
    QTest::newRow("send with UDP All") << QStringList{"--udp-all", "h", "send", "PKLVCF,A"}
                                       << "send; choice 0 h; PKLVCF,A; wait 0 timeout 1000";
    // --help needs nothing else: the request holds only the command and help, with no connection.
    QTest::newRow("help needs nothing else") << QStringList{"write", "--help"} << "write; help";
}

void TestArguments::parses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, request);
    // Compares the whole describe text, so a failure prints both requests side by side.
    QCOMPARE(describe(ParseArguments(arguments)), request);
}

// Each message is the text after "tvlctl: "; usageErrors adds that prefix and the hint line.
void TestArguments::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown command") << QStringList{"--tcp", "h", "flash"} << "unknown command 'flash'";
    QTest::newRow("no connection") << QStringList{"identify"}
                                   << "identify needs a connection: --tcp, --udp, --udp-all or --serial";
    QTest::newRow("two connections") << QStringList{"--tcp", "h", "--udp", "h", "identify"}
                                     << "one connection only: --tcp and --udp given";
    QTest::newRow("missing value") << QStringList{"identify", "--tcp"} << "--tcp needs a value";
    // 70000 is above 65535, the largest TCP or UDP port.
    QTest::newRow("bad port") << QStringList{"--tcp", "h:70000", "identify"}
                              << "--tcp: '70000' is not a valid port number";
    QTest::newRow("port only") << QStringList{"--tcp", ":10110", "identify"} << "--tcp needs a host before the port";
    // --udp-all is refused for identify, read and write alike, with the same wording naming the
    // command.
    QTest::newRow("identify with UDP All") << QStringList{"--udp-all", "h", "identify"}
                                           << "--udp-all only monitors; identify needs --udp, --tcp or --serial";
    QTest::newRow("read with UDP All") << QStringList{"--udp-all", "h", "read"}
                                       << "--udp-all only monitors; read needs --udp, --tcp or --serial";
    QTest::newRow("write with UDP All") << QStringList{"--udp-all", "h", "write", "f.ini"}
                                        << "--udp-all only monitors; write needs --udp, --tcp or --serial";
    QTest::newRow("write without file") << QStringList{"--tcp", "h", "write"} << "write needs the configuration FILE";
    QTest::newRow("write two files") << QStringList{"--tcp", "h", "write", "a", "b"} << "unexpected argument 'b'";
    QTest::newRow("send nothing") << QStringList{"--tcp", "h", "send"} << "send needs at least one TEXT";
    QTest::newRow("send empty") << QStringList{"--tcp", "h", "send", ""} << "send: an empty TEXT sends nothing";
    QTest::newRow("wait for no reply") << QStringList{"--tcp", "h", "send", "x", "--wait", "GPRMC"}
                                       << "--wait: 'GPRMC' is not a reply of the multiplexer";
    // Reply kinds run from 1 to 26, so 27 is the first number past the end.
    QTest::newRow("wait kind 27") << QStringList{"--tcp", "h", "send", "x", "--wait", "27"}
                                  << "--wait: reply kind 27 does not exist (1 to 26)";
    QTest::newRow("timeout alone") << QStringList{"--tcp", "h", "send", "x", "--timeout", "5"} << "--timeout needs --wait";
    // Read's --timeout and monitor's --seconds share one message and one range: above 0 and at
    // most 2000000.
    QTest::newRow("read: no deadline") << QStringList{"--tcp", "h", "read", "--timeout", "0"}
                                       << "--timeout needs a number of seconds above 0 and at most 2000000, not '0'";
    QTest::newRow("partial is write's") << QStringList{"--tcp", "h", "read", "--partial"}
                                        << "read has no option '--partial'";
    QTest::newRow("bad filter") << QStringList{"--tcp", "h", "monitor", "--filter", "5"}
                                << "--filter takes all, mux, 1, 2, 3, 4, conv or n2k, not '5'";
    QTest::newRow("zero count") << QStringList{"--tcp", "h", "monitor", "--count", "0"}
                                << "--count needs a whole number above 0, not '0'";
    QTest::newRow("bad seconds") << QStringList{"--tcp", "h", "monitor", "--seconds", "soon"}
                                 << "--seconds needs a number of seconds above 0 and at most 2000000, not 'soon'";
    QTest::newRow("diagnostic alone") << QStringList{"--tcp", "h", "monitor", "--diagnostic"}
                                      << "--diagnostic needs --log FILE";
    QTest::newRow("flag with value") << QStringList{"--tcp", "h", "monitor", "--tag=yes"} << "--tag takes no value";
    QTest::newRow("option of another command") << QStringList{"--tcp", "h", "read", "--json"}
                                               << "read has no option '--json'";
    // Command options are accepted only after the command, so --json before identify is an unknown
    // option.
    QTest::newRow("option before command") << QStringList{"--json", "identify"}
                                           << "unknown option '--json' (command options follow the command)";
}

void TestArguments::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run r = run(arguments);
    // Status 2 marks every usage error, and nothing may reach standard output.
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QByteArray());
    // The whole of standard error must match, including the trailing newline after the hint.
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("tvlctl: %1\nTry 'tvlctl --help' for more information.\n").arg(message));
}

void TestArguments::helpForEveryCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");

    // Each expected value is only the first line of the help; the rest of the text is not
    // compared.
    QTest::newRow("overview") << QStringList{"--help"} << "Usage: tvlctl [CONNECTION] COMMAND [OPTIONS]\n";
    QTest::newRow("ports") << QStringList{"ports", "-h"} << "Usage: tvlctl ports\n";
    QTest::newRow("monitor") << QStringList{"monitor", "--help"} << "Usage: tvlctl CONNECTION monitor [OPTIONS]\n";
    QTest::newRow("identify") << QStringList{"--tcp", "h", "identify", "--help"} << "Usage: tvlctl CONNECTION identify [--json]\n";
    QTest::newRow("read") << QStringList{"read", "--help"} << "Usage: tvlctl CONNECTION read [-o FILE] [--timeout S] [--keep-going]\n";
    QTest::newRow("write") << QStringList{"write", "--help"} << "Usage: tvlctl CONNECTION write FILE [--partial]\n";
    QTest::newRow("send") << QStringList{"send", "--help"}
                          << "Usage: tvlctl CONNECTION send TEXT... [--wait KIND|ADDRESS] [--timeout MS]\n";
}

void TestArguments::helpForEveryCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);
    const Run r = run(arguments);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    // The failure message prints the whole output, so a wrong first line shows what came instead.
    QVERIFY2(r.out.startsWith(usage.toUtf8()), r.out.constData());
    // Every line of every help text, the overview included, must fit in 80 columns.
    for (const QByteArray &line : r.out.split('\n'))
        QVERIFY2(line.size() <= 80, line.constData());
}

// A main without a GUI is enough, since these tests use only buffers and no widgets.
QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
