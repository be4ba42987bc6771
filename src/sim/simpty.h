#pragma once
// Pseudo-terminal front end: the device's side of a serial line. The tool
// opens the slave path as its serial port (any speed; the line is raw).
// Whether the slave is open is learnt by polling the master for a hang-up,
// so output made while no program has the port open is lost, as on a USB
// serial port that nobody reads. Dropping the connection closes the pair:
// the port disappears, as an unplugged USB device does.

#include "sim/simfrontend.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

class TSimPty : public TSimFrontEnd
{
    Q_OBJECT
public:
    explicit TSimPty(TSimDevice *device, QObject *parent = nullptr);
    ~TSimPty() override;

    // Creates the pair; returns the slave path, or empty on failure.
    QString open();
    void close();
    QString slavePath() const { return m_path; }
    bool isConnected() const override { return m_connected; }

protected:
    qint64 transportBacklog() const override { return m_out.size(); }
    void writeToTransport(const QByteArray &bytes) override;
    void readPending() override;

private:
    void poll();
    void readMaster();
    void flushOut();
    void setConnected(bool connected);

    int m_master = -1;
    QString m_path;
    bool m_connected = false;
    QByteArray m_out;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QTimer m_poll;
};
