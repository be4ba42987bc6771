#pragma once
// INI text as the configuration files use it: 8-bit, CR LF or LF line ends,
// section and key names compared without regard to case, a value is the text
// after the first "=" without surrounding blanks. Lines this class does not
// change keep their bytes, so sections written by someone else survive a save.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class IniFile
{
public:
    using Entry = std::pair<QByteArray, QByteArray>; // key, value

    IniFile() = default;
    explicit IniFile(const QByteArray &content);

    // Content of fileName. A file that does not exist reads as empty;
    // std::nullopt when it exists but cannot be read.
    static std::optional<IniFile> read(const QString &fileName);

    QByteArray toBytes() const;

    // A section that occurs more than once reads as one, in file order.
    bool hasSection(const QByteArray &section) const;
    QList<Entry> entries(const QByteArray &section) const;
    QList<QByteArray> keys(const QByteArray &section) const;
    // The first value of the key.
    std::optional<QByteArray> value(const QByteArray &section, const QByteArray &key) const;
    QByteArray readString(const QByteArray &section, const QByteArray &key,
                          const QByteArray &defaultValue = {}) const;
    // Decimal, or hexadecimal after "$", "0x" or "0X"; defaultValue when the
    // key is missing or its value does not convert.
    int32_t readInteger(const QByteArray &section, const QByteArray &key, int32_t defaultValue) const;

    // Removes every occurrence of the section with its lines.
    void removeSection(const QByteArray &section);
    // Replaces the key's first value or appends the key; a new section is
    // appended at the end. Line breaks in key or value would split the line,
    // so they are written as blanks.
    void writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value);

private:
    struct Line
    {
        QByteArray text; // without its line end
        QByteArray end;  // "\r\n", "\n" or empty for a last line without one
        std::optional<Entry> entry; // parsed once: lookups run once per key
    };
    struct Section
    {
        QByteArray name;    // empty for the lines before the first section
        bool header = false;
        QList<Line> lines;  // after the header line
        Line headerLine;
    };

    static bool sameName(const QByteArray &a, const QByteArray &b);
    static std::optional<Entry> parseEntry(const QByteArray &line);
    static Line makeLine(const QByteArray &text, const QByteArray &end);

    QList<Section> m_sections;
};

// Items of a comma-separated value in which blanks also separate items and
// double quotes group an item ("" inside quotes is one quote). A comma at the
// very end gives a last empty item.
QList<QByteArray> splitCommaText(const QByteArray &text);
// The item as splitCommaText reads it back: quoted when it contains a blank,
// a control character, a comma or a double quote.
QByteArray quoteCommaItem(const QByteArray &item);

// Number rule of the configuration file: decimal (signed 32-bit), or
// hexadecimal up to 32 bits after "$", "0x" or "0X".
bool tryReadIniNumber(const QByteArray &text, int32_t &out);
