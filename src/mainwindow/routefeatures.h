#pragma once
// The routing grid's features: which device functions exist, and so which of
// its columns are active. The values are the bits the grid has always read.

#include <QFlags>
#include <cstdint>

enum RouteFeature : uint8_t {
    rfSeaTalkIn1 = 1, // input 1 runs SeaTalk: column 1 reads "ST", column 13 active
    rfN2K = 2,        // the device has NMEA 2000: columns 7 and 8 shown
    rfOut2Free = 4,   // output 2 is not polling Modbus: column 12 active
    rfIn4Free = 8,    // input 4 is not the AIS MOB alarm's mute input: column 4 active
    rfWiFiOut = 16,   // the WiFi output exists: column 15 active
};
Q_DECLARE_FLAGS(TRouteFeatures, RouteFeature)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRouteFeatures)

// When the window is first shown, and after a disconnect.
inline constexpr TRouteFeatures RouteFeaturesAtStart = rfIn4Free | rfOut2Free;
inline constexpr TRouteFeatures RouteFeaturesDisconnected = rfOut2Free;
