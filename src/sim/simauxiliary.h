#pragma once
// The device's smaller services:
//   "$PKLVSTAT,C,1" / "$PKLVSTAT,C,0"  start or stop the statistics stream,
//       "$PKLVSTAT,R,<process time>,<DB use %>,<CAN RX %>,<CAN TX %>,<out 1 %>,<out 2 %>"
//   "$PKLVDB"  the navigation database: "$PKLVDB,R,<parameter>,<value>,<source>" lines, then "$PKLVRDY"
//   "$PKLVWI,Q" / "$PKLVWI,W,<SSID>,<pass phrase>,<channel>" -> "$PKLVWI,AP,<SSID>,<pass phrase>,<channel>"
//   "$PKLVWI,A"  factory WiFi settings, no answer.
// WiFi exists on the WiFi model only; other models do not answer "$PKLVWI".

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

class TSentence;
class TSimTraffic;
struct TSimSettings;

struct TSimWiFi {
    QByteArray ssid;
    QByteArray passPhrase;
    int channel = 6;

    friend bool operator==(const TSimWiFi &, const TSimWiFi &) = default;
};

class TSimAuxiliary : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray &text)>;

    TSimAuxiliary(const TSimSettings &settings, TSimTraffic &traffic, Sink reply, QObject *parent = nullptr);

    // False when the sentence is none of the above.
    bool handle(const TSentence &sentence);

    static TSimWiFi factoryWiFi(const TSimSettings &settings);
    const TSimWiFi &wifi() const { return m_wifi; }
    void setWiFi(const TSimWiFi &wifi) { m_wifi = wifi; }

    bool statisticsRunning() const { return m_statistics.isActive(); }
    void stopStatistics() { m_statistics.stop(); }
    QByteArray statisticsReply() const;
    QList<QByteArray> navigationDatabase() const;

private:
    void handleWiFi(const TSentence &sentence);
    QByteArray wifiReply() const;

    const TSimSettings &m_settings;
    TSimTraffic &m_traffic;
    Sink m_reply;
    TSimWiFi m_wifi;
    QTimer m_statistics;
};
