/*
 * Reads INI text into a list of sections, each a list of lines that keep their own bytes and line
 * end, and then answers lookups and edits on that list. The constructor splits the content into
 * sections, makeLine parses each line's key and value once, and the lookups and writeString all
 * scan those parsed entries. toBytes joins each header and line with its stored end again, so a
 * file read and saved unchanged gives the same bytes. The comma-text helpers and the number rule
 * serve values kept in the configuration file.
 */
#include "config/inifile.h"

#include "common/convert.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool isBlank(char c)
{
    // Only space and tab are trimmed; a carriage return that is not directly before a line feed
    // stays part of the text.
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Name of a section header line, or nullopt for any other line.
std::optional<QByteArray> headerName(const QByteArray &line)
{
    const QByteArray text = trimBlanks(line);
    if (!text.startsWith('['))
        return std::nullopt;
    // The name runs from the first "[" to the first "]", and anything after "]" is ignored: "[
    // Routes ] ;x" gives "Routes", and "[]" gives a header with an empty name.
    const qsizetype close = text.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimBlanks(text.mid(1, close - 1));
}

QByteArray oneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

// Separators of comma text: the comma and every byte up to the blank.
bool isSeparatorBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

IniFile::IniFile(const QByteArray &content)
{
    // This unnamed section without a header holds the lines before the first header; because it
    // always exists, m_sections.last() in the loop is never taken on an empty list.
    m_sections.append(Section{});
    qsizetype pos = 0;
    while (pos < content.size()) {
        const qsizetype lf = content.indexOf('\n', pos);
        QByteArray text;
        QByteArray end;
        // A last line with no line feed keeps an empty end, so toBytes adds no line break that was
        // not in the file.
        if (lf < 0) {
            text = content.mid(pos);
            pos = content.size();
        } else {
            text = content.mid(pos, lf - pos);
            end = "\n";
            pos = lf + 1;
            // The carriage return is dropped only directly before the line feed, and the end
            // records it so the line is written back as CR LF.
            if (text.endsWith('\r')) {
                text.chop(1);
                end = "\r\n";
            }
        }
        if (const auto name = headerName(text)) {
            Section section;
            section.name = *name;
            section.header = true;
            section.headerLine = Line{text, end, std::nullopt};
            m_sections.append(section);
        } else {
            m_sections.last().lines.append(makeLine(text, end));
        }
    }
}

std::optional<IniFile> IniFile::read(const QString &fileName)
{
    QFile file(fileName);
    // A missing file reads as an empty IniFile, so the first save can create it.
    if (!file.exists())
        return IniFile();
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return IniFile(content);
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Section &section : m_sections) {
        if (section.header)
            out += section.headerLine.text + section.headerLine.end;
        for (const Line &line : section.lines)
            out += line.text + line.end;
    }
    return out;
}

bool IniFile::sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<IniFile::Entry> IniFile::parseEntry(const QByteArray &line)
{
    // The semicolon must be the very first byte, since the line is not trimmed here: " ;x=1"
    // parses as key ";x".
    if (line.startsWith(';'))
        return std::nullopt;
    // The split is at the first "=", so the value may hold more: "a = b=c" gives key "a" and value
    // "b=c".
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    QByteArray key = trimBlanks(line.left(eq));
    if (key.isEmpty())
        return std::nullopt;
    return Entry{key, trimBlanks(line.mid(eq + 1))};
}

IniFile::Line IniFile::makeLine(const QByteArray &text, const QByteArray &end)
{
    return Line{text, end, parseEntry(text)};
}

bool IniFile::hasSection(const QByteArray &section) const
{
    for (const Section &s : m_sections) {
        if (s.header && sameName(s.name, section))
            return true;
    }
    return false;
}

QList<IniFile::Entry> IniFile::entries(const QByteArray &section) const
{
    QList<Entry> result;
    for (const Section &s : m_sections) {
        if (!s.header || !sameName(s.name, section))
            continue;
        for (const Line &line : s.lines) {
            if (line.entry)
                result.append(*line.entry);
        }
    }
    return result;
}

QList<QByteArray> IniFile::keys(const QByteArray &section) const
{
    QList<QByteArray> result;
    for (const Entry &entry : entries(section))
        result.append(entry.first);
    return result;
}

std::optional<QByteArray> IniFile::value(const QByteArray &section, const QByteArray &key) const
{
    for (const Section &s : m_sections) {
        if (!s.header || !sameName(s.name, section))
            continue;
        for (const Line &line : s.lines) {
            // The first match wins, searching every section of that name in file order.
            if (line.entry && sameName(line.entry->first, key))
                return line.entry->second;
        }
    }
    return std::nullopt;
}

