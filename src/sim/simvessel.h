#pragma once
// A boat under way, with the instruments that feed a multiplexer: its GPS on
// input 1, compass on input 2, echo sounder on input 3, AIS receiver on input
// 4, and on the NMEA 2000 bus a wind sensor and a GPS compass. Each second of
// sailing is one cycle of sentences (without checksums; the caller frames them).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <cstdint>

// Where a sentence comes from.
struct TSimSourcedText {
    QByteArray text;
    int channel = 0;      // 1..4 inputs, 5 conversions; 0 with an NMEA 2000 source
    int n2kAddress = -1;  // source address of an NMEA 2000 device, or -1
};

// The six-bit armoured payload of an AIS position report (message 1).
QByteArray SimAisPositionPayload(uint32_t mmsi, double lat, double lon, double sog, double cog,
                                 int heading, int second);

class TSimVessel
{
public:
    explicit TSimVessel(uint32_t seed = 1,
                        const QDateTime &start = QDateTime::currentDateTimeUtc());

    struct Options {
        uint32_t conversions = 0; // conversion word: bit 0 HDT, bit 4 true wind, bit 5 MWD
        uint32_t n2kOptions = 0;  // NMEA 2000 option word: bit 3 VTG from the GPS compass
        int windAddress = -1;     // the bus's wind sensor; -1: the wind comes in on input 4
        int gpsAddress = -1;      // the bus's GPS compass; -1: none
    };

    // The sentences of the next second, and the boat one second further.
    QList<TSimSourcedText> nextCycle(const Options &options);

    QDateTime time() const { return m_time; }
    double latitude() const { return m_lat; }
    double longitude() const { return m_lon; }
    double heading() const { return m_heading; }
    double depth() const { return m_depth; }
    double speed() const { return m_sog; }
    double course() const { return m_cog; }

private:
    struct Target {
        uint32_t mmsi;
        double lat, lon, sog, cog;
    };
    double noise(double amplitude);
    void advance();

    QRandomGenerator m_random;
    QDateTime m_time;
    double m_lat = 54.3712;   // outer Kiel fjord
    double m_lon = 10.1893;
    double m_sog = 6.2;       // knots
    double m_cog = 45.0;
    double m_heading = 43.0;
    double m_variation = 3.1; // east
    double m_depth = 14.2;    // metres below transducer
    double m_windAngle = 42;  // apparent, degrees off the bow
    double m_windSpeed = 14;  // apparent, knots
    QList<Target> m_targets;
    int m_cycle = 0;
};
