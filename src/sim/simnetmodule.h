#pragma once
// The Ethernet model's network module, on UDP and TCP of one port (30718 on
// a real module) of a loopback address. Byte 3 of every message is its code:
//   UDP  00 00 00 F6                  -> 30 bytes, code F7, MAC in bytes 24..29, to the sender
//   UDP  00 00 00 FC "IP-SETUP" 00 00 <MAC byte 5> <MAC byte 6> <IP, 4 bytes>
//                                     -> the module takes the address when the MAC bytes are
//                                        its own, and restarts; no answer
//   TCP  00 00 00 F8                  -> the 124-byte setup record, code F9
//   TCP  124 bytes, code FA or FD     -> 00 00 00 FB; after FD the module restarts
//                                        (it closes the connection)
//   TCP  00 00 00 E3                  -> the 130-byte option record, code D3
//   TCP  130 bytes, code C3           -> 00 00 00 B3 (option record write)
//   TCP  130 bytes, code C7           -> 00 00 00 B7 (factory block)
// The module keeps listening where it was started whatever address its
// setup record is given: the record is data, the simulation stays on loopback.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>

struct TSimSettings;

class TSimNetModule : public QObject
{
    Q_OBJECT
public:
    static constexpr int SetupRecordSize = 124;
    static constexpr int OptionRecordSize = 130;

    explicit TSimNetModule(const TSimSettings &settings, QObject *parent = nullptr);

    // UDP and TCP on address:port; port 0 picks one that is free for both.
    // Returns the port, 0 on failure.
    quint16 start(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_tcp.serverPort(); }

    QByteArray mac() const { return m_mac; }
    void setMac(const QByteArray &mac6) { m_mac = mac6; }
    // The setup record as a query returns it (code F9).
    QByteArray setupRecord() const { return m_setup; }
    void setSetupRecord(const QByteArray &record);
    QByteArray optionRecord() const { return m_options; }
    // The IP address in the setup record; 0.0.0.0 when none is set.
    QHostAddress ipAddress() const;
    int restarts() const { return m_restarts; }
    bool factoryBlockReceived() const { return m_factoryBlock; }
    // Code (byte 3) of every message received, oldest first.
    QList<uint8_t> messageCodes() const { return m_codes; }
    // The most answer bytes held for any one connection so far.
    qint64 peakBacklog() const { return m_peak; }

    static QByteArray initialSetupRecord(const QHostAddress &address);

    // The module's input without the sockets.
    // A datagram; returns the answer, empty for none.
    QByteArray answerDatagram(const QByteArray &data);
    enum StreamStep { NeedMore, Handled, Restart, Reject };
    // Takes the first complete message off the front of what a connection
    // has received and handles it; its answer is appended to reply. After
    // Restart the connection ends once the answer is out; after Reject it
    // ends at once.
    StreamStep takeMessage(QByteArray &pending, QByteArray &reply);

    // Answers held for one connection at which its further messages wait
    // unread (TCP holds the client back).
    static constexpr qint64 OutputLimit = 64 * 1024;

private:
    void readDatagrams();
    void accept();
    void serve(QTcpSocket *socket, QByteArray &pending);
    void log(uint8_t code);

    QUdpSocket m_udp;
    QTcpServer m_tcp;
    QByteArray m_mac;
    QByteArray m_setup;
    QByteArray m_options;
    int m_restarts = 0;
    bool m_factoryBlock = false;
    QList<uint8_t> m_codes;
    qint64 m_peak = 0;
};
