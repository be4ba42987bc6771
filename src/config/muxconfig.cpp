/*
 * Implements the table operations of the configuration model. Each add checks its table's limit
 * before appending and returns its own negative code when the table is full. Each add, clear and
 * status reset ends by calling that list's change callback through notify, which skips empty
 * callbacks. CaptureRoute builds on FindRoute and AddRoute to merge traffic into an existing route
 * or create one.
 */
#include "config/muxconfig.h"

// The callbacks are emptied before the member lists are destroyed, so destroying the lists reaches
// no listener.
TMuxConfig::~TMuxConfig()
{
    // The grids may already be gone: they must not hear about the lists
    // being emptied during destruction.
    OnRoutesChanged = nullptr;
    OnModbusChanged = nullptr;
    OnMobsChanged = nullptr;
    n2kNameLookup = nullptr;
}

// Performs no duplicate check; the sentence is cut to five characters when it is stored in the
// FixedText<5> field.
int TMuxConfig::AddRoute(const QString &Sentence, uint16_t Inputs, uint8_t Div, uint16_t Outputs,
                         uint64_t N2KSource, uint8_t SourceAddress)
{
    if (Routes.size() >= MaxRoutes)
        return -1;
    Routes.append(TRoute{Sentence, Inputs, Div, Outputs, N2KSource, SourceAddress});
    notify(OnRoutesChanged);
    return 0;
}

int TMuxConfig::FindRoute(const QString &sentence, uint8_t sourceAddress) const
{
    // Cut to the same five characters a stored route keeps, so an address "GPGGAX" finds a route
    // stored as "GPGGA".
    const QString key = sentence.left(FixedText<5>::Capacity);
    for (qsizetype i = 0; i < Routes.size(); ++i) {
        if (Routes[i].Sentence == key && Routes[i].SourceAddress == sourceAddress)
            return int(i);
    }
    return -1;
}

int TMuxConfig::CaptureRoute(const QString &address, uint16_t inputMask, uint8_t sourceAddress)
{
    // A full table ignores capture altogether, merges included.
    if (Routes.size() >= MaxRoutes)
        return -1;
    const int index = FindRoute(address, sourceAddress);
    if (index >= 0) {
        // Only the inputs are widened. For example, a route with Inputs 0x01 captured again with
        // mask 0x04 ends with 0x05; its outputs and divider stay.
        Routes[index].Inputs |= inputMask;
        notify(OnRoutesChanged);
        return 0;
    }
    // Captured traffic is first routed to the host and WiFi only; the user
    // picks the real outputs afterwards.
    AddRoute(address, inputMask, 0, 48, 0, sourceAddress);
    // 255 means no source address. Without a lookup, N2KSource stays 0, which means any source.
    if (sourceAddress != 255 && n2kNameLookup)
        Routes.last().N2KSource = n2kNameLookup(sourceAddress);
    return 0;
}

int TMuxConfig::AddModbus(uint8_t Slave, uint16_t Register, uint8_t Status, const QString &TransducerId,
                          char XdrUnit, char XdrType, uint8_t PDigit, uint8_t RFlag, char DataType,
                          char RegisterKind)
{
    // -2 tells a full Modbus table apart from a full routing table (-1).
    if (ModbusTable.size() >= MaxModbus)
        return -2;
    TModbus entry;
    entry.Slave = Slave;
    entry.Register = Register;
    entry.RegisterKind = RegisterKind;
    entry.DataType = DataType;
    entry.RFlag = RFlag;
    entry.PDigit = PDigit;
    entry.XdrType = XdrType;
    entry.XdrUnit = XdrUnit;
    entry.TransducerId = TransducerId;
    entry.Status = Status;
    ModbusTable.append(entry);
    notify(OnModbusChanged);
    return 0;
}

int TMuxConfig::AddMob(const QString &Mmsi, char AlarmState)
{
    // -3 marks a full MOB table.
    if (Mobs.size() >= MaxMobs)
        return -3;
    Mobs.append(TMob{Mmsi, AlarmState});
    notify(OnMobsChanged);
    return 0;
}

void TMuxConfig::ClearRoutes()
{
    Routes.clear();
    notify(OnRoutesChanged);
}

void TMuxConfig::ClearModbus()
{
    ModbusTable.clear();
    notify(OnModbusChanged);
}

void TMuxConfig::ClearMobs()
{
    Mobs.clear();
    notify(OnMobsChanged);
}

void TMuxConfig::ResetModbusStatus()
{
    for (TModbus &entry : ModbusTable)
        entry.Status = 240;
    notify(OnModbusChanged);
}
