/*
 * Judges the NMEA checksum of a monitor line and turns a line's source into the short label the
 * monitor shows.
 */
#include "mainwindow/viewerline.h"
#include "nmea/sentence.h"

namespace
{

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

// Missing without a leading '$' or '!' or without any '*'. Wrong when the last '*' is not followed
// by exactly two characters, when either is not a hex digit, or when they differ from Checksum()
// over the text before the star.
TLineCheck CheckLine(const QByteArray &text)
{
    if (text.isEmpty() || (text[0] != '$' && text[0] != '!')) return TLineCheck::Missing;
    const qsizetype star = text.lastIndexOf('*');
    if (star < 0) return TLineCheck::Missing;
    if (star != text.size() - 3) return TLineCheck::Wrong;
    const int high = hexDigit(text[star + 1]);
    const int low = hexDigit(text[star + 2]);
    if (high < 0 || low < 0) return TLineCheck::Wrong;
    return Checksum(text, int(star)) == (high << 4 | low) ? TLineCheck::Ok : TLineCheck::Wrong;
}

TLineSource TLineSource::of(const TSentence &sentence)
{
    return {sentence.SourceKind, sentence.SourceChannel, sentence.SourceNumber};
}

QString SourceText(const TLineSource &source)
{
    switch (source.kind) {
    case skChannel:
        switch (source.channel) {
        case 0:
            return QStringLiteral("Host");
        case 5:
            return QStringLiteral("Conv");
        default:
            return source.channel <= 4 ? QStringLiteral("In %1").arg(source.channel)
                                       : QStringLiteral("Ch %1").arg(source.channel);
        }
    case skNumber:
        // The number is padded to two uppercase hex digits: 10 gives "N2K 0x0A".
        return QStringLiteral("N2K 0x") +
               QString::number(source.number, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    default:
        return {};
    }
}
