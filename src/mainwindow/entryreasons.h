#pragma once
// Why a menu entry or control is off: the window puts the reason in its
// status tip, so that a disabled entry says what it needs. Widget-free.

#include <QString>
#include <cstdint>

enum class TEntryNeed {
    Connection, // any connected multiplexer
    Ethernet,   // a Trevalo-3E
    WiFi,       // a Trevalo-3Wi
    N2K,        // a model with an NMEA 2000 port
};

struct TEntryState {
    bool connected = false;
    // The connected device has told its capability word.
    bool identified = false;
    int hostInterface = -1;
    uint32_t capabilities = 0;
};

// What the entry lacks now; empty when nothing. A model's function is
// missing only once a device has said which model it is.
QString MissingNeed(TEntryNeed need, const TEntryState &state);
