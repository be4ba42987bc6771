// Reading and writing the configuration file of TMuxConfig.

#include "common/convert.h"
#include "common/errors.h"
#include "config/inifile.h"
#include "config/muxconfig.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray secInformation = "Information";
const QByteArray secConfiguration = "Configuration";
const QByteArray secRouting = "Routing";
const QByteArray secModbus = "ModBus";
const QByteArray secMob = "AIS MOB";

QByteArray latin1(const QString &text)
{
    return text.toLatin1();
}

QByteArray decimal(int64_t value)
{
    return QByteArray::number(qlonglong(value));
}

// printf "%0.Nx": upper-case hexadecimal, at least `digits` digits.
QByteArray hex(uint64_t value, int digits)
{
    return QByteArray::number(qulonglong(value), 16).toUpper().rightJustified(digits, '0');
}

QByteArray letter(char c)
{
    return c ? quoteCommaItem(QByteArray(1, c)) : QByteArray();
}

char firstLetter(const QByteArray &item)
{
    return item.isEmpty() ? char(0) : item[0];
}

// Decimal items of the table values follow the number rule of the file.
bool readNumber(const QByteArray &text, int32_t &out)
{
    return tryReadIniNumber(text, out);
}

bool readHex32(const QByteArray &text, uint32_t &out)
{
    uint64_t value = 0;
    if (!tryHexToUInt64(text, value) || value > 0xFFFFFFFFu)
        return false;
    out = uint32_t(value);
    return true;
}

// The hexadecimal groups: the first value that does not convert ends the
// group and leaves it and the rest of the group as they were.
void readHexGroup(const IniFile &ini, std::initializer_list<std::pair<const char *, uint32_t *>> group)
{
    for (const auto &[key, field] : group) {
        if (!readHex32(ini.readString(secConfiguration, key, "0"), *field))
            return;
    }
}

std::optional<TRoute> parseRoute(const QByteArray &value)
{
    const QList<QByteArray> items = splitCommaText(value);
    if (items.size() < 5)
        return std::nullopt;
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    int32_t div = 0;
    uint64_t source = 0;
    if (!readHex32(items[1], inputs) || !readNumber(items[2], div) || !readHex32(items[3], outputs)
        || !tryHexToUInt64(items[4], source))
        return std::nullopt;
    TRoute route;
    route.Sentence = items[0];
    route.Inputs = uint16_t(inputs);
    route.Div = uint8_t(div);
    route.Outputs = uint16_t(outputs);
    route.N2KSource = source;
    route.SourceAddress = 255;
    return route;
}

std::optional<TModbus> parseModbus(const QByteArray &value)
{
    const QList<QByteArray> items = splitCommaText(value);
    if (items.size() < 9)
        return std::nullopt;
    int32_t slave = 0;
    int32_t reg = 0;
    int32_t rflag = 0;
    int32_t pdigit = 0;
    if (!readNumber(items[0], slave) || !readNumber(items[1], reg) || !readNumber(items[4], rflag)
        || !readNumber(items[5], pdigit))
        return std::nullopt;
    TModbus entry;
    entry.Slave = uint8_t(slave);
    entry.Register = uint16_t(reg);
    // An empty letter is a letter not set: entries made with the Add button
    // have no XDR type or unit and are saved that way, so they must load.
    entry.RegisterKind = firstLetter(items[2]);
    entry.DataType = firstLetter(items[3]);
    entry.RFlag = rflag != 0 ? 1 : 0;
    entry.PDigit = uint8_t(pdigit);
    entry.XdrType = firstLetter(items[6]);
    entry.XdrUnit = firstLetter(items[7]);
    entry.TransducerId = items[8];
    entry.Status = 240;
    return entry;
}

} // namespace

