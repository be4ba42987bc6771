#pragma once
// The traffic a multiplexer passes to its host: the boat's instruments on the
// four inputs, the NMEA 2000 devices and the conversions, with the configured
// talker IDs and, when the TAG option (option bit 5) is on, a TAG block that
// names each sentence's source ("s:<uid>-<channel>" or "s:<uid>#<address>").
// It also measures what it sends, for the overflow notices and statistics.

#include "sim/simsource.h"
#include "sim/simvessel.h"

#include <QList>
#include <array>
#include <functional>

class TMuxConfig;

class TSimTraffic : public TSimSource
{
    Q_OBJECT
public:
    TSimTraffic(const TMuxConfig &config, uint32_t seed, QObject *parent = nullptr);

    // Tells where the NMEA 2000 sources are now; called once per cycle.
    void setBusSources(std::function<void(TSimVessel::Options &)> sources) { m_sources = std::move(sources); }
    // Called once a second while output 1 or 2 gets more than its speed
    // carries: bit 0 output 1, bit 1 output 2.
    void setOverflowSink(std::function<void(int bits)> sink) { m_overflow = std::move(sink); }

    TSimVessel &vessel() { return m_vessel; }
    // The line as it goes on the wire, for a sentence from that source.
    QByteArray wireLine(const TSimSourcedText &source) const;
    // Load of output 1 or 2 during the last second, in percent of its speed.
    int outputLoadPercent(int output) const;

protected:
    bool nextLine(QByteArray &line) override;

private:
    void measure();
    qint64 outputBytes(uint32_t routeMask) const;

    const TMuxConfig &m_config;
    TSimVessel m_vessel;
    QList<TSimSourcedText> m_pending;
    qsizetype m_next = 0;
    std::function<void(TSimVessel::Options &)> m_sources;
    std::function<void(int)> m_overflow;
    QTimer m_meter;
    // Bytes per source: channels 1..5, then NMEA 2000 (index 6).
    std::array<qint64, 7> m_counting{};
    std::array<qint64, 7> m_lastSecond{};
};
