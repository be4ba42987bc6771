/*
 * Maps the routing, Modbus and AIS MOB tables onto grid cells: column descriptions, shown and
 * edited texts, edit masks, and the commits, clears, toggles and choices that write user input
 * back into a TRoute, TModbus or TMob. The route columns depend on a feature mask from
 * RouteFeaturesOf, which hides or deactivates columns whose hardware is absent or taken by an
 * option. RouteCheck and RouteToggle share routeBit's column-to-bit mapping. Commits throw
 * EConvertError through sendable when a text holds an unsendable character, before anything is
 * assigned.
 */
#include "config/tablecells.h"
#include "common/convert.h"
#include "common/errors.h"
#include "config/muxconfig.h"
#include "nmea/sentence.h"

namespace
{

// The option bits that take input 4 and output 2 for themselves.
constexpr int OptionModbus = 7;
constexpr int OptionAisMob = 9;

// Group and caption must be Latin-1 literals; editable and highlighted default to false.
TGridColumn column(const char *group, const char *caption, int width, TCellKind kind,
                   bool editable = false, bool highlighted = false)
{
    return TGridColumn{
        QLatin1String(group), QLatin1String(caption), width, kind, editable, highlighted, true};
}

// Number columns take what the mask let through; an empty or foreign text
// fails like any other number that does not convert.
int32_t number(const QString &text)
{
    // Surrounding blanks are trimmed first, so " 12" converts to 12.
    return StrToInt(text.trimmed().toLatin1());
}

// A text that goes into a sentence field must not break the sentence.
QString sendable(const QString &text)
{
    // Text that passes is returned unchanged, so callers can check and assign in one step.
    if (!IsNmeaText(text))
        throw EConvertError(
            QStringLiteral("'%1' holds a character that cannot be sent to the multiplexer")
                .arg(text));
    return text;
}

QString letter(char c)
{
    // A zero char means "no letter" and shows as an empty cell.
    return c ? QString(QLatin1Char(c)) : QString();
}

char firstLetter(const QString &text)
{
    // Only the first character is checked and kept, so "mx" gives 'm'. Blank text gives 0, which
    // clears the letter.
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    sendable(t.left(1));
    return t.at(0).toLatin1();
}

// Route check-box columns: the bit, and whether it is an input bit.
struct RouteBit {
    int bit = -1;
    bool input = true;
};

RouteBit routeBit(int column)
{
    // The input columns from rcIn1 to rcHost take consecutive bits from 0, counted by their
    // distance from rcIn1. The N column takes bit 7, the 0x80 that capture sets for NMEA 2000
    // devices.
    if (column >= rcIn1 && column <= rcHost) return {column - rcIn1, true};
    if (column == rcN2K) return {7, true};
    // The first three output columns take bits 0 to 2; the fourth takes bit 5 and the fifth takes
    // bit 4.
    static constexpr int outputBits[] = {0, 1, 2, 5, 4};
    if (column >= rcOut1 && column <= rcOutW) return {outputBits[column - rcOut1], false};
    // Bit -1 marks a column without a check box; RouteCheck and RouteToggle test for it.
    return {};
}

// Columns without a listed feature are always active.
bool routeColumnActive(int column, uint8_t features)
{
    switch (column) {
    case rcIn4:
        return features & RouteFeatIn4Free;
    case rcOut2:
        return features & RouteFeatOut2Free;
    case rcOutST:
        return features & RouteFeatSeaTalkIn1;
    case rcOutW:
        return features & RouteFeatWiFiOut;
    case rcN2K:
    case rcDevice:
        return features & RouteFeatN2K;
    default:
        return true;
    }
}

} // namespace

uint8_t RouteFeaturesOf(bool n2k, bool wifi, const TMuxConfig &c)
{
    uint8_t f = 0;
    // Input 1 mode 6 or 7 relabels input 1 as "ST" and activates the ST output column.
    if (c.ModeIn1 == 6 || c.ModeIn1 == 7) f |= RouteFeatSeaTalkIn1;
    if (n2k) f |= RouteFeatN2K;
    // With option bit 7 (Modbus) set, output 2 is taken. With bit 9 (AIS MOB) set, input 4 is
    // taken.
    if (!TestBit(c.Options, OptionModbus)) f |= RouteFeatOut2Free;
    if (!TestBit(c.Options, OptionAisMob)) f |= RouteFeatIn4Free;
    if (wifi) f |= RouteFeatWiFiOut;
    return f;
}

// ---- routing table ----

