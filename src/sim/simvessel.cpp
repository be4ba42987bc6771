/*
 * Models a boat and its instruments sailing one simulated second per call of nextCycle, which
 * formats that second's NMEA sentences and AIS report from the current state and then calls
 * advance to move the boat, the AIS targets and the clock on by a second. State is a seeded random
 * walk, so one seed always yields the same run. Each sentence carries the input channel or NMEA
 * 2000 address it appears on, chosen by the Options bits.
 */
#include "sim/simvessel.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double MetresPerNm = 1852.0;

double rad(double deg) { return deg * Pi / 180.0; }
double deg(double rad) { return rad * 180.0 / Pi; }
// Maps any angle into [0, 360): fmod keeps the sign, so -3 becomes -3 and then 357.
double wrap360(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

QByteArray fixed(double v, int decimals) { return QByteArray::number(v, 'f', decimals); }

// ddmm.mmmm,N / dddmm.mmmm,E
QByteArray latText(double lat)
{
    const double a = std::fabs(lat);
    const int d = int(a);
    return QString::asprintf("%02d%07.4f,%c", d, (a - d) * 60.0, lat < 0 ? 'S' : 'N').toLatin1();
}

QByteArray lonText(double lon)
{
    const double a = std::fabs(lon);
    const int d = int(a);
    return QString::asprintf("%03d%07.4f,%c", d, (a - d) * 60.0, lon < 0 ? 'W' : 'E').toLatin1();
}

// Collects values most significant bit first, one byte per bit, and packs them into AIS six-bit
// characters.
class BitWriter
{
public:
    // Takes the lowest bits of the two's complement value, so -128 in 8 bits is 10000000.
    void put(int64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            m_bits.append(char((value >> i) & 1));
    }
    // Each six-bit group v becomes v + 48 below 40 and v + 56 from 40 on, so 1 gives '1' and 40
    // gives '`'; a trailing group shorter than six bits is dropped.
    QByteArray armour() const
    {
        QByteArray out;
        for (qsizetype i = 0; i + 6 <= m_bits.size(); i += 6) {
            int v = 0;
            for (int k = 0; k < 6; ++k)
                v = v << 1 | m_bits[i + k];
            out += char(v < 40 ? v + 48 : v + 56);
        }
        return out;
    }

private:
    QByteArray m_bits;
};

} // namespace

// The fields add up to 168 bits, exactly 28 characters, which is why the sentence ends with zero
// fill bits. Latitude and longitude go in units of 1/600000 degree: 54.3801 becomes 32628060,
// which fits the 27 signed bits.
QByteArray SimAisPositionPayload(uint32_t mmsi, double lat, double lon, double sog, double cog,
                                 int heading, int second)
{
    BitWriter w;
    w.put(1, 6);                             // message type
    w.put(0, 2);                             // repeat indicator
    w.put(mmsi, 30);
    w.put(0, 4);                             // under way using engine
    w.put(-128, 8);                          // rate of turn not available
    w.put(std::lround(sog * 10), 10);
    w.put(1, 1);                             // position accuracy
    w.put(std::lround(lon * 600000.0), 28);
    w.put(std::lround(lat * 600000.0), 27);
    w.put(std::lround(cog * 10), 12);
    w.put(heading, 9);
    w.put(second, 6);
    w.put(0, 2 + 3 + 1 + 19);                // manoeuvre, spare, RAIM, radio status
    return w.armour();
}

TSimVessel::TSimVessel(uint32_t seed, const QDateTime &start)
    : m_random(seed), m_time(start.toUTC())
{
    // Drops the milliseconds so that every timestamp is a whole second, matching the ".00" written
    // into each sentence.
    m_time.setTime(QTime(m_time.time().hour(), m_time.time().minute(), m_time.time().second()));
    m_targets = {{244123456, 54.3801, 10.2012, 11.3, 212.0},
                 {211987650, 54.3650, 10.1701, 7.8, 338.0},
                 {265555010, 54.3905, 10.1655, 0.1, 90.0}};
}

double TSimVessel::noise(double amplitude)
{
    return (m_random.generateDouble() * 2.0 - 1.0) * amplitude;
}

// One second of dead reckoning: sog / 3600 nautical miles along the course, one minute of latitude
// per mile, and longitude stretched by 1 / cos(latitude). At 6.2 kn on 45° that is 0.00122 nm
// north, about 2.0e-5 degrees. Speed, depth and wind then wander by bounded noise and are clamped
// to their ranges.
void TSimVessel::advance()
{
    m_time = m_time.addSecs(1);
    const double nm = m_sog / 3600.0;
    m_lat += nm * std::cos(rad(m_cog)) / 60.0;
    m_lon += nm * std::sin(rad(m_cog)) / 60.0 / std::cos(rad(m_lat));
    m_cog = wrap360(m_cog + noise(0.4));
    m_heading = wrap360(m_cog - 2.0 + noise(1.0));
    m_sog = std::clamp(m_sog + noise(0.05), 4.5, 7.5);
    m_depth = std::clamp(m_depth + noise(0.3), 3.0, 60.0);
    m_windAngle = std::clamp(m_windAngle + noise(2.0), 25.0, 70.0);
    m_windSpeed = std::clamp(m_windSpeed + noise(0.4), 6.0, 25.0);
    for (Target &t : m_targets) {
        const double tn = t.sog / 3600.0;
        t.lat += tn * std::cos(rad(t.cog)) / 60.0;
        t.lon += tn * std::sin(rad(t.cog)) / 60.0 / std::cos(rad(t.lat));
    }
    ++m_cycle;
}

