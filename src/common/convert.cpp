/*
 * Strict text-to-number conversion for received fields. tryStrToInt reads signed 32-bit decimal
 * and tryHexToUInt64 reads hexadecimal of up to 16 significant digits; both return false instead
 * of throwing. StrToInt, HexToUInt64 and HexToUInt32 call them and raise EConvertError through
 * fail, which quotes the offending text. HexToUInt32 builds on HexToUInt64 and adds a range check.
 */
#include "common/convert.h"
#include "common/errors.h"

namespace {

[[noreturn]] void fail(const QByteArray &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Takes one optional sign and then at least one digit, so "", "-" and "+" all fail, as does any
// blank or other character. The value builds up in 64 bits and stops as soon as it goes past
// 2147483648, so it can never overflow. "-2147483648" passes because that magnitude is allowed
// before negation, while "2147483648" is refused by the range check after the sign is applied.
bool tryStrToInt(const QByteArray &text, int32_t &out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size())
        return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    out = int32_t(value);
    return true;
}

bool tryHexToUInt64(const QByteArray &text, uint64_t &out)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    // The last character is never skipped, so "0000" still reads one digit and gives 0. With 20
    // characters of which 4 are leading zeros, 16 digits remain and the value is accepted.
    while (i < text.size() - 1 && text[i] == '0') // leading zeros do not count against the width
        ++i;
    if (text.size() - i > 16)
        return false;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            return false;
        value = (value << 4) | uint64_t(d);
    }
    out = value;
    return true;
}

int32_t StrToInt(const QByteArray &text)
{
    int32_t v = 0;
    if (!tryStrToInt(text, v))
        fail(text);
    return v;
}

uint64_t HexToUInt64(const QByteArray &text)
{
    uint64_t v = 0;
    if (!tryHexToUInt64(text, v))
        fail(text);
    return v;
}

uint32_t HexToUInt32(const QByteArray &text)
{
    const uint64_t v = HexToUInt64(text);
    // For example, "100000000" gives 0x100000000, which is too big, so it fails.
    if (v > 0xFFFFFFFFu)
        fail(text);
    return uint32_t(v);
}
