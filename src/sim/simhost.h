#pragma once
// A simulated multiplexer with its front ends on a thread of its own, for
// tests and tools whose code under test blocks (a socket wait, a bootloader
// frame wait) while the device must go on answering.
//
//   TSimHost sim;                          // device with default settings
//   const quint16 port = sim.listenTcp();  // 127.0.0.1, a free port
//   ... connect the tool to 127.0.0.1:port ...
//   QTRY_COMPARE(sim.checksumErrors(), 0);
//   sim.run([](TSimDevice &d) { d.config().BaudIn1 = 2; });
//
// Every call runs on the device's thread and waits until it is done; run()
// gives access to everything the device offers (simdevice.h). Nothing may
// keep references to the device's data beyond a run() call.

// Everything a run() call may want to look at.
#include "sim/simauxiliary.h"
#include "sim/simbootloader.h"
#include "sim/simconfig.h"
#include "sim/simdevice.h"
#include "sim/simn2kbus.h"
#include "sim/simnetmodule.h"
#include "sim/simreplay.h"
#include "sim/simsettings.h"
#include "sim/simtraffic.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <type_traits>

class TSimTcpServer;
class TSimUdpLink;
class TSimPty;
class TSimNetModule;

class TSimHost
{
public:
    // threaded = false keeps everything on the calling thread (then the
    // caller's event loop drives the device).
    explicit TSimHost(const TSimSettings &settings = TSimSettings(), bool threaded = true);
    ~TSimHost();
    TSimHost(const TSimHost &) = delete;
    TSimHost &operator=(const TSimHost &) = delete;

    // Front ends; each may be started once. Returns the port or path, 0 or
    // empty on failure.
    quint16 listenTcp(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    bool startUdp(const QHostAddress &deviceAddress, quint16 devicePort, const QHostAddress &toolAddress,
                  quint16 toolPort);
    QString openPty();
    // The Ethernet model's network module (UDP and TCP on one port).
    quint16 startNetModule(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    // Paces the output of every front end like a serial line; 0 = unpaced.
    void setBaud(int bitsPerSecond);
    // Paces what the device receives as well (see TSimFrontEnd); 0 = at once.
    void setInputBaud(int bitsPerSecond);

    // Runs f(device) on the device's thread and returns its result.
    template <typename F>
    auto run(F &&f) -> std::invoke_result_t<F, TSimDevice &>
    {
        using R = std::invoke_result_t<F, TSimDevice &>;
        if constexpr (std::is_void_v<R>) {
            call([&] { f(*m_device); });
        } else {
            R result{};
            call([&] { result = f(*m_device); });
            return result;
        }
    }

    // Runs f(module) on the device's thread; the module must be started.
    template <typename F>
    auto runNetModule(F &&f) -> std::invoke_result_t<F, TSimNetModule &>
    {
        using R = std::invoke_result_t<F, TSimNetModule &>;
        if constexpr (std::is_void_v<R>) {
            call([&] { f(*m_netModule); });
        } else {
            R result{};
            call([&] { result = f(*m_netModule); });
            return result;
        }
    }

    // Shortcuts for what tests ask most.
    QList<QByteArray> receivedSentences();
    int checksumErrors();
    void setFaults(const TSimFaults &faults);
    TSimFaults faults();
    void sendSentence(const QByteArray &text);
    // The most output any front end has held for its client so far.
    qint64 peakBacklog();

private:
    void call(const std::function<void()> &f);

    QThread m_thread;
    QObject *m_context = nullptr;
    TSimDevice *m_device = nullptr;
    TSimTcpServer *m_tcp = nullptr;
    TSimUdpLink *m_udp = nullptr;
    TSimPty *m_pty = nullptr;
    TSimNetModule *m_netModule = nullptr;
    int m_baud = 0;
    int m_inputBaud = 0;
};