QList<TSimSourcedText> TSimVessel::nextCycle(const Options &o)
{
    QList<TSimSourcedText> out;
    // The sentences describe the state before this call; advance runs only at the end.
    const QTime clock = m_time.time();
    const QDate d = m_time.date();
    const QByteArray hms = QString::asprintf("%02d%02d%02d.00", clock.hour(), clock.minute(), clock.second()).toLatin1();
    const QByteArray dmy = QString::asprintf("%02d%02d%02d", d.day(), d.month(), d.year() % 100).toLatin1();
    const QByteArray pos = latText(m_lat) + ',' + lonText(m_lon);
    const QByteArray var = fixed(m_variation, 1) + ",E";

    out.append({"$GPRMC," + hms + ",A," + pos + ',' + fixed(m_sog, 1) + ',' + fixed(m_cog, 1) + ',' + dmy +
                    ',' + var + ",A",
                1});
    out.append({"$GPGGA," + hms + ',' + pos + ",1,09,0.9,2.1,M,39.4,M,,", 1});

    // East variation is subtracted to get the magnetic heading, for example 43.0 - 3.1 = 39.9.
    const double magnetic = wrap360(m_heading - m_variation);
    out.append({"$HCHDG," + fixed(magnetic, 1) + ",,," + var, 2});

    out.append({"$SDDPT," + fixed(m_depth, 1) + ",0.4", 3});
    // Depth in feet (× 3.28084) and fathoms (÷ 1.8288): 14.2 m gives 46.6 f and 7.8 F.
    out.append({"$SDDBT," + fixed(m_depth * 3.28084, 1) + ",f," + fixed(m_depth, 1) + ",M," +
                    fixed(m_depth / 1.8288, 1) + ",F",
                3});

    // One target per cycle, in turn, on radio channels A and B alternately; the heading field is
    // the target's rounded course.
    const Target &t = m_targets[m_cycle % m_targets.size()];
    out.append({"!AIVDM,1,1,," + QByteArray(m_cycle % 2 ? "B" : "A") + ',' +
                    SimAisPositionPayload(t.mmsi, t.lat, t.lon, t.sog, t.cog, int(std::lround(t.cog)) % 360,
                                          m_time.time().second()) +
                    ",0",
                4});

    const QByteArray mwv = "$WIMWV," + fixed(m_windAngle, 1) + ",R," + fixed(m_windSpeed, 1) + ",N,A";
    // With a bus wind sensor the sentence comes from its address on channel 0; otherwise it
    // arrives on input 4.
    if (o.windAddress >= 0)
        out.append({mwv, 0, o.windAddress});
    else
        out.append({mwv, 4});
    if (o.gpsAddress >= 0 && (o.n2kOptions & (1u << 3))) {
        out.append({"$GPVTG," + fixed(m_cog, 1) + ",T," + fixed(wrap360(m_cog - m_variation), 1) + ",M," +
                        fixed(m_sog, 1) + ",N," + fixed(m_sog * 1.852, 1) + ",K,A",
                    0, o.gpsAddress});
    }

    // The multiplexer's own conversions.
    if (o.conversions & (1u << 0))
        out.append({"$IIHDT," + fixed(m_heading, 1) + ",T", 5});
    // The apparent wind vector minus the boat's speed along the bow gives true wind. With 14 kn at
    // 42° and 6.2 kn: ax = 10.40 - 6.2 = 4.20, ay = 9.37, true speed 10.3 kn at 65.8° off the bow.
    if (o.conversions & ((1u << 4) | (1u << 5))) {
        // True wind from apparent wind and the boat's speed through the water.
        const double ax = m_windSpeed * std::cos(rad(m_windAngle)) - m_sog;
        const double ay = m_windSpeed * std::sin(rad(m_windAngle));
        const double trueSpeed = std::hypot(ax, ay);
        const double trueAngle = wrap360(deg(std::atan2(ay, ax)));
        if (o.conversions & (1u << 4))
            out.append({"$IIMWV," + fixed(trueAngle, 1) + ",T," + fixed(trueSpeed, 1) + ",N,A", 5});
        if (o.conversions & (1u << 5)) {
            // Wind direction over ground is heading plus the true wind angle; speed is given again
            // in m/s (kn × 1852 / 3600, 10.3 kn ≈ 5.3 m/s).
            const double dir = wrap360(m_heading + trueAngle);
            out.append({"$IIMWD," + fixed(dir, 1) + ",T," + fixed(wrap360(dir - m_variation), 1) + ",M," +
                            fixed(trueSpeed, 1) + ",N," + fixed(trueSpeed * MetresPerNm / 3600.0, 1) + ",M",
                        5});
        }
    }
    advance();
    return out;
}
