/*
 * Reads the hand-written golden files into blocks of keyword lines and maps the model names they
 * use onto configuration records. For each record type a static list of Member entries pairs a
 * name with a setter, which parses golden text into a field through a member pointer, and a
 * shower, which prints the field back. number, text and letter build these entries for numeric,
 * fixed-text and single-character fields. setMember finds an entry by name and makeRecord applies
 * a parsed list of assignments. showRecord, modelValues and tableEntries print records in each
 * list's fixed order, so tests can compare them as strings.
 */
#include "support/golden.h"

#include "config/muxconfig.h"

#include <QFile>
#include <functional>

namespace
{

// One named value of a record: how to set it from golden text and how to
// show it for comparing.
template <class Record> struct Member {
    // Compared with a QByteArray in setMember and printed exactly as written.
    const char *name;
    // Returns false when the text does not parse or fit, and setMember then builds the error
    // message.
    std::function<bool(Record &, const QByteArray &)> set;
    std::function<QString(const Record &)> show;
};

// Strips one pair of quotes only when both ends have one, so a lone '"' or '"a' stays unchanged
// and '""' becomes empty.
QByteArray unquote(const QByteArray &text)
{
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        return text.mid(1, text.size() - 2);
    return text;
}

// Parses decimal or 0x-hex into qulonglong, then converts it to the field's type. For hex fields
// show prints upper case with 0x, e.g. 255 gives 0xFF; all other fields print as signed decimal
// through qlonglong.
template <class Record, class T>
Member<Record> number(const char *name, T Record::*field, bool hex = false)
{
    return {name,
            [field](Record &r, const QByteArray &v) {
                qulonglong n = 0;
                if (!parseGoldenNumber(v, n)) return false;
                r.*field = T(n);
                return true;
            },
            [field, hex](const Record &r) {
                if (hex)
                    return QStringLiteral("0x") +
                           QString::number(qulonglong(r.*field), 16).toUpper();
                return QString::number(qlonglong(r.*field));
            }};
}

// Rejects text longer than N before assigning; show wraps the text in double quotes, which unquote
// removes again when the value is read back.
template <class Record, int N> Member<Record> text(const char *name, FixedText<N> Record::*field)
{
    return {name,
            [field](Record &r, const QByteArray &v) {
                if (v.size() > N)
                    return false; // a golden value the field cannot hold is a mistake in the file
                r.*field = v;
                return true;
            },
            [field](const Record &r) {
                return QLatin1Char('"') + (r.*field).text() + QLatin1Char('"');
            }};
}

// A letter; the empty text is the value 0.
template <class Record> Member<Record> letter(const char *name, char Record::*field)
{
    // Accepts at most one character, and the value 0 shows as "" so that reading it back gives 0
    // again.
    return {name,
            [field](Record &r, const QByteArray &v) {
                if (v.size() > 1) return false;
                r.*field = v.isEmpty() ? char(0) : v[0];
                return true;
            },
            [field](const Record &r) {
                return r.*field ? QStringLiteral("%1").arg(QLatin1Char(r.*field))
                                : QStringLiteral("\"\"");
            }};
}

// Built once on first use; this list's order is the order of modelValues output, so reordering it
// changes every list compared against that output.
const QList<Member<TMuxConfig>> &modelMembers()
{
    using C = TMuxConfig;
    // Only RouteOut1, RouteOut2, Options, Conversions and N2KOptions are shown in hex; all others
    // are shown in decimal.
    static const QList<Member<C>> members = {
        number("BaudIn1", &C::BaudIn1),
        number("BaudIn2", &C::BaudIn2),
        number("BaudIn3", &C::BaudIn3),
        number("BaudIn4Out1", &C::BaudIn4Out1),
        number("BaudOut2", &C::BaudOut2),
        number("PrioTimeout", &C::PrioTimeout),
        text("TalkID1", &C::TalkID1),
        text("TalkID2", &C::TalkID2),
        text("TalkID3", &C::TalkID3),
        text("TalkID4", &C::TalkID4),
        text("TalkIDConv", &C::TalkIDConv),
        text("UniqueID", &C::UniqueID),
        number("RouteOut1", &C::RouteOut1, true),
        number("RouteOut2", &C::RouteOut2, true),
        number("ModeIn1", &C::ModeIn1),
        number("ModeIn2", &C::ModeIn2),
        number("ModeIn3", &C::ModeIn3),
        number("ModeIn4", &C::ModeIn4),
        number("ModeOut1", &C::ModeOut1),
        number("ModeOut2", &C::ModeOut2),
        number("PrioIn1", &C::PrioIn1),
        number("PrioIn2", &C::PrioIn2),
        number("PrioIn3", &C::PrioIn3),
        number("PrioIn4", &C::PrioIn4),
        number("PrioN2K", &C::PrioN2K),
        number("Options", &C::Options, true),
        number("Conversions", &C::Conversions, true),
        number("N2KOptions", &C::N2KOptions, true),
        number("DevFuncHost", &C::DevFuncHost),
        number("DevFuncIn1", &C::DevFuncIn1),
        number("DevFuncIn2", &C::DevFuncIn2),
        number("DevFuncIn3", &C::DevFuncIn3),
        number("DevFuncIn4", &C::DevFuncIn4),
        number("DevFuncConv", &C::DevFuncConv),
        number("SAHost", &C::SAHost),
        number("SAIn1", &C::SAIn1),
        number("SAIn2", &C::SAIn2),
        number("SAIn3", &C::SAIn3),
        number("SAIn4", &C::SAIn4),
        number("SAConv", &C::SAConv),
        number("DIHost", &C::DIHost),
        number("DIIn1", &C::DIIn1),
        number("DIIn2", &C::DIIn2),
        number("DIIn3", &C::DIIn3),
        number("DIIn4", &C::DIIn4),
        number("DIConv", &C::DIConv),
    };
    return members;
}

const QList<Member<TRoute>> &routeMembers()
{
    // Inputs, Outputs and N2KSource are shown in hex; Div and SourceAddress in decimal.
    static const QList<Member<TRoute>> members = {
        text("Sentence", &TRoute::Sentence),
        number("Inputs", &TRoute::Inputs, true),
        number("Div", &TRoute::Div),
        number("Outputs", &TRoute::Outputs, true),
        number("N2KSource", &TRoute::N2KSource, true),
        number("SourceAddress", &TRoute::SourceAddress),
    };
    return members;
}

const QList<Member<TModbus>> &modbusMembers()
{
    // RegisterKind, DataType, XdrType and XdrUnit are single letters, TransducerId is text, and
    // Status is shown in hex.
    static const QList<Member<TModbus>> members = {
        number("Slave", &TModbus::Slave),
        number("Register", &TModbus::Register),
        letter("RegisterKind", &TModbus::RegisterKind),
        letter("DataType", &TModbus::DataType),
        number("RFlag", &TModbus::RFlag),
        number("PDigit", &TModbus::PDigit),
        letter("XdrType", &TModbus::XdrType),
        letter("XdrUnit", &TModbus::XdrUnit),
        text("TransducerId", &TModbus::TransducerId),
        number("Status", &TModbus::Status, true),
    };
    return members;
}

const QList<Member<TMob>> &mobMembers()
{
    static const QList<Member<TMob>> members = {
        text("Mmsi", &TMob::Mmsi),
        letter("AlarmState", &TMob::AlarmState),
    };
    return members;
}

// Searches the list by name, and the first matching entry decides. A failing setter becomes a "bad
// golden value" error that names both the name and the value; an unknown name fails with its own
// message.
template <class Record>
bool setMember(const QList<Member<Record>> &members, Record &record, const QByteArray &name,
               const QByteArray &value, QString &error)
{
    for (const Member<Record> &m : members) {
        if (name == m.name) {
            if (m.set(record, value)) return true;
            error = QStringLiteral("bad golden value %1=%2")
                        .arg(QString::fromLatin1(name), QString::fromLatin1(value));
            return false;
        }
    }
    error = QStringLiteral("unknown golden name %1").arg(QString::fromLatin1(name));
    return false;
}

template <class Record>
bool makeRecord(const QList<Member<Record>> &members, const GoldenAssignments &values,
                Record &record, QString &error, bool complete)
{
    // An expected entry names every value, so no default of the program's
    // records can slip into the comparison.
    if (complete && values.size() != members.size()) {
        // Only the count is compared here; the loop below checks each name in turn.
        error = QStringLiteral("an expected entry names all %1 values").arg(members.size());
        return false;
    }
    // Assignments are applied in their given order. The first failure stops the loop, and any
    // fields set before it stay set in record.
    for (const auto &[name, value] : values) {
        if (!setMember(members, record, name, value, error)) return false;
    }
    return true;
}

template <class Record>
QString showRecord(const char *kind, const QList<Member<Record>> &members, const Record &record)
{
    // Starts with the kind word, giving for example: mob Mmsi="..." AlarmState="".
    QStringList parts{QLatin1String(kind)};
    for (const Member<Record> &m : members)
        parts << QLatin1String(m.name) + QLatin1Char('=') + m.show(record);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Returns the first matching line's rest, so an absent keyword and a keyword with nothing after it
// both give empty.
QByteArray GoldenBlock::value(const QByteArray &keyword) const
{
    for (const GoldenLine &line : lines) {
        if (line.keyword == keyword) return line.rest;
    }
    return {};
}

bool GoldenBlock::has(const QByteArray &keyword) const
{
    for (const GoldenLine &line : lines) {
        if (line.keyword == keyword) return true;
    }
    return false;
}

// Returns the rests in file order, empty ones included.
QList<QByteArray> GoldenBlock::all(const QByteArray &keyword) const
{
    QList<QByteArray> result;
    for (const GoldenLine &line : lines) {
        if (line.keyword == keyword) result << line.rest;
    }
    return result;
}

QByteArray GoldenBlock::name() const
{
    QByteArray title = value("case");
    if (title.isEmpty())
        title = lines.isEmpty() ? QByteArray() : lines.first().keyword + ' ' + lines.first().rest;
    return file.toLatin1() + ':' + QByteArray::number(firstLine) + ' ' + title;
}

// TVL_TEST_DATA_DIR must be a string literal, because it is pasted together with "/" at compile
// time.
QString goldenDataPath(const QString &relative)
{
    return QStringLiteral(TVL_TEST_DATA_DIR "/") + relative;
}

QList<GoldenBlock> readGoldenBlocks(const QString &path)
{
    QFile file(path);
    // An unreadable file gives no blocks rather than an error.
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Keeps the last two path sections, e.g. "/src/tests/data/x/a.txt" gives "x/a.txt", for
    // shorter row names.
    const QString shortName = path.section(QLatin1Char('/'), -2);
    QList<GoldenBlock> blocks;
    GoldenBlock current;
    // Counts every line from 1, blank lines and comments included, so messages point at real lines
    // of the file.
    int number = 0;
    // Closes the current block only if it has lines, so a run of blank lines never creates an
    // empty block.
    const auto finish = [&] {
        if (!current.lines.isEmpty()) blocks << current;
        current = GoldenBlock{};
    };
    for (QByteArray line : file.readAll().split('\n')) {
        ++number;
        // A file with CR LF line ends is read the same as one with LF only.
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        // A comment line is dropped without ending the block, so a comment may sit inside a case.
        if (line.startsWith('#')) continue;
        // The keyword runs to the first space and rest is everything after it, spaces included; a
        // line with no space is all keyword with an empty rest.
        const qsizetype blank = line.indexOf(' ');
        GoldenLine parsed{blank < 0 ? line : line.left(blank),
                          blank < 0 ? QByteArray() : line.mid(blank + 1), number};
        // File and first line come from the block's first kept line, never from a comment before
        // it.
        if (current.lines.isEmpty()) {
            current.file = shortName;
            current.firstLine = number;
        }
        current.lines << parsed;
    }
    // The last block is kept even when the file does not end with a blank line.
    finish();
    return blocks;
}

// For example A=1 B="x y" C= gives (A,1), (B,x y) and (C,empty); a quoted value may contain
// spaces.
GoldenAssignments parseAssignments(const QByteArray &text)
{
    GoldenAssignments result;
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n) {
        while (p < n && text[p] == ' ')
            ++p;
        if (p >= n) break;
        const qsizetype eq = text.indexOf('=', p);
        // Trailing text with no '=' becomes a name with the value <no value>, which the number and
        // letter setters reject.
        if (eq < 0) {
            result << qMakePair(text.mid(p), QByteArray("<no value>"));
            break;
        }
        const QByteArray name = text.mid(p, eq - p);
        p = eq + 1;
        qsizetype end = p;
        // An unclosed quote takes the rest of the text as the value, and unquote then leaves the
        // lone quote in place.
        if (p < n && text[p] == '"') {
            end = text.indexOf('"', p + 1);
            end = end < 0 ? n : end + 1;
        } else {
            while (end < n && text[end] != ' ')
                ++end;
        }
        result << qMakePair(name, unquote(text.mid(p, end - p)));
        p = end;
    }
    return result;
}

// Only a trailing four-character \r\n escape becomes a real CR LF; the same escape anywhere else
// stays as text.
QByteArray wireLine(const QByteArray &text)
{
    QByteArray line = text;
    if (line.endsWith("\\r\\n")) {
        line.chop(4);
        line += "\r\n";
    }
    return line;
}

// Only \r becomes a carriage return; other escapes, such as \n, stay as two characters.
QString unescapeMessage(const QByteArray &text)
{
    return QString::fromLatin1(text).replace(QStringLiteral("\\r"), QStringLiteral("\r"));
}

// Only lower-case 0x counts as hex, so "0X1F" goes to the decimal branch and fails; empty text
// fails as well.
bool parseGoldenNumber(const QByteArray &text, qulonglong &out)
{
    bool ok = false;
    if (text.startsWith("0x"))
        out = text.mid(2).toULongLong(&ok, 16);
    else
        out = text.toULongLong(&ok, 10);
    return ok;
}

bool setModelValue(TMuxConfig &config, const QByteArray &name, const QByteArray &value,
                   QString &error)
{
    return setMember(modelMembers(), config, name, value, error);
}

// Uses the same Name=value form as showRecord, without a leading kind word.
QStringList modelValues(const TMuxConfig &config)
{
    QStringList values;
    for (const Member<TMuxConfig> &m : modelMembers())
        values << QLatin1String(m.name) + QLatin1Char('=') + m.show(config);
    return values;
}

// Fields not named keep whatever route held before the call.
bool makeRoute(const GoldenAssignments &values, TRoute &route, QString &error, bool complete)
{
    return makeRecord(routeMembers(), values, route, error, complete);
}

bool makeModbus(const GoldenAssignments &values, TModbus &entry, QString &error, bool complete)
{
    return makeRecord(modbusMembers(), values, entry, error, complete);
}

bool makeMob(const GoldenAssignments &values, TMob &mob, QString &error, bool complete)
{
    return makeRecord(mobMembers(), values, mob, error, complete);
}

// Routes come first, then modbus entries, then mob entries, each in table order, so one list
// covers all three tables.
QStringList tableEntries(const TMuxConfig &config)
{
    QStringList entries;
    for (const TRoute &r : config.Routes)
        entries << showRecord("route", routeMembers(), r);
    for (const TModbus &m : config.ModbusTable)
        entries << showRecord("modbus", modbusMembers(), m);
    for (const TMob &m : config.Mobs)
        entries << showRecord("mob", mobMembers(), m);
    return entries;
}
