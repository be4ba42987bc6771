#pragma once
// Strict number conversion of received fields: a field that does not convert
// raises EConvertError, with a text like "'x1' is not a valid integer value".

#include <QByteArray>
#include <QString>
#include <cstdint>

// Signed 32-bit decimal ("-5", "+7", "12"); blanks are not allowed.
int32_t StrToInt(const QByteArray &text);
// Hexadecimal as the "$" prefix convention reads it: 1 to 16 digits, any case,
// the value must fit in 64 bits. Returns the value; callers narrow it.
uint64_t HexToUInt64(const QByteArray &text);
uint32_t HexToUInt32(const QByteArray &text);

// Non-throwing variants for loaders that fall back to defaults.
bool tryStrToInt(const QByteArray &text, int32_t &out);
bool tryHexToUInt64(const QByteArray &text, uint64_t &out);
