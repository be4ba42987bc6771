/*
 * Answers the device's smaller proprietary requests (statistics stream, navigation database and
 * WiFi access point) through the reply sink given at construction. Statistics come from a
 * repeating timer that only "$PKLVSTAT,C,1" starts; each tick sends one reply built from the
 * traffic source's output loads. The database is read fresh from the traffic source's vessel on
 * each request. The WiFi settings live in this object: they start as the factory values derived
 * from the serial number and change only through validated "W" fields, "A" or setWiFi.
 */
#include "sim/simauxiliary.h"
#include "common/convert.h"
#include "nmea/sentence.h"
#include "sim/simsettings.h"
#include "sim/simtraffic.h"

#include <QString>
#include <cmath>

namespace {

QByteArray angleText(double value)
{
    // One decimal place, so 87.26 becomes "87.3 deg".
    return QByteArray::number(value, 'f', 1) + " deg";
}

// "54 22.272 N": degrees and minutes, no comma to break the field.
QByteArray coordinate(double value, char positive, char negative)
{
    // Degrees and minutes come from the magnitude, and the hemisphere letter comes from the sign.
    // For example, -54.3712 gives 54, then 0.3712*60 = 22.272 minutes, then 'S'. The %06.3f format
    // pads minutes below ten, so 5.5 prints as "05.500".
    const double a = std::fabs(value);
    const int d = int(a);
    return QString::asprintf("%d %06.3f %c", d, (a - d) * 60.0, value < 0 ? negative : positive).toLatin1();
}

} // namespace

TSimAuxiliary::TSimAuxiliary(const TSimSettings &settings, TSimTraffic &traffic, Sink reply, QObject *parent)
    : QObject(parent), m_settings(settings), m_traffic(traffic), m_reply(std::move(reply)),
      m_wifi(factoryWiFi(settings))
{
    // The interval is set here, but the timer stays stopped until "$PKLVSTAT,C,1" arrives.
    m_statistics.setInterval(settings.statisticsIntervalMs);
    connect(&m_statistics, &QTimer::timeout, this, [this] { m_reply(statisticsReply()); });
}

TSimWiFi TSimAuxiliary::factoryWiFi(const TSimSettings &settings)
{
    return {"Trevalo-" + settings.serialNumber.toLatin1(), "WaveTrek", 6};
}

QByteArray TSimAuxiliary::statisticsReply() const
{
    const bool n2k = SimModelHasN2K(m_settings.model);
    const int out1 = m_traffic.outputLoadPercent(1);
    const int out2 = m_traffic.outputLoadPercent(2);
    // Process time grows with both output loads: loads of 10% and 5% give 1800 + 15*40 = 2400. The
    // database figure is 35 while traffic runs and 23 otherwise.
    const int process = 1800 + (out1 + out2) * 40;
    const int database = 23 + (m_traffic.isRunning() ? 12 : 0);
    // Both CAN fields are zero on models without NMEA 2000.
    return "$PKLVSTAT,R," + QByteArray::number(process) + ',' + QByteArray::number(database) + ',' +
           QByteArray::number(n2k ? 14 : 0) + ',' + QByteArray::number(n2k ? 3 : 0) + ',' +
           QByteArray::number(out1) + ',' + QByteArray::number(out2);
}

QList<QByteArray> TSimAuxiliary::navigationDatabase() const
{
    TSimTraffic &t = m_traffic;
    const TSimVessel &v = t.vessel();
    auto row = [](const char *parameter, const QByteArray &value, const char *source) {
        return QByteArray("$PKLVDB,R,") + parameter + ',' + value + ',' + source;
    };
    return {
        row("Latitude", coordinate(v.latitude(), 'N', 'S'), "In 1"),
        row("Longitude", coordinate(v.longitude(), 'E', 'W'), "In 1"),
        row("COG", angleText(v.course()), "In 1"),
        row("SOG", QByteArray::number(v.speed(), 'f', 1) + " kn", "In 1"),
        row("Heading", angleText(v.heading()), "In 2"),
        row("Depth", QByteArray::number(v.depth(), 'f', 1) + " m", "In 3"),
        row("UTC", v.time().toString(QStringLiteral("HH:mm:ss")).toLatin1(), "In 1"),
    };
}

QByteArray TSimAuxiliary::wifiReply() const
{
    return "$PKLVWI,AP," + m_wifi.ssid + ',' + m_wifi.passPhrase + ',' + QByteArray::number(m_wifi.channel);
}

void TSimAuxiliary::handleWiFi(const TSentence &s)
{
    // A missing form field becomes empty and matches no branch, so "$PKLVWI" alone gets no answer.
    const QByteArray form = s.fieldCount() > 1 ? s.Fields->at(1) : QByteArray();
    if (form == "Q") {
        m_reply(wifiReply());
    } else if (form == "A") {
        // Restores the serial-number-derived defaults; unlike "Q" and "W", no reply follows.
        m_wifi = factoryWiFi(m_settings);
    } else if (form == "W") {
        // Each value is taken only when valid; the answer tells what the
        // interface now uses.
        const QByteArray ssid = s.fieldCount() > 2 ? s.Fields->at(2) : QByteArray();
        const QByteArray pass = s.fieldCount() > 3 ? s.Fields->at(3) : QByteArray();
        int32_t channel = 0;
        // Limits are SSID 1 to 32 characters, pass phrase 8 to 31, channel 1 to 11. For example,
        // "W,,short,13" changes nothing yet still answers with the current values.
        if (!ssid.isEmpty() && ssid.size() <= 32 && IsNmeaText(ssid))
            m_wifi.ssid = ssid;
        if (pass.size() >= 8 && pass.size() <= 31 && IsNmeaText(pass))
            m_wifi.passPhrase = pass;
        if (s.fieldCount() > 4 && tryStrToInt(s.Fields->at(4), channel) && channel >= 1 && channel <= 11)
            m_wifi.channel = channel;
        m_reply(wifiReply());
    }
}

bool TSimAuxiliary::handle(const TSentence &s)
{
    const QByteArray &address = s.Fields->at(0);
    if (address == "$PKLVSTAT") {
        if (s.fieldCount() >= 3 && s.Fields->at(1) == "C") {
            if (s.Fields->at(2) == "1")
                m_statistics.start();
            else if (s.Fields->at(2) == "0")
                m_statistics.stop();
        }
        // Returns true even for a malformed or unknown form, so these sentences never fall through
        // to the other handlers.
        return true;
    }
    if (address == "$PKLVDB") {
        for (const QByteArray &line : navigationDatabase())
            m_reply(line);
        m_reply("$PKLVRDY");
        return true;
    }
    if (address == "$PKLVWI") {
        // On other models the sentence is still claimed, but nothing is answered.
        if (m_settings.model == TSimModel::WiFi)
            handleWiFi(s);
        return true;
    }
    return false;
}
