/*
 * Checks a configuration file's content and the device's dump replies against the field tables,
 * and turns each problem into a readable message. File checks read each value as the loader would
 * (fileValueProblem), then test its range or text (numberProblem, textProblem). Reply checks read
 * each field as the receiver would (replyFieldProblem), including whether an entry would be cut,
 * zeroed or dropped. Both quote the offending bytes through ShownText, so control or non-ASCII
 * bytes appear as \xNN.
 */
#include "config/validate.h"
#include "common/convert.h"
#include "config/inifile.h"
#include "config/layouts.h"
#include "config/muxconfig.h"
#include "nmea/sentence.h"

namespace {

using Kind = TConfigProblem::Kind;

// A printable byte is shown quoted, e.g. 'A'; any other byte becomes a four-character \xNN, which
// is left unquoted.
QString charText(char c)
{
    const QString shown = ShownText(QByteArray(1, c));
    return shown.size() == 1 ? QStringLiteral("'%1'").arg(shown) : shown;
}

// Formats a number as the field shows it: a letter field shows the character, with 0 as "empty"; a
// hex field is upper case and zero-padded to f.size, e.g. 255 with size 4 gives "00FF".
template <class R>
QString valueText(const TField<R> &f, int64_t v)
{
    if (f.wire == TWire::Letter)
        return v == 0 ? QStringLiteral("empty") : QString(QLatin1Char(char(v)));
    if (f.wire == TWire::Hex)
        return QString::number(v, 16).toUpper().rightJustified(f.size, QLatin1Char('0'));
    return QString::number(v);
}

template <class R>
QString rangeText(const TField<R> &f, bool withN2K)
{
    // The upper bound depends on whether the device has NMEA 2000.
    const int64_t hi = f.maxFor(withN2K);
    if (!f.allowed)
        return QStringLiteral("%1 to %2").arg(valueText(f, f.min), valueText(f, hi));
    // A list with holes is spelt out; such lists are short.
    QStringList values;
    // Scans at most 256 values from f.min, so a huge range with a predicate cannot loop for long.
    // Allowed values {1, 2, 4} give "1, 2 or 4", and a single allowed value gives just that value.
    for (int64_t v = f.min; v <= hi && v - f.min <= 255; ++v) {
        if (f.allowed(v))
            values << valueText(f, v);
    }
    const QString last = values.isEmpty() ? QString() : values.takeLast();
    return values.isEmpty() ? last : values.join(QLatin1String(", ")) + QLatin1String(" or ") + last;
}

// What is wrong with a number for the field; empty when nothing.
template <class R>
QString numberProblem(const TField<R> &f, int64_t v, bool withN2K)
{
    // Wide fields are never range-checked here.
    if (f.wide || InRange(f, v, withN2K))
        return {};
    return QStringLiteral("is outside the range %1").arg(rangeText(f, withN2K));
}

// What is wrong with a text or letter for the field; empty when nothing.
template <class R>
QString textProblem(const TField<R> &f, const QByteArray &text)
{
    // The checks run in order and only the first failure is reported: length, then characters,
    // then the field's text rule, then the letter's allowed set.
    if (text.size() > f.size)
        return QStringLiteral("is longer than %1 character%2").arg(f.size).arg(f.size == 1 ? "" : "s");
    for (char c : text) {
        if (!IsNmeaChar(c))
            return QStringLiteral("holds %1, which cannot travel in a sentence field").arg(charText(c));
    }
    if (f.allowedText && !f.allowedText(text))
        return QStringLiteral("is not %1").arg(QLatin1String(f.textRule));
    if (f.wire == TWire::Letter && f.allowed) {
        // An empty letter counts as code 0 and is checked against the with-NMEA-2000 range.
        const int64_t code = text.isEmpty() ? 0 : int64_t(uint8_t(text[0]));
        if (!InRange(f, code, true))
            return QStringLiteral("is not %1").arg(rangeText(f, true));
    }
    return {};
}

bool readHex32(const QByteArray &text, int64_t &out)
{
    uint64_t v = 0;
    // Rejects anything beyond 32 bits: "FFFFFFFF" passes and "100000000" fails.
    if (!tryHexToUInt64(text, v) || v > 0xFFFFFFFFu)
        return false;
    out = int64_t(v);
    return true;
}

// One value of the file as the loader reads it (TFileFormat).
template <class R>
QString fileValueProblem(const TField<R> &f, const QByteArray &text, bool withN2K)
{
    switch (f.fileFormat) {
    case TFileFormat::Decimal:
    // Both formats are read as a decimal file number into 32 bits before the range test.
    case TFileFormat::Flag01: {
        int32_t v = 0;
        if (!tryReadIniNumber(text, v))
            return QStringLiteral("is not a number");
        return numberProblem(f, v, withN2K);
    }
    case TFileFormat::Hex: {
        // A wide field only has to parse as hex; it has no range to keep.
        if (f.wide) {
            uint64_t wide = 0;
            return tryHexToUInt64(text, wide) ? QString() : QStringLiteral("is not a hexadecimal number");
        }
        int64_t v = 0;
        if (!readHex32(text, v))
            return QStringLiteral("is not a hexadecimal number of up to 8 digits");
        return numberProblem(f, v, withN2K);
    }
    case TFileFormat::Text:
    case TFileFormat::Letter:
        return textProblem(f, text);
    // Fields without a file format never appear in the file, so there is nothing to check.
    case TFileFormat::None:
        break;
    }
    return {};
}

// Produces messages of the form `[Routing] 3, Out1: "x" is not a number`.
QString valueMessage(const QString &where, const QByteArray &value, const QString &problem)
{
    return QStringLiteral("%1: \"%2\" %3").arg(where, ShownText(value), problem);
}

template <class R>
void checkTable(QList<TConfigProblem> &problems, const IniFile &ini, const QByteArray &section,
                const TLayout<R> &layout, int limit, bool withN2K)
{
    const QList<IniFile::Entry> entries = ini.entries(section);
    const QString name = QStringLiteral("[%1]").arg(QString::fromLatin1(section));
    // Too many entries is reported once, but every entry is still checked.
    if (entries.size() > limit) {
        problems.append({Kind::Limit, QStringLiteral("%1 holds %2 entries; the multiplexer holds at most %3")
                                          .arg(name).arg(entries.size()).arg(limit)});
    }
    // Only fields stored in the file count, so the item count matches what the loader expects per
    // entry.
    QList<const TField<R> *> fields;
    for (const TField<R> &f : layout.fields) {
        if (f.fileFormat != TFileFormat::None)
            fields.append(&f);
    }
    for (const auto &[key, value] : entries) {
        const QString where = name + QLatin1Char(' ') + ShownText(key);
        // An AIS MOB entry is its MMSI, never split.
        const QList<QByteArray> items = fields.size() == 1 ? QList<QByteArray>{value} : splitCommaText(value);
        // A wrong item count makes per-field positions meaningless, so the whole entry is reported
        // and its fields are skipped.
        if (items.size() != fields.size()) {
            const QString count =
                QStringLiteral("has %1 items where an entry has %2").arg(items.size()).arg(fields.size());
            problems.append({Kind::Value, valueMessage(where, value, count)});
            continue;
        }
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const QString problem = fileValueProblem(*fields[i], items[i], withN2K);
            if (!problem.isEmpty()) {
                problems.append({Kind::Value, valueMessage(where + QStringLiteral(", ") +
                                                               QLatin1String(fields[i]->name),
                                                           items[i], problem)});
            }
        }
    }
}

