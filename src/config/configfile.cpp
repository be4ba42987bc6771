// Reading and writing the configuration file of TMuxConfig.

#include "common/convert.h"
#include "common/errors.h"
#include "config/inifile.h"
#include "config/layouts.h"
#include "config/muxconfig.h"
#include "nmea/sentence.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray &secInformation = FileSecInformation;
const QByteArray &secConfiguration = FileSecConfiguration;
const QByteArray &secRouting = FileSecRouting;
const QByteArray &secModbus = FileSecModbus;
const QByteArray &secMob = FileSecMob;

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

// One value as the file writes it.
template <class R>
QByteArray fileValue(const TField<R> &f, const R &r)
{
    switch (f.fileFormat) {
    case TFileFormat::Decimal:
        return decimal(f.get(r)).rightJustified(f.fileDigits, '0');
    case TFileFormat::Hex:
        return hex(uint64_t(f.get(r)), f.fileDigits);
    case TFileFormat::Flag01:
        return f.get(r) == 1 ? "1" : "0";
    case TFileFormat::Text:
    case TFileFormat::Letter:
        return f.getText(r);
    case TFileFormat::None:
        break;
    }
    return QByteArray();
}

// Reads one item of a table entry; false when it does not convert.
template <class R>
bool readItem(const TField<R> &f, R &r, const QByteArray &item)
{
    switch (f.fileFormat) {
    case TFileFormat::Decimal:
    case TFileFormat::Flag01: {
        int32_t v = 0;
        if (!readNumber(item, v))
            return false;
        f.set(r, f.fileFormat == TFileFormat::Flag01 ? (v != 0 ? 1 : 0) : v);
        return true;
    }
    case TFileFormat::Hex: {
        uint64_t wide = 0;
        uint32_t narrow = 0;
        if (f.wide ? !tryHexToUInt64(item, wide) : !readHex32(item, narrow))
            return false;
        f.set(r, f.wide ? int64_t(wide) : int64_t(narrow));
        return true;
    }
    case TFileFormat::Text:
    case TFileFormat::Letter:
        // An empty letter is a letter not set: entries made with the Add
        // button have no XDR type or unit and are saved that way, so they
        // must load. Texts are cut to their capacity. A character that cannot
        // travel in a sentence field ("*", ",", "$", control characters)
        // would break the command it goes out in: such an item does not read.
        if (!IsNmeaText(item))
            return false;
        f.setText(r, item);
        return true;
    case TFileFormat::None:
        break;
    }
    return true;
}

// A table entry: its items joined by commas, a text quoted where it must be.
template <class R>
QByteArray entryValue(const TLayout<R> &layout, const R &r)
{
    QByteArray out;
    bool first = true;
    for (const TField<R> &f : layout.fields) {
        if (f.fileFormat == TFileFormat::None)
            continue;
        if (!first)
            out += ',';
        first = false;
        const QByteArray value = fileValue(f, r);
        out += f.fileFormat == TFileFormat::Text || f.fileFormat == TFileFormat::Letter ? quoteCommaItem(value)
                                                                                        : value;
    }
    return out;
}

// An entry that cannot be read completely is skipped.
template <class R>
std::optional<R> parseEntry(const TLayout<R> &layout, const QByteArray &value)
{
    const QList<QByteArray> items = splitCommaText(value);
    R entry;
    int i = 0;
    for (const TField<R> &f : layout.fields) {
        if (f.fileFormat == TFileFormat::None)
            continue;
        if (i >= items.size() || !readItem(f, entry, items[i++]))
            return std::nullopt;
    }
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
    LoadFromIni(*file);
}

void TMuxConfig::LoadFromContent(const QByteArray &content)
{
    LoadFromIni(IniFile(content));
}

