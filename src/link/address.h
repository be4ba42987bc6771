#pragma once
// Network addresses as the user types them: "host" or "host:port".

#include <QString>

inline constexpr int DefaultNetPort = 10110;

struct TNetAddress {
    QString host;
    int port = DefaultNetPort;
};

// Splits at the first ":". A port text that is not a decimal number from 1 to
// 65535 raises EConvertError; nothing is connected here.
TNetAddress SplitAddress(const QString &address);
