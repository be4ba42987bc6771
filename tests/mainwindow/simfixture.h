#pragma once
// The main window talking to a simulated multiplexer over loopback.

#include "mainwindow/formfixture.h"
#include "sim/simhost.h"

// TCP to the device on a free port of 127.0.0.1; true once the link is open.
inline bool connectTcp(TFormFixture &f, TSimHost &sim)
{
    const quint16 port = sim.listenTcp();
    if (!port)
        return false;
    f.choose(QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), QString::number(port));
    f.clickConnect();
    return f.session().isOpen();
}

// What the device received, keep-alives and the requests of the NMEA 2000
// bus scan left out: both run in the background of whatever a test does.
inline QList<QByteArray> receivedWithoutKeepAlives(TSimHost &sim)
{
    QList<QByteArray> out;
    for (const QByteArray &s : sim.receivedSentences()) {
        if (s != "$PKLVCF,A*69" && !s.startsWith("$PKLVNR,"))
            out << s;
    }
    return out;
}

// What the device received, the requests of the NMEA 2000 bus scan (which
// every identification of a model with NMEA 2000 starts) left out.
inline QList<QByteArray> withoutBusScan(const QList<QByteArray> &sentences)
{
    QList<QByteArray> out;
    for (const QByteArray &s : sentences) {
        if (!s.startsWith("$PKLVNR,"))
            out << s;
    }
    return out;
}

inline TSimSettings simModel(TSimModel model)
{
    TSimSettings settings;
    settings.model = model;
    return settings;
}