// The name a message gives a field: its key in the file where it has one.
template <class R>
QString fieldName(const TField<R> &f)
{
    // Used for reply messages; table entries in checkTable use f->name instead.
    return QLatin1String(f.fileKey ? f.fileKey : f.name);
}

// One received field: what the reader would make of it.
template <class R>
QString replyFieldProblem(const TField<R> &f, const QByteArray &text, bool withN2K)
{
    switch (f.wire) {
    // A literal field's content is tested in checkReply, not here.
    case TWire::Literal:
        return {};
    case TWire::Text:
        // For this receive mode a text of any other length makes the reader drop the entry, so
        // shorter text also fails.
        if (f.receive == TReceive::EntryNeedsExactSize && text.size() != f.size)
            return QStringLiteral("is not %1 characters long: the entry is not taken").arg(f.size);
        // Whether an over-long text is cut or refused depends on the field's receive mode.
        if (text.size() > f.size) {
            return f.receive == TReceive::CutToCapacity
                       ? QStringLiteral("is longer than %1 characters: it would be cut").arg(f.size)
                       : QStringLiteral("is longer than %1 characters: it is not taken").arg(f.size);
        }
        return textProblem(f, text);
    case TWire::Letter:
        if (text.size() > 1)
            return QStringLiteral("is longer than one character: only the first would be kept");
        return textProblem(f, text);
    case TWire::Flag:
        return text.isEmpty() || text == "R" ? QString() : QStringLiteral("is neither R nor empty");
    default:
        break;
    }
    // Numeric fields that must be exactly f.size digits read as 0 otherwise, before any conversion
    // is tried.
    if (f.receive == TReceive::ZeroUnlessExactSize && text.size() != f.size)
        return QStringLiteral("is not %1 digits: it would read as 0").arg(f.size);
    int64_t v = 0;
    try {
        v = ConvertField(f, text);
    } catch (const EConvertError &) {
        return f.wire == TWire::Hex ? QStringLiteral("is not a hexadecimal number") : QStringLiteral("is not a number");
    }
    // A source address is the device's to report, whatever it is, and so is
    // an entry's status; they only have to fit.
    if (f.wire != TWire::Address && !f.replyOnly)
        return numberProblem(f, v, withN2K);
    // Address and reply-only fields need only fit their type, unless they are wide.
    if (!f.wide && (v < f.typeMin || v > f.typeMax))
        return QStringLiteral("is outside the range %1 to %2").arg(valueText(f, f.typeMin), valueText(f, f.typeMax));
    return {};
}