TGridColumn RouteGridColumn(int c, uint8_t features)
{
    using K = TCellKind;
    // Without NMEA 2000, the N and Device columns are built with width 0.
    const bool n2k = features & RouteFeatN2K;
    TGridColumn col;
    switch (c) {
    case rcRow:
        col = column("", "", 17, K::RowNumber, false, true);
        break;
    case rcIn1:
        col = column("Inputs", (features & RouteFeatSeaTalkIn1) ? "ST" : "1", 16, K::Check);
        break;
    case rcIn2:
        col = column("Inputs", "2", 16, K::Check);
        break;
    case rcIn3:
        col = column("Inputs", "3", 16, K::Check);
        break;
    case rcIn4:
        col = column("Inputs", "4", 16, K::Check);
        break;
    case rcConv:
        col = column("Inputs", "C", 16, K::Check);
        break;
    case rcHost:
        col = column("Inputs", "H", 16, K::Check);
        break;
    case rcN2K:
        col = column("NMEA 2000 Sources", "N", n2k ? 16 : 0, K::Check);
        break;
    case rcDevice:
        col = column("NMEA 2000 Sources", "Device", n2k ? 120 : 0, K::Device, false, true);
        break;
    case rcSentence:
        col = column("", "Sentence", 55, K::Text, true, true);
        break;
    case rcDiv:
        col = column("", "Div", 21, K::Text, true, true);
        break;
    case rcOut1:
        col = column("Outputs", "1", 16, K::Check);
        break;
    case rcOut2:
        col = column("Outputs", "2", 16, K::Check);
        break;
    case rcOutST:
        col = column("Outputs", "ST", 16, K::Check);
        break;
    case rcOutPC:
        col = column("Outputs", "PC", 16, K::Check);
        break;
    case rcOutW:
        col = column("Outputs", "W", 16, K::Check);
        break;
    default:
        return {};
    }
    // Set after the switch, so one check covers every column; unknown columns returned early with
    // an empty column.
    col.active = routeColumnActive(c, features);
    return col;
}

std::optional<bool> RouteCheck(const TRoute &r, int column, uint8_t features)
{
    const RouteBit b = routeBit(column);
    // An inactive column shows no check box even when its bit is set; the bit stays in the route.
    if (b.bit < 0 || !routeColumnActive(column, features)) return std::nullopt;
    // For example, Outputs 48 with the W column gives bit 4, and (48 >> 4) & 1 is 1, so the box is
    // checked.
    return (((b.input ? r.Inputs : r.Outputs) >> b.bit) & 1) != 0;
}

QString RouteCellText(const TRoute &r, int column, const TModelIdLookup &lookup)
{
    switch (column) {
    case rcSentence:
        return r.Sentence;
    case rcDiv:
        // A divider of 0 means no divider and shows as an empty cell.
        return r.Div ? QString::number(r.Div) : QString();
    case rcDevice: {
        if (r.N2KSource == 0) return {};
        return RouteDeviceUnknown(r, lookup) ? QStringLiteral("???") : RouteDeviceHint(r, lookup);
    }
    default:
        return {};
    }
}

bool RouteDeviceUnknown(const TRoute &r, const TModelIdLookup &lookup)
{
    // Unknown when there is no lookup or the lookup returns no model text.
    return r.N2KSource != 0 && (!lookup || !lookup(r.N2KSource));
}

QString RouteDeviceHint(const TRoute &r, const TModelIdLookup &lookup)
{
    if (r.N2KSource == 0 || !lookup) return {};
    return lookup(r.N2KSource).value_or(QString());
}

QString RouteEditText(const TRoute &r, int column)
{
    // An empty lookup is enough here, because only the sentence and divider columns are edited as
    // text.
    return column == rcSentence || column == rcDiv ? RouteCellText(r, column, {}) : QString();
}

QString RouteEditMask(int column)
{
    switch (column) {
    case rcSentence:
        return QStringLiteral(">xxxxx");
    case rcDiv:
        return QStringLiteral("00");
    default:
        return {};
    }
}

void RouteCommit(TRoute &r, int column, const QString &text)
{
    if (column == rcSentence) {
        // Trimmed and cut to five characters before the send check, so a longer entry is shortened
        // rather than rejected.
        r.Sentence = sendable(text.trimmed().left(5));
    } else if (column == rcDiv) {
        // The editor of an empty divider starts empty: confirming it as it
        // stands keeps "no divider" instead of failing.
        r.Div = text.trimmed().isEmpty() ? 0 : uint8_t(number(text));
    }
}

bool RouteClear(TRoute &r, int column)
{
    // Clearing the device cell falls back to any NMEA 2000 source.
    if (column == rcDevice) {
        // Bit 7 of Inputs stays: the route still takes NMEA 2000, from any device.
        r.N2KSource = 0;
        r.SourceAddress = 255;
        return true;
    }
    if (column == rcDiv) {
        r.Div = 0;
        return true;
    }
    return false;
}

