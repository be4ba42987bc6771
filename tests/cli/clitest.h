#pragma once
// Running tvlctl from the tests, and comparing configurations field by field.
// The simulated device runs on a thread of its own (TSimHost), so a test may
// block while tvlctl works.

#include "cli/cliio.h"
#include "cli/tvlctl.h"
#include "config/muxconfig.h"
#include "nmea/sentence.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QUdpSocket>
#include <functional>
#include <memory>

#include <fcntl.h>

struct CliResult {
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
    QList<QByteArray> outLines() const { return out.split('\n').mid(0, out.count('\n')); }
    QList<QByteArray> errLines() const { return err.split('\n').mid(0, err.count('\n')); }
};

// Nothing of this process may live on in tvlctl: a simulated device's pty
// whose master tvlctl itself inherited would never hang up on it.
inline void keepDescriptorsFromChildren()
{
    const QDir open(QStringLiteral("/proc/self/fd"));
    for (const QString &name : open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        const int flags = ok && fd > 2 ? ::fcntl(fd, F_GETFD) : -1;
        if (flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// setup may give the process its streams or environment before it starts.
inline std::unique_ptr<QProcess> startTvlctl(const QStringList &arguments,
                                             const std::function<void(QProcess &)> &setup = {})
{
    keepDescriptorsFromChildren();
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(TVLCTL_PATH));
    process->setArguments(arguments);
    if (setup)
        setup(*process);
    process->start();
    return process;
}

inline CliResult finishTvlctl(QProcess &process, int timeoutMs = 20000)
{
    CliResult r;
    r.finished = process.waitForFinished(timeoutMs);
    if (!r.finished) {
        process.kill();
        process.waitForFinished();
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

inline CliResult runTvlctl(const QStringList &arguments, int timeoutMs = 20000)
{
    const auto process = startTvlctl(arguments);
    return finishTvlctl(*process, timeoutMs);
}

// Runs tvlctl's commands in this process: quicker than the program when a
// table of devices goes through the same command.
inline CliResult runTvlctlHere(const QStringList &arguments)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    TCliIo io(out, err);
    CliResult r;
    r.exitCode = RunTvlctl(arguments, io);
    r.finished = true;
    r.out = out.data();
    r.err = err.data();
    return r;
}

inline QString tcpAddress(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// A loopback TCP port on which nobody listens: connecting is refused at once.
inline quint16 refusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::Any, 0);
    return probe.localPort();
}

inline QString fieldText(int32_t v) { return QString::number(v); }
inline QString fieldText(uint32_t v) { return QString::number(v, 16).toUpper(); }
template <int N>
inline QString fieldText(const FixedText<N> &v) { return v.text(); }

// Every field that a configuration file carries, by name, so that a failed
// comparison names the field.
inline QStringList fileFields(const TMuxConfig &c)
{
    QStringList f;
#define TVL_FIELD(name) f << QStringLiteral(#name "=%1").arg(fieldText(c.name))
    TVL_FIELD(BaudIn1); TVL_FIELD(BaudIn2); TVL_FIELD(BaudIn3); TVL_FIELD(BaudIn4Out1);
    TVL_FIELD(BaudOut2); TVL_FIELD(PrioTimeout);
    TVL_FIELD(TalkID1); TVL_FIELD(TalkID2); TVL_FIELD(TalkID3); TVL_FIELD(TalkID4);
    TVL_FIELD(TalkIDConv); TVL_FIELD(UniqueID); TVL_FIELD(RouteOut1); TVL_FIELD(RouteOut2);
    TVL_FIELD(ModeIn1); TVL_FIELD(ModeIn2); TVL_FIELD(ModeIn3); TVL_FIELD(ModeIn4);
    TVL_FIELD(ModeOut1); TVL_FIELD(ModeOut2);
    TVL_FIELD(PrioIn1); TVL_FIELD(PrioIn2); TVL_FIELD(PrioIn3); TVL_FIELD(PrioIn4); TVL_FIELD(PrioN2K);
    TVL_FIELD(Options); TVL_FIELD(Conversions); TVL_FIELD(N2KOptions);
    TVL_FIELD(DevFuncHost); TVL_FIELD(DevFuncIn1); TVL_FIELD(DevFuncIn2); TVL_FIELD(DevFuncIn3);
    TVL_FIELD(DevFuncIn4); TVL_FIELD(DevFuncConv);
    TVL_FIELD(DIHost); TVL_FIELD(DIIn1); TVL_FIELD(DIIn2); TVL_FIELD(DIIn3); TVL_FIELD(DIIn4); TVL_FIELD(DIConv);
#undef TVL_FIELD
    for (const TRoute &r : c.Routes) {
        f << QStringLiteral("Route=%1,%2,%3,%4,%5")
                 .arg(r.Sentence.text()).arg(r.Inputs).arg(r.Div).arg(r.Outputs).arg(r.N2KSource, 0, 16);
    }
    for (const TModbus &m : c.ModbusTable) {
        f << QStringLiteral("Modbus=%1,%2,%3,%4,%5,%6,%7,%8,%9")
                 .arg(m.Slave).arg(m.Register).arg(int(m.RegisterKind)).arg(int(m.DataType)).arg(m.RFlag)
                 .arg(m.PDigit).arg(int(m.XdrType)).arg(int(m.XdrUnit)).arg(m.TransducerId.text());
    }
    for (const TMob &m : c.Mobs)
        f << QStringLiteral("Mob=%1").arg(m.Mmsi.text());
    return f;
}

// A capture of n numbered sentences of a few kinds, as the device would
// replay it; the lines without CR LF are returned.
inline QList<QByteArray> writeCapture(const QString &path, int n)
{
    static const char *const bodies[] = {"$GPGLL,%1,5300.97914,N,00259.98174,E,125926.000,A",
                                         "$IIMWV,%1,R,12.5,N,A", "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*%1",
                                         "$SDDPT,%1,0.5,*"};
    QList<QByteArray> lines;
    QByteArray file = "# capture for the tests\r\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray body = QString::fromLatin1(bodies[i % 4]).arg(i).toLatin1();
        // Bodies with their own "*" are sent as they are, checksum or not.
        const QByteArray framed = body.contains('*') ? body + "\r\n" : FrameSentence(body);
        lines << framed.chopped(2);
        file += framed;
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(file);
    return lines;
}
