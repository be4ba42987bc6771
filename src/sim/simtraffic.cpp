/*
 * Turns the vessel's generated cycles into wire lines with talker IDs and optional TAG blocks, and
 * counts the bytes sent per source. nextLine() asks for a new cycle only when the pending one is
 * used up, first letting the bus-sources callback adjust the options. A one-second meter moves the
 * counts into m_lastSecond, from which load percentages and overflow bits are computed against
 * each output's speed.
 */
#include "sim/simtraffic.h"
#include "config/muxconfig.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "sim/simnmea.h"

#include <algorithm>

namespace {

constexpr int N2KIndex = 6;
// Indexed by the configured speed index; bytesPerSecond() divides by 10 bits per character, so
// index 1 gives 960 bytes/s.
const int SpeedBits[] = {4800, 9600, 19200, 38400, 57600, 115200};

qint64 bytesPerSecond(int speedIndex)
{
    return SpeedBits[std::clamp(speedIndex, 0, 5)] / 10;
}

} // namespace

TSimTraffic::TSimTraffic(const TMuxConfig &config, uint32_t seed, QObject *parent)
    : TSimSource(parent), m_config(config), m_vessel(seed)
{
    m_meter.setInterval(1000);
    connect(&m_meter, &QTimer::timeout, this, &TSimTraffic::measure);
    m_meter.start();
}

QByteArray TSimTraffic::wireLine(const TSimSourcedText &s) const
{
    QByteArray text = s.text;
    const FixedText<2> *ids[] = {nullptr, &m_config.TalkID1, &m_config.TalkID2, &m_config.TalkID3,
                                 &m_config.TalkID4, &m_config.TalkIDConv};
    // Proprietary sentences ('P' after the start character) keep their own talker; channels 1 to 4
    // take TalkID1 to TalkID4, and channel 5 takes TalkIDConv, but only when it has two
    // characters.
    if (s.channel >= 1 && s.channel <= 5 && ids[s.channel]->size() == 2 && text.size() > 3 && text[1] != 'P')
        text.replace(1, 2, ids[s.channel]->toLatin1());
    QByteArray line;
    if (TestBit(m_config.Options, obTagBlocks)) {
        const QByteArray uid = m_config.UniqueID.toLatin1();
        line = s.n2kAddress >= 0 ? SimN2KTag(uid, s.n2kAddress) : SimChannelTag(uid, s.channel);
    }
    return line + FrameSentence(text);
}

bool TSimTraffic::nextLine(QByteArray &line)
{
    if (m_next >= m_pending.size()) {
        TSimVessel::Options o;
        o.conversions = m_config.Conversions;
        o.n2kOptions = m_config.N2KOptions;
        if (m_sources)
            m_sources(o);
        m_pending = m_vessel.nextCycle(o);
        m_next = 0;
    }
    const TSimSourcedText &s = m_pending[m_next++];
    line = wireLine(s);
    // NMEA 2000 sentences count at index 6; other channels are clamped to 1..5, so channel 0
    // counts as channel 1 at index 0.
    m_counting[s.n2kAddress >= 0 ? N2KIndex : std::clamp(s.channel, 1, 5) - 1] += line.size();
    return true;
}

qint64 TSimTraffic::outputBytes(uint32_t mask) const
{
    qint64 sum = 0;
    for (int bit = 0; bit < 5; ++bit) {
        if (mask & (1u << bit))
            sum += m_lastSecond[bit];
    }
    // Route bit 7 selects the NMEA 2000 count, while bits 0 to 4 select channels 1 to 5.
    if (mask & (1u << 7))
        sum += m_lastSecond[N2KIndex];
    return sum;
}

int TSimTraffic::outputLoadPercent(int output) const
{
    const qint64 capacity = bytesPerSecond(output == 1 ? m_config.BaudIn4Out1 : m_config.BaudOut2);
    const qint64 load = outputBytes(output == 1 ? m_config.RouteOut1 : m_config.RouteOut2);
    return int(std::min<qint64>(100, load * 100 / capacity));
}

void TSimTraffic::measure()
{
    m_lastSecond = m_counting;
    m_counting.fill(0);
    if (!isRunning() || !m_overflow)
        return;
    int bits = 0;
    if (outputBytes(m_config.RouteOut1) > bytesPerSecond(m_config.BaudIn4Out1))
        bits |= 1;
    if (outputBytes(m_config.RouteOut2) > bytesPerSecond(m_config.BaudOut2))
        bits |= 2;
    if (bits)
        m_overflow(bits);
}