QByteArray IniFile::readString(const QByteArray &section, const QByteArray &key,
                               const QByteArray &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

int32_t IniFile::readInteger(const QByteArray &section, const QByteArray &key, int32_t defaultValue) const
{
    int32_t result = defaultValue;
    const auto text = value(section, key);
    // The converted number is used only when both the key exists and the conversion succeeds.
    if (!text || !tryReadIniNumber(*text, result))
        return defaultValue;
    return result;
}

void IniFile::removeSection(const QByteArray &section)
{
    // Only sections with a header can match, so the leading unnamed section is never removed.
    m_sections.removeIf([&](const Section &s) { return s.header && sameName(s.name, section); });
}

void IniFile::writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    // The new line has no blanks around "=".
    const QByteArray text = oneLine(key) + '=' + oneLine(value);
    Section *target = nullptr;
    for (Section &s : m_sections) {
        if (!s.header || !sameName(s.name, section))
            continue;
        for (Line &line : s.lines) {
            if (line.entry && sameName(line.entry->first, key)) {
                // The replaced line keeps its own line end, except that a last line without one
                // gets CR LF.
                line = makeLine(text, line.end.isEmpty() ? QByteArray("\r\n") : line.end);
                return;
            }
        }
        // When no section of that name holds the key, target ends as the last section of that
        // name, so the new key goes there.
        target = &s;
    }
    // Whatever comes last must end its line before anything is appended.
    Line *last = nullptr;
    // This finds the file's final line, whether it is a header or a body line.
    for (Section &s : m_sections) {
        if (s.header)
            last = &s.headerLine;
        if (!s.lines.isEmpty())
            last = &s.lines.last();
    }
    // Without an end, the appended line would be joined onto the final line.
    if (last && last->end.isEmpty())
        last->end = "\r\n";
    if (!target) {
        Section created;
        created.name = oneLine(section);
        created.header = true;
        created.headerLine = Line{'[' + created.name + ']', "\r\n", std::nullopt};
        m_sections.append(created);
        target = &m_sections.last();
    }
    // A key of an existing section goes after its last entry, before trailing
    // blank lines and comments that belong to the layout.
    qsizetype at = target->lines.size();
    // Steps back over trailing lines without an entry: with lines "a=1", "" and ";c" the insert
    // goes at 1, just after "a=1"; a section with no entry gives 0 and the key is appended at its
    // end.
    while (at > 0 && !target->lines[at - 1].entry)
        --at;
    if (at == 0)
        at = target->lines.size();
    target->lines.insert(at, makeLine(text, "\r\n"));
}

QList<QByteArray> splitCommaText(const QByteArray &text)
{
    QList<QByteArray> items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && isSeparatorBlank(text[p]))
        ++p;
    while (p < n) {
        QByteArray item;
        // Inside quotes "" is one quote character; an unclosed quote takes the rest of the text.
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            // An unquoted item ends at a comma, a blank or any control byte.
            const qsizetype start = p;
            while (p < n && !isSeparatorBlank(text[p]) && text[p] != ',')
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        while (p < n && isSeparatorBlank(text[p]))
            ++p;
        // Only one comma is used up after each item, so "a,,b" gives "a", "" and "b", and "a b"
        // gives "a" and "b".
        if (p < n && text[p] == ',') {
            if (p + 1 == n)
                items.append(QByteArray());
            do
                ++p;
            while (p < n && isSeparatorBlank(text[p]));
        }
    }
    return items;
}

QByteArray quoteCommaItem(const QByteArray &item)
{
    bool plain = true;
    for (char c : item) {
        // An empty item needs no quotes; it is returned as it is.
        if (isSeparatorBlank(c) || c == ',' || c == '"')
            plain = false;
    }
    if (plain)
        return item;
    QByteArray quoted = item;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

bool tryReadIniNumber(const QByteArray &text, int32_t &out)
{
    QByteArray digits;
    if (text.startsWith('$'))
        digits = text.mid(1);
    else if (text.startsWith("0x") || text.startsWith("0X"))
        digits = text.mid(2);
    else
        return tryStrToInt(text, out);
    uint64_t value = 0;
    // Hex up to eight digits fits; the bits are reinterpreted, so "$FFFFFFFF" reads as -1 and
    // "$100000000" is refused.
    if (!tryHexToUInt64(digits, value) || value > 0xFFFFFFFFu)
        return false;
    out = int32_t(uint32_t(value));
    return true;
}
