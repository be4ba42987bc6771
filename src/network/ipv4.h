#pragma once
// IPv4 addresses as the network module dialogs show and take them: dotted
// text, and numbers with the first octet most significant. No sockets here.

#include <QString>
#include <cstdint>
#include <optional>

// Four decimal octets 0 to 255 joined by "."; nothing else (no blanks, no
// names, no shortened forms).
std::optional<uint32_t> ParseIPv4(const QString &text);
QString FormatIPv4(uint32_t address);

// The mask of `length` leading one bits (0 to 32).
uint32_t MaskOfLength(int length);
// The number of leading one bits of a contiguous mask (ones followed by
// zeros); nothing for any other mask.
std::optional<int> ContiguousMaskLength(uint32_t mask);

// An address counts as loopback when it lies in 127.0.0.0/8.
inline bool IsLoopbackIPv4(uint32_t address)
{
    return (address >> 24) == 127;
}
