#pragma once
// The WiFi model's access point parameters: the checks a new setting must
// pass, the reply that tells the device's values, and the factory-settings
// question. Widget-free: the dialog and the command line share it.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class TSentence;

inline constexpr int WiFiSsidMaxLength = 32;
inline constexpr int WiFiPassPhraseMinLength = 8;
inline constexpr int WiFiPassPhraseMaxLength = 31;
inline constexpr unsigned WiFiChannelCount = 11;
// How long a write waits for the device's "$PKLVWI" answer.
inline constexpr int WiFiReplyTimeoutMs = 5000;
// What the WiFi interface uses after a factory reset: "Trevalo-" and the
// serial number, and this pass phrase.
inline constexpr char WiFiFactoryPassPhrase[] = "WaveTrek";

struct TWiFiSettings {
    QString ssid;
    QString passPhrase;
    unsigned channel = 0; // 1 to 11; 0 when none is chosen

    friend bool operator==(const TWiFiSettings &, const TWiFiSettings &) = default;
};

// The messages of every check the settings fail, in the order the checks run;
// empty when they pass. The checks look at the SSID and pass phrase only.
QStringList WiFiSettingsErrors(const QString &ssid, const QString &passPhrase);
// The same checks for one of the two values.
QStringList WiFiSsidErrors(const QString &ssid);
QStringList WiFiPassPhraseErrors(const QString &passPhrase);

// What reading a "$PKLVWI" reply gave. Only an access point reply ("AP" in
// field 1) carries values; the fields are taken in order, and a field that is
// missing or does not convert ends the reading there with the parameter
// error message, leaving the ones before it taken.
struct TWiFiReply {
    bool accessPoint = false;
    std::optional<QString> ssid;
    std::optional<QString> passPhrase;
    std::optional<int32_t> channel;
    QString error;

    // All three values came.
    bool complete() const { return ssid && passPhrase && channel; }
};
TWiFiReply ReadWiFiReply(const TSentence &sentence);

// The confirmation asked before the factory settings are restored.
QString WiFiFactoryQuestion(const QString &deviceSerial);
