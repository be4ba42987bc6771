#pragma once
// Drives a simulated device without a transport and collects what it says.

#include "sim/simdevice.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <memory>

class TSimProbe
{
public:
    explicit TSimProbe(TSimDevice &device) : m_device(device), m_context(std::make_unique<QObject>())
    {
        QObject::connect(&device, &TSimDevice::output, m_context.get(),
                         [this](const QByteArray &bytes) { m_bytes += bytes; });
    }

    // Sends one literal line (checksum included) as the tool's serial link does.
    void send(const QByteArray &line) { m_device.receive(line + "\r\n"); }
    void sendRaw(const QByteArray &bytes) { m_device.receive(bytes); }

    // Complete lines received so far, without CR LF; they are taken out.
    QList<QByteArray> takeLines()
    {
        QList<QByteArray> lines;
        qsizetype end;
        while ((end = m_bytes.indexOf("\r\n")) >= 0) {
            lines.append(m_bytes.left(end));
            m_bytes.remove(0, end + 2);
        }
        return lines;
    }
    // Complete lines received so far, left in place (for QTRY_COMPARE, which
    // evaluates its expression more than once).
    QList<QByteArray> lines() const
    {
        QList<QByteArray> out;
        for (const QByteArray &l : m_bytes.split('\n')) {
            if (l.endsWith('\r'))
                out.append(l.left(l.size() - 1));
        }
        return out;
    }
    void clear() { m_bytes.clear(); }
    QByteArray takeBytes()
    {
        QByteArray b = m_bytes;
        m_bytes.clear();
        return b;
    }
    qsizetype pending() const { return m_bytes.size(); }

private:
    TSimDevice &m_device;
    std::unique_ptr<QObject> m_context;
    QByteArray m_bytes;
};

// Short waits, so that the store and restart sequences finish quickly.
inline TSimSettings quickSettings(TSimModel model = TSimModel::UsbN2K)
{
    TSimSettings s;
    s.model = model;
    s.firstEntryGapMs = 60;
    s.quietGapMs = 30;
    s.restartDelayMs = 5;
    s.statisticsIntervalMs = 20;
    return s;
}
