/*
 * Converts IPv4 addresses between dotted text and 32-bit numbers with the first octet in the high
 * byte, and prefix lengths to and from netmasks.
 */
#include "network/ipv4.h"

#include <QStringList>

std::optional<uint32_t> ParseIPv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    uint32_t address = 0;
    for (const QString &part : parts) {
        // Three digits at most keep the octet below 1000, so "256" still reaches the range check
        // and is refused.
        if (part.isEmpty() || part.size() > 3) return std::nullopt;
        uint32_t octet = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
            octet = octet * 10 + uint32_t(c.unicode() - '0');
        }
        if (octet > 255) return std::nullopt;
        address = address << 8 | octet;
    }
    return address;
}

QString FormatIPv4(uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

uint32_t MaskOfLength(int length)
{
    if (length <= 0) return 0;
    if (length >= 32) return 0xFFFFFFFFu;
    return ~(0xFFFFFFFFu >> length);
}

std::optional<int> ContiguousMaskLength(uint32_t mask)
{
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length)))
        ++length;
    // Rebuilding the mask catches gaps: 0xFF00FF00 counts 8 ones, rebuilds as 0xFF000000 and
    // fails.
    if (MaskOfLength(length) != mask) return std::nullopt;
    return length;
}