void TMuxConfig::LoadFromFile(const QString &fileName)
{
    // Loading is followed by writing the model into the device: a file that
    // cannot be read must not turn into a configuration of defaults.
    const std::optional<IniFile> file = fileName.isEmpty() ? std::nullopt : IniFile::read(fileName);
    if (!file || !QFile::exists(fileName))
        throw EInOutError(QStringLiteral("Unable to read %1").arg(fileName));
    const IniFile &ini = *file;

    ClearRoutes();
    ClearModbus();
    ClearMobs();

    const auto number = [&](const char *key, int32_t defaultValue) {
        return ini.readInteger(secConfiguration, key, defaultValue);
    };
    const auto text = [&](const char *key) { return ini.readString(secConfiguration, key); };

    BaudIn1 = number("Baud In1", 0);
    BaudIn2 = number("Baud In2", 0);
    BaudIn3 = number("Baud In3", 0);
    BaudIn4Out1 = number("Baud In4/Out1", 0);
    BaudOut2 = number("Baud Out2", 3);
    PrioTimeout = number("Priority Timeout", 0);
    TalkID1 = text("Talker ID1");
    TalkID2 = text("Talker ID2");
    TalkID3 = text("Talker ID3");
    TalkID4 = text("Talker ID4");
    TalkIDConv = text("Talker ID Conversions");
    UniqueID = text("Unique ID");
    readHexGroup(ini, {{"Route Inputs to Out1", &RouteOut1}, {"Route Inputs to Out2", &RouteOut2}});
    ModeIn1 = number("Mode In1", 0);
    ModeIn2 = number("Mode In2", 0);
    ModeIn3 = number("Mode In3", 0);
    ModeIn4 = number("Mode In4", 0);
    ModeOut1 = number("Mode Out1", 0);
    ModeOut2 = number("Mode Out2", 0);
    PrioIn1 = number("Priority In1", 1);
    PrioIn2 = number("Priority In2", 1);
    PrioIn3 = number("Priority In3", 1);
    PrioIn4 = number("Priority In4", 1);
    PrioN2K = number("Priority NMEA 2000", 1);
    readHexGroup(ini, {{"Options", &Options}, {"Conversions", &Conversions},
                       {"NMEA 2000 Options", &N2KOptions}});
    DevFuncHost = number("Device Function Host", 0);
    DevFuncIn1 = number("Device Function In1", 1);
    DevFuncIn2 = number("Device Function In2", 1);
    DevFuncIn3 = number("Device Function In3", 1);
    DevFuncIn4 = number("Device Function In4", 1);
    DevFuncConv = number("Device Function Conv", 1);
    DIHost = number("Device Instance Host", 0);
    DIIn1 = number("Device Instance In1", 0);
    DIIn2 = number("Device Instance In2", 0);
    DIIn3 = number("Device Instance In3", 0);
    DIIn4 = number("Device Instance In4", 0);
    DIConv = number("Device Instance Conv", 0);

    // The table limits are the device's; a file may hold more and loads whole.
    const QList<IniFile::Entry> routes = ini.entries(secRouting);
    for (const auto &entry : routes) {
        if (auto route = parseRoute(entry.second))
            Routes.append(*route);
    }
    if (!routes.isEmpty())
        notify(OnRoutesChanged);

    const QList<IniFile::Entry> modbus = ini.entries(secModbus);
    for (const auto &entry : modbus) {
        if (auto item = parseModbus(entry.second))
            ModbusTable.append(*item);
    }
    if (!modbus.isEmpty())
        notify(OnModbusChanged);

    const QList<IniFile::Entry> mobs = ini.entries(secMob);
    for (const auto &entry : mobs)
        Mobs.append(TMob{entry.second, 'V'});
    if (!mobs.isEmpty())
        notify(OnMobsChanged);
}

