/*
 * Checks a new SSID and pass phrase against the length limits and the NMEA text rule, reads the
 * device's "$PKLVWI" access point reply into optional values, and words the factory-reset
 * question. The checks collect every message instead of stopping at the first. The reply reader
 * keeps whatever fields it took before a conversion failed.
 */
#include "network/wifisettings.h"
#include "common/convert.h"
#include "common/errors.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

QStringList WiFiSsidErrors(const QString &ssid)
{
    QStringList errors;
    // An empty SSID and one over 32 characters share one message, so a 33-character name gives it
    // once.
    if (ssid.isEmpty() || ssid.size() > WiFiSsidMaxLength)
        errors << QStringLiteral("No SSID entered or SSID too long (maximum 32 char.)");
    if (!IsNmeaText(ssid))
        errors << QStringLiteral("Invaid character in SSID (!$*\\^ or ,)");
    return errors;
}

QStringList WiFiPassPhraseErrors(const QString &passPhrase)
{
    QStringList errors;
    if (passPhrase.size() < WiFiPassPhraseMinLength)
        errors << QStringLiteral("Password must be at least 8 characters");
    if (passPhrase.size() > WiFiPassPhraseMaxLength)
        errors << QStringLiteral("Password too long (maximum 31 char.)");
    if (!IsNmeaText(passPhrase))
        errors << QStringLiteral("Invaid character in password (!$*\\^ or ,)");
    return errors;
}

QStringList WiFiSettingsErrors(const QString &ssid, const QString &passPhrase)
{
    // Every check runs, so that one look tells the user all that is wrong.
    return WiFiSsidErrors(ssid) + WiFiPassPhraseErrors(passPhrase);
}

TWiFiReply ReadWiFiReply(const TSentence &s)
{
    TWiFiReply r;
    // Any other first field leaves accessPoint false and every value empty, with no error text.
    if (s.fieldCount() < 2 || s.Fields->at(1) != "AP") return r;
    r.accessPoint = true;
    // When field() or StrToInt throws, reading stops at that field: with a non-number in field 4,
    // ssid and passPhrase stay set and only channel stays empty.
    try {
        r.ssid = QString::fromLatin1(s.field(2));
        r.passPhrase = QString::fromLatin1(s.field(3));
        r.channel = StrToInt(s.field(4));
    } catch (const EError &) {
        r.error = ParameterErrorText(s);
    }
    return r;
}

QString WiFiFactoryQuestion(const QString &deviceSerial)
{
    return QStringLiteral("This will restore the factory settings of the WiFi interface "
                          "to:\r\rSSID:\t\tTrevalo-") +
           deviceSerial + QStringLiteral("\rPassword:\t") + QLatin1String(WiFiFactoryPassPhrase) +
           QStringLiteral("\r\rDo you really want to proceed?");
}
