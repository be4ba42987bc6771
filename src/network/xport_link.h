#pragma once
// TXPort: the network module protocol on its sockets. Every operation runs
// to its end before it returns, as the dialogs and the command line expect,
// but waits in a local event loop: the window keeps painting and its timers
// keep running (user input waits until the operation is over, so that no
// second operation starts inside the first).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TXPort
{
public:
    static constexpr int ReceiveTimeoutMs = 1000;
    static constexpr int ConnectTimeoutMs = 5000;
    static constexpr int ReadTimeoutMs = 500;
    static constexpr int ResetPauseMs = 500;

    // The protocol's waits. The program keeps these values; tests shorten
    // them so that a silent module costs milliseconds, not seconds.
    struct Timing {
        int receiveMs = ReceiveTimeoutMs; // for the next search answer
        int connectMs = ConnectTimeoutMs;
        int readMs = ReadTimeoutMs; // for more bytes of an answer
        int resetPauseMs = ResetPauseMs;
    };
    // What ports made from now on start with; ports made earlier keep theirs.
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();

    // Opens the UDP client; the broadcast address and the module port come
    // from the environment (see ModuleBroadcastAddress, ModulePort).
    TXPort();
    ~TXPort();
    TXPort(const TXPort &) = delete;
    TXPort &operator=(const TXPort &) = delete;

    void setBroadcastAddress(const QString &address) { m_broadcast = address; }
    QString broadcastAddress() const { return m_broadcast; }
    void setPort(uint16_t port) { m_port = port; }
    uint16_t port() const { return m_port; }
    void setTiming(const Timing &timing) { m_timing = timing; }
    const Timing &timing() const { return m_timing; }

    // Discovery: the number of modules that answered; found() lists them.
    int Search();
    const QStringList &found() const { return m_found; }
    // Reads the 124-byte setup record; false on any failure.
    bool GetSetup(const QString &host, QByteArray &record);
    // Writes the record with code FD (restart) or FA; true when acknowledged.
    bool SetSetup(const QString &host, const QByteArray &record, bool restart);
    // Restores the factory network settings. A wrong reply gives false; a
    // connection or read failure raises ESocketError with its own text.
    bool FactoryReset(const QString &host);
    // One datagram to the broadcast address and the module port.
    void SendBroadcast(const QByteArray &bytes);
    // One connection attempt to the module port; closed again at once.
    bool Probe(const QString &host, int timeoutMs);

    // Lets events other than user input run for ms milliseconds.
    static void Pause(int ms);

private:
    struct Sockets;
    std::unique_ptr<Sockets> m_sockets;
    QString m_broadcast;
    uint16_t m_port;
    Timing m_timing;
    QStringList m_found;
};