void TMuxConfig::LoadFromIni(const IniFile &ini)
{
    ClearRoutes();
    ClearModbus();
    ClearMobs();

    // Keys in the order of the file; a hexadecimal group ends silently at its
    // first value that does not convert, leaving the rest as they were.
    QList<int> brokenGroups;
    for (const TField<TMuxConfig> *f : ConfigurationFileFields()) {
        switch (f->fileFormat) {
        case TFileFormat::Decimal:
            f->set(*this, ini.readInteger(secConfiguration, f->fileKey, int32_t(f->fileDefault)));
            break;
        case TFileFormat::Text: {
            // A text that cannot travel in a sentence field reads as missing.
            const QByteArray text = ini.readString(secConfiguration, f->fileKey);
            f->setText(*this, IsNmeaText(text) ? text : QByteArray());
            break;
        }
            break;
        case TFileFormat::Hex: {
            uint32_t value = 0;
            if (brokenGroups.contains(f->fileGroup))
                break;
            if (readHex32(ini.readString(secConfiguration, f->fileKey, "0"), value))
                f->set(*this, value);
            else
                brokenGroups.append(f->fileGroup);
            break;
        }
        default:
            break;
        }
    }

    // The table limits are the device's; a file may hold more and loads whole.
    const QList<IniFile::Entry> routes = ini.entries(secRouting);
    for (const auto &entry : routes) {
        if (auto route = parseEntry(RouteLayout(), entry.second))
            Routes.append(*route);
    }
    if (!routes.isEmpty())
        notify(OnRoutesChanged);

    const QList<IniFile::Entry> modbus = ini.entries(secModbus);
    for (const auto &entry : modbus) {
        if (auto item = parseEntry(ModbusLayout(), entry.second))
            ModbusTable.append(*item);
    }
    if (!modbus.isEmpty())
        notify(OnModbusChanged);

    const QList<IniFile::Entry> mobs = ini.entries(secMob);
    for (const auto &entry : mobs) {
        if (IsNmeaText(entry.second))
            Mobs.append(TMob{entry.second, 'V'});
    }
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
    const std::optional<IniFile> file = IniFile::read(fileName);
    if (!file)
        throw writeError;
    const QByteArray bytes = SaveToBytes(file->toBytes(), toolTitle, deviceName, firmwareVersion, serialNumber);

    // The old file is replaced only once the new one is complete. Unbuffered,
    // because commit() does not report a failure of its own final flush and
    // would then put a truncated file in place of the old one.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw writeError;
    if (out.write(bytes) != bytes.size() || out.error() != QFileDevice::NoError || !out.commit())
        throw writeError;
}

QByteArray TMuxConfig::SaveToBytes(const QByteArray &existing, const QString &toolTitle, const QString &deviceName,
                                   const QString &firmwareVersion, const QString &serialNumber) const
{
    IniFile ini(existing);
    for (const QByteArray &section : {secInformation, secConfiguration, secRouting, secModbus, secMob})
        ini.removeSection(section);

    ini.writeString(secInformation, "TVL-Config", latin1(toolTitle));
    ini.writeString(secInformation, "Device", latin1(deviceName));
    ini.writeString(secInformation, "Firmware Version", latin1(firmwareVersion));
    ini.writeString(secInformation, "Serial Number", latin1(serialNumber));

    ini.writeString(secConfiguration, FileKeyConfigVersion, "1");
    for (const TField<TMuxConfig> *f : ConfigurationFileFields())
        ini.writeString(secConfiguration, f->fileKey, fileValue(*f, *this));

    for (qsizetype i = 0; i < Routes.size(); ++i)
        ini.writeString(secRouting, 'R' + decimal(i + 1).rightJustified(2, '0'), entryValue(RouteLayout(), Routes[i]));
    for (qsizetype i = 0; i < ModbusTable.size(); ++i)
        ini.writeString(secModbus, 'R' + decimal(i + 1), entryValue(ModbusLayout(), ModbusTable[i]));
    // An AIS MOB entry is the whole value, never quoted.
    for (qsizetype i = 0; i < Mobs.size(); ++i)
        ini.writeString(secMob, 'R' + decimal(i + 1), Mobs[i].Mmsi.toLatin1());
    return ini.toBytes();
}