void TMuxConfig::SaveToFile(const QString &fileName, const QString &toolTitle, const QString &deviceName,
                            const QString &firmwareVersion, const QString &serialNumber) const
{
    if (fileName.isEmpty())
        return;
    const EInOutError writeError(QStringLiteral("Unable to write to %1").arg(fileName));
    // The sections of other programs in an existing file must survive; if it
    // cannot be read they would be lost, so nothing is written.
    std::optional<IniFile> file = IniFile::read(fileName);
    if (!file)
        throw writeError;
    IniFile &ini = *file;
    for (const QByteArray &section : {secInformation, secConfiguration, secRouting, secModbus, secMob})
        ini.removeSection(section);

    ini.writeString(secInformation, "TVL-Config", latin1(toolTitle));
    ini.writeString(secInformation, "Device", latin1(deviceName));
    ini.writeString(secInformation, "Firmware Version", latin1(firmwareVersion));
    ini.writeString(secInformation, "Serial Number", latin1(serialNumber));

    const auto put = [&](const char *key, const QByteArray &value) {
        ini.writeString(secConfiguration, key, value);
    };
    put("Config Version", "1");
    put("Baud In1", decimal(BaudIn1));
    put("Baud In2", decimal(BaudIn2));
    put("Baud In3", decimal(BaudIn3));
    put("Baud In4/Out1", decimal(BaudIn4Out1));
    put("Baud Out2", decimal(BaudOut2));
    put("Priority Timeout", decimal(PrioTimeout));
    put("Talker ID1", TalkID1.toLatin1());
    put("Talker ID2", TalkID2.toLatin1());
    put("Talker ID3", TalkID3.toLatin1());
    put("Talker ID4", TalkID4.toLatin1());
    put("Talker ID Conversions", TalkIDConv.toLatin1());
    put("Unique ID", UniqueID.toLatin1());
    put("Route Inputs to Out1", hex(RouteOut1, 2));
    put("Route Inputs to Out2", hex(RouteOut2, 2));
    put("Mode In1", decimal(ModeIn1));
    put("Mode In2", decimal(ModeIn2));
    put("Mode In3", decimal(ModeIn3));
    put("Mode In4", decimal(ModeIn4));
    put("Mode Out1", decimal(ModeOut1));
    put("Mode Out2", decimal(ModeOut2));
    put("Priority In1", decimal(PrioIn1));
    put("Priority In2", decimal(PrioIn2));
    put("Priority In3", decimal(PrioIn3));
    put("Priority In4", decimal(PrioIn4));
    put("Priority NMEA 2000", decimal(PrioN2K));
    put("Options", hex(Options, 8));
    put("Conversions", hex(Conversions, 8));
    put("NMEA 2000 Options", hex(N2KOptions, 8));
    put("Device Function Host", decimal(DevFuncHost));
    put("Device Function In1", decimal(DevFuncIn1));
    put("Device Function In2", decimal(DevFuncIn2));
    put("Device Function In3", decimal(DevFuncIn3));
    put("Device Function In4", decimal(DevFuncIn4));
    put("Device Function Conv", decimal(DevFuncConv));
    put("Device Instance Host", decimal(DIHost));
    put("Device Instance In1", decimal(DIIn1));
    put("Device Instance In2", decimal(DIIn2));
    put("Device Instance In3", decimal(DIIn3));
    put("Device Instance In4", decimal(DIIn4));
    put("Device Instance Conv", decimal(DIConv));

    for (qsizetype i = 0; i < Routes.size(); ++i) {
        const TRoute &r = Routes[i];
        ini.writeString(secRouting, 'R' + decimal(i + 1).rightJustified(2, '0'),
                        quoteCommaItem(r.Sentence.toLatin1()) + ',' + hex(r.Inputs, 2) + ','
                            + decimal(r.Div).rightJustified(2, '0') + ',' + hex(r.Outputs, 2) + ','
                            + hex(r.N2KSource, 16));
    }
    for (qsizetype i = 0; i < ModbusTable.size(); ++i) {
        const TModbus &m = ModbusTable[i];
        ini.writeString(secModbus, 'R' + decimal(i + 1),
                        decimal(m.Slave) + ',' + decimal(m.Register) + ',' + letter(m.RegisterKind) + ','
                            + letter(m.DataType) + ',' + (m.RFlag == 1 ? "1" : "0") + ','
                            + decimal(m.PDigit) + ',' + letter(m.XdrType) + ',' + letter(m.XdrUnit) + ','
                            + quoteCommaItem(m.TransducerId.toLatin1()));
    }
    for (qsizetype i = 0; i < Mobs.size(); ++i)
        ini.writeString(secMob, 'R' + decimal(i + 1), Mobs[i].Mmsi.toLatin1());

    // The old file is replaced only once the new one is complete. Unbuffered,
    // because commit() does not report a failure of its own final flush and
    // would then put a truncated file in place of the old one.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw writeError;
    const QByteArray bytes = ini.toBytes();
    if (out.write(bytes) != bytes.size() || out.error() != QFileDevice::NoError || !out.commit())
        throw writeError;
}