template <class R>
QStringList checkReply(const TLayout<R> &layout, const TSentence &s, bool withN2K)
{
    // Not an entry by design (a Modbus reply without its "X").
    for (qsizetype i = 0; i < layout.fields.size(); ++i) {
        const TField<R> &f = layout.fields[i];
        // The layout's field i sits at sentence field i + 2. If a field that must hold a literal
        // holds something else, the sentence is not an entry, so none of it is reported.
        if (f.receive == TReceive::EntryNeedsLiteral && s.fieldCount() > i + 2 && s.Fields->at(i + 2) != f.literal)
            return {};
    }
    const QString where = ShownSentence(s);
    QStringList problems;
    for (qsizetype i = 0; i < layout.fields.size(); ++i) {
        const TField<R> &f = layout.fields[i];
        const int index = int(i) + 2;
        // Every later field would be missing too, so only the first is reported.
        if (index >= s.fieldCount()) {
            problems << QStringLiteral("%1: field %2 (%3) is missing").arg(where).arg(index).arg(fieldName(f));
            break;
        }
        const QByteArray &text = s.Fields->at(index);
        const QString problem = replyFieldProblem(f, text, withN2K);
        if (!problem.isEmpty())
            problems << QStringLiteral("%1: %2 \"%3\" %4").arg(where, fieldName(f), ShownText(text), problem);
    }
    return problems;
}

} // namespace

QString ShownSentence(const TSentence &sentence)
{
    // Cuts at the first '*'; a '*' at position 0 leaves the text whole.
    const qsizetype star = sentence.Text.indexOf('*');
    return ShownText(star > 0 ? sentence.Text.left(star) : sentence.Text);
}

QString ShownText(const QByteArray &text)
{
    QString shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto u = uint8_t(c);
        // Only 0x20 to 0x7E pass through; a CR byte, for example, shows as \x0D.
        if (u >= 0x20 && u < 0x7F)
            shown += QLatin1Char(c);
        else
            shown += QStringLiteral("\\x%1").arg(QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    }
    return shown;
}

QList<TConfigProblem> CheckConfigurationContent(const QByteArray &content, const TConfigRules &rules)
{
    // When the device type is unknown, the with-NMEA-2000 bounds are used.
    const bool withN2K = rules.withN2K.value_or(true);
    const IniFile ini(content);
    const QByteArray &sec = FileSecConfiguration;
    QList<TConfigProblem> problems;

    // A missing section is reported once, without listing each of its keys.
    if (!ini.hasSection(sec)) {
        problems.append({Kind::Incomplete, QStringLiteral("the section [Configuration] is missing")});
    } else {
        QList<QByteArray> keys{FileKeyConfigVersion};
        for (const TField<TMuxConfig> *f : ConfigurationFileFields())
            keys.append(f->fileKey);
        for (const QByteArray &key : keys) {
            if (!ini.value(sec, key)) {
                problems.append({Kind::Incomplete, QStringLiteral("the key \"%1\" of [Configuration] is missing")
                                                       .arg(QString::fromLatin1(key))});
            }
        }
    }
    // Every line the program writes ends with CR LF; a file that stops in
    // the middle of one has been cut short, and what followed is lost.
    if (!content.isEmpty() && !content.endsWith('\n'))
        problems.append({Kind::Incomplete, QStringLiteral("its last line has no line end: the file is cut short")});

    // Missing keys were reported above and are skipped here.
    for (const TField<TMuxConfig> *f : ConfigurationFileFields()) {
        const std::optional<QByteArray> value = ini.value(sec, f->fileKey);
        if (!value)
            continue;
        const QString problem = fileValueProblem(*f, *value, withN2K);
        if (!problem.isEmpty()) {
            const QString where = QStringLiteral("[Configuration] %1").arg(QLatin1String(f->fileKey));
            problems.append({Kind::Value, valueMessage(where, *value, problem)});
        }
    }
    // Each table is checked against the number of entries the multiplexer holds.
    checkTable(problems, ini, FileSecRouting, RouteLayout(), TMuxConfig::MaxRoutes, withN2K);
    checkTable(problems, ini, FileSecModbus, ModbusLayout(), TMuxConfig::MaxModbus, withN2K);
    checkTable(problems, ini, FileSecMob, MobLayout(), TMuxConfig::MaxMobs, withN2K);
    return problems;
}

QStringList CheckDumpReply(const TSentence &s, bool withN2K)
{
    // Only dump replies, with "R" in field 1, are checked; every other sentence yields no
    // problems.
    if (!s.hasFields() || s.fieldCount() < 2 || s.Fields->at(1) != "R")
        return {};
    // Settings replies have their own layout; if no settings layout is found, the table entries
    // are chosen by sentence kind.
    if (const TLayout<TMuxConfig> *layout = SettingLayout(ReplyKind(s.Kind)))
        return checkReply(*layout, s, withN2K);
    switch (s.Kind) {
    case rkRTE:
        return checkReply(RouteLayout(), s, withN2K);
    case rkMB:
        return checkReply(ModbusLayout(), s, withN2K);
    case rkMOB:
        return checkReply(MobLayout(), s, withN2K);
    default:
        return {};
    }
}
