#pragma once
// The decisions behind the configuration pages, free of widgets: which
// controls a configuration shows, how control values go into the model, and
// which talker IDs, addresses and instances are taken. The page controls
// apply them to their widgets.

#include "mainwindow/routefeatures.h"

#include <QString>
#include <array>
#include <cstdint>

class TMuxConfig;

inline bool IsSeaTalkMode(int32_t mode)
{
    return mode == 6 || mode == 7;
}

// What the "NMEA Inputs/Outputs" page shows for a configuration.
struct TInputsView {
    bool baudIn1Enabled = true;  // input 1 runs at a speed of its own (not SeaTalk)
    bool input4Shown = true;     // cbBaudIn4, cbPrioIn4, chbRouteIn4Out1, cbModeIn4
    bool mobLabelShown = false;  // lblAISMobEnabled
    std::array<bool, 4> talkIdShown{true, true, true, true};
    bool output2Shown = true;    // output 2's routes and NMEA settings (not Modbus)
    bool modbusLabelShown = false;
    bool routeIn4Out2Shown = true;
    bool routeN2KOut2Shown = false;
};
TInputsView InputsViewOf(const TMuxConfig &c, uint32_t capabilities);

bool ModbusOn(const TMuxConfig &c);
bool AisMobOn(const TMuxConfig &c);

// A SeaTalk input has no speed to choose: the model keeps index 0 for it
// while the page shows the configuration.
void NormaliseForDisplay(TMuxConfig &c);

// The routing grid's features after showing a configuration: input 4 and
// output 2 are free while the AIS MOB alarm and Modbus are off, input 1 runs
// SeaTalk in its two SeaTalk modes; other bits stay.
TRouteFeatures RouteFeaturesFor(TRouteFeatures features, const TMuxConfig &c);

// The six speed boxes in this order; cbBaudIn4 and cbBaudOut1 are one
// setting of the device.
enum SpeedBox { sbIn1, sbIn2, sbIn3, sbIn4, sbOut1, sbOut2, SpeedBoxCount };
using TSpeedIndexes = std::array<int, SpeedBoxCount>;
// Couples the sender's partner box to it, then stores the speeds.
void StoreSpeeds(TMuxConfig &c, TSpeedIndexes &boxes, SpeedBox sender);

// The default-route boxes of one output: inputs 1 to 4, conversions,
// NMEA 2000. Bits that no box stands for keep their value.
using TRouteBoxes = std::array<bool, 6>;
uint32_t RouteMaskWith(uint32_t mask, const TRouteBoxes &boxes);
bool RouteBoxChecked(uint32_t mask, int box);

// The talker ID rules: the message that refuses a text, empty when taken.
QString TalkerIdError(const QString &text);
// Copies the five talker IDs (inputs 1 to 4, conversions) into the model in
// this order until one is refused; returns that one's index, or -1.
struct TTalkerIdStore {
    int rejected = -1;
    QString message;
};
TTalkerIdStore StoreTalkerIds(TMuxConfig &c, const std::array<QString, 5> &texts);

// The NMEA 2000 fields of host, inputs 1 to 4 and conversions.
using TN2KTexts = std::array<QString, 6>;
// A source address of 252 and up is the device's to assign, and "n/a" (how
// an unassigned address is shown) is left alone too: those keep the model's
// value. Any other text that is not a number throws EConvertError before the
// model changes.
void StoreSourceAddresses(TMuxConfig &c, const TN2KTexts &texts);
// Instances 0 to 255 are taken; other numbers keep the model's value.
void StoreDeviceInstances(TMuxConfig &c, const TN2KTexts &texts);
QString SourceAddressText(int32_t address);
inline constexpr char NoAddressText[] = "n/a";
