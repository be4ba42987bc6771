#pragma once
// Route capture: a sentence seen in the traffic while capturing becomes, or
// widens, a routing table entry. The session calls this for every sentence
// that is not a reply of the multiplexer, in the window and in tvlctl alike.

#include <cstdint>

class TMuxConfig;
class TSentence;

// The inputs a sentence came from, by its TAG source: 128 for a device on the
// NMEA 2000 bus, 1 << (channel - 1) for a channel (inputs 1 to 4, "C", "H"),
// 0 for the multiplexer itself or a sentence without a source.
uint16_t CaptureInputMask(const TSentence &sentence);
// Merges the sentence into the routing table (TMuxConfig::CaptureRoute).
void CaptureSentence(TMuxConfig &config, const TSentence &sentence);