bool RouteToggle(TRoute &r, int column)
{
    const RouteBit b = routeBit(column);
    if (b.bit < 0) return false;
    if (!b.input) {
        // XOR flips the bit. For example, Outputs 48 toggled in the first output column becomes
        // 49.
        r.Outputs ^= uint16_t(1u << b.bit);
        return true;
    }
    r.Inputs ^= uint16_t(1u << b.bit);
    // A route that no longer takes NMEA 2000 cannot keep a source device.
    if (!(r.Inputs & 0x80)) {
        r.N2KSource = 0;
        r.SourceAddress = 255;
    }
    return true;
}

void RouteTakeDevice(TRoute &r, uint8_t sourceAddress, uint64_t name)
{
    r.SourceAddress = sourceAddress;
    r.N2KSource = name;
    // Choosing a device also makes the route take NMEA 2000 input.
    r.Inputs |= 0x80;
}

// ---- Modbus table ----

QStringList ModbusKindItems()
{
    // ModbusChoose takes the index of a chosen item: 0..1 here, 0..3 for the data types.
    return {QStringLiteral("H - Holding register"), QStringLiteral("I - Input register")};
}

QStringList ModbusTypeItems()
{
    return {QStringLiteral("I - Signed integer (16-bit/ 1 register)"),
            QStringLiteral("U - Unsigned integer (16-bit/1 register)"),
            QStringLiteral("L - Signed Long (32-bit/2 registers)"),
            QStringLiteral("F - Floating point (32-bit/2 registers)")};
}

TGridColumn ModbusGridColumn(int c)
{
    using K = TCellKind;
    switch (c) {
    case mcRow:
        return column("", "", 17, K::RowNumber, false, true);
    case mcSlave:
        return column("Modbus Slave", "Slv", 30, K::Text, true, true);
    case mcRegister:
        return column("Modbus Slave", "Reg", 48, K::Text, true, true);
    case mcKind:
        return column("Modbus Slave", "T", 16, K::Letter, true);
    case mcType:
        return column("Modbus Slave", "D", 16, K::Letter, true);
    case mcR:
        return column("Modbus Slave", "R", 16, K::Check);
    case mcP:
        return column("Modbus Slave", "P", 16, K::Text, true, true);
    case mcXdrType:
        return column("XDR Sentence", "T", 16, K::Text, true, true);
    case mcTransducer:
        return column("XDR Sentence", "Transducer ID", 130, K::Text, true, true);
    case mcXdrUnit:
        return column("XDR Sentence", "U", 16, K::Text, true, true);
    case mcStatus:
        return column("", "Status", 36, K::Status);
    default:
        return {};
    }
}

static bool twoRegisters(const TModbus &m)
{
    // Only two-register types carry the R option.
    return m.DataType == 'L' || m.DataType == 'F';
}

std::optional<bool> ModbusCheck(const TModbus &m, int column)
{
    // One-register types show no R check box, whatever RFlag holds.
    if (column != mcR || !twoRegisters(m)) return std::nullopt;
    return m.RFlag != 0;
}

QString ModbusCellText(const TModbus &m, int column)
{
    switch (column) {
    case mcSlave:
        return QString::number(m.Slave);
    case mcRegister:
        return QString::number(m.Register);
    case mcKind:
        return letter(m.RegisterKind);
    case mcType:
        return letter(m.DataType);
    case mcP:
        return QString::number(m.PDigit);
    case mcXdrType:
        return letter(m.XdrType);
    case mcTransducer:
        return m.TransducerId;
    case mcXdrUnit:
        return letter(m.XdrUnit);
    case mcStatus:
        return ModbusStatusText(m.Status);
    default:
        return {};
    }
}

QString ModbusEditText(const TModbus &m, int column)
{
    return column == mcStatus ? QString() : ModbusCellText(m, column);
}

QString ModbusEditMask(int column)
{
    switch (column) {
    case mcSlave:
        return QStringLiteral("000");
    case mcRegister:
        return QStringLiteral("00000");
    case mcP:
        return QStringLiteral("0");
    case mcXdrType:
        return QStringLiteral(">a");
    case mcXdrUnit:
        return QStringLiteral("a");
    default:
        return {};
    }
}

