#pragma once
// Which kind of connection the device link runs: the numbers of the
// connection settings.

#include <cstdint>

enum LinkKindValue : uint8_t { lkClosed = 0, lkSerial = 1, lkUdp = 2, lkTcp = 3 };