void ModbusCommit(TModbus &m, int column, const QString &text)
{
    // No range check: a number keeps the low bits its field holds.
    switch (column) {
    case mcSlave:
        // For example, "300" stores uint8_t(300) = 44, and a Register of "99999" stores 34463.
        m.Slave = uint8_t(number(text));
        break;
    case mcRegister:
        m.Register = uint16_t(number(text));
        break;
    case mcP:
        m.PDigit = uint8_t(number(text));
        break;
    // An emptied letter cell confirmed as it stands clears the letter.
    case mcXdrType:
        m.XdrType = firstLetter(text);
        break;
    case mcXdrUnit:
        m.XdrUnit = firstLetter(text);
        break;
    case mcTransducer:
        // Cut to the field's 15 characters before the send check.
        m.TransducerId = sendable(text.left(15));
        break;
    default:
        break;
    }
}

bool ModbusClear(TModbus &m, int column)
{
    switch (column) {
    case mcXdrType:
        m.XdrType = 0;
        return true;
    case mcXdrUnit:
        m.XdrUnit = 0;
        return true;
    case mcTransducer:
        m.TransducerId = QString();
        return true;
    default:
        return false;
    }
}

bool ModbusToggle(TModbus &m, int column)
{
    if (column != mcR || !twoRegisters(m)) return false;
    // The flag is stored as 1 or 0, whatever non-zero value it held before.
    m.RFlag = m.RFlag ? 0 : 1;
    return true;
}

void ModbusChoose(TModbus &m, int column, int item)
{
    // Items outside the list are ignored, leaving the letter unchanged.
    if (column == mcKind && item >= 0 && item < 2)
        m.RegisterKind = ModbusKindLetters[item];
    else if (column == mcType && item >= 0 && item < 4)
        m.DataType = ModbusTypeLetters[item];
}

int ModbusChosenItem(const TModbus &m, int column)
{
    const char *letters = column == mcKind ? ModbusKindLetters : ModbusTypeLetters;
    const char c = column == mcKind ? m.RegisterKind : m.DataType;
    // An unset letter, or a column that is neither kind nor type, selects no item.
    if (c == 0 || (column != mcKind && column != mcType)) return -1;
    // The loop runs until a zero letter, so both letter arrays must end with one.
    for (int i = 0; letters[i]; ++i) {
        if (letters[i] == c) return i;
    }
    return -1;
}

QString ModbusStatusText(uint8_t status)
{
    switch (status) {
    case 0:
        return QStringLiteral("OK");
    case 240:
        return QStringLiteral("?");
    case 250:
        return QStringLiteral("SIZE");
    case 251:
        return QStringLiteral("WSLV");
    case 252:
        return QStringLiteral("COM");
    case 253:
        return QStringLiteral("SIZE");
    case 254:
        return QStringLiteral("CRC");
    case 255:
        return QStringLiteral("NRSP");
    default:
        // Other codes show as "E" with two upper-case hex digits; for example, 241 gives "E F1".
        return QStringLiteral("E %1").arg(status, 2, 16, QLatin1Char('0')).toUpper().left(4);
    }
}

TRgb ModbusStatusColour(uint8_t status)
{
    constexpr TRgb green{0, 192, 0}, yellow{255, 255, 0}, orange{255, 128, 0}, grey{240, 240, 240};
    // 0 is green, 1..11 yellow, 240 grey and 252..255 red; every other code, such as 12 or 250, is
    // orange.
    if (status == 0) return green;
    if (status <= 11) return yellow;
    if (status == 240) return grey;
    if (status >= 252) return CellRed;
    return orange;
}

// ---- AIS MOB table ----

TGridColumn MobGridColumn(int c)
{
    using K = TCellKind;
    switch (c) {
    case ocRow:
        return column("", "", 17, K::RowNumber, false, true);
    case ocMmsi:
        return column("", "MMSI", 80, K::Text, true, true);
    case ocAlarm:
        return column("", "AL", 16, K::Alarm);
    default:
        return {};
    }
}

QString MobCellText(const TMob &m, int column)
{
    return column == ocMmsi ? m.Mmsi.text() : QString();
}

bool MobAlarmOn(const TMob &m)
{
    // Only 'A' lights the alarm; 'V' or 0 leaves it off.
    return m.AlarmState == 'A';
}

QString MobEditText(const TMob &m, int column)
{
    return MobCellText(m, column);
}

QString MobEditMask(int column)
{
    return column == ocMmsi ? QStringLiteral("000000000") : QString();
}

void MobCommit(TMob &m, int column, const QString &text)
{
    // Trimmed and cut to nine characters, the MMSI field's capacity, before the send check.
    if (column == ocMmsi) m.Mmsi = sendable(text.trimmed().left(9));
}

bool MobClear(TMob &m, int column)
{
    if (column != ocMmsi) return false;
    // An emptied MMSI leaves the row in the table with no number.
    m.Mmsi = QString();
    return true;
}
