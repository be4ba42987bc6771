/*
 * Holds the monitor's lines and records what changed since the view last looked. show() and
 * showSent() build a line and hand it, with its lookup key, to add(). add() either appends and
 * trims to the history, or, in No Scroll mode, overwrites the matching line. Each change also goes
 * into m_change unless a rebuild is pending, and takeChange() hands that record over.
 */
#include "mainwindow/viewerlines.h"
#include "nmea/sentence.h"

#include <QStringList>

void TViewerLines::setNoScroll(bool on)
{
    m_noScroll = on;
    clear();
}

void TViewerLines::setHistory(int lines)
{
    // The history is at least one line, and nothing is trimmed in No Scroll mode. With 101 lines,
    // setHistory(50) removes the first 51.
    m_history = std::max(lines, 1);
    if (m_noScroll || m_lines.size() <= m_history) return;
    m_lines.remove(0, m_lines.size() - m_history);
    rebuild();
}

void TViewerLines::clear()
{
    m_lines.clear();
    rebuild();
}

void TViewerLines::rebuild()
{
    m_change = {};
    m_change.rebuild = true;
    m_replacedAt.clear();
    m_known = 0;
}

TViewerLines::Change TViewerLines::takeChange()
{
    Change change = std::move(m_change);
    m_change = {};
    m_replacedAt.clear();
    // From here on, indices at or past m_known belong to lines appended after this call.
    m_known = int(m_lines.size());
    return change;
}

QByteArray TViewerLines::lookupKey(const TSentence &sentence)
{
    if (!sentence.Address.isEmpty()) return sentence.Address;
    return lookupKey(sentence.Text);
}

QByteArray TViewerLines::lookupKey(const QByteArray &text)
{
    const qsizetype comma = text.indexOf(',');
    // With a comma after index 0, "$GPGGA,1,2" gives "GPGGA".
    if (comma > 0) return text.mid(1, comma - 1);
    // An empty key would be found in every line and overwrite the first
    // one, whatever sentence it holds.
    QByteArray key = text.mid(1);
    const qsizetype star = key.indexOf('*');
    if (star >= 0) key.truncate(star);
    return key;
}

void TViewerLines::show(const TSentence &sentence, qint64 time)
{
    if (sentence.Kind == rkSTAT) return;
    TViewerLine line;
    line.text = m_tagBlocks ? sentence.TagBlock + sentence.Text : sentence.Text;
    line.tagBlock = sentence.TagBlock;
    line.time = time;
    line.source = TLineSource::of(sentence);
    line.check = CheckLine(sentence.Text);
    add(line, lookupKey(sentence));
}

void TViewerLines::showSent(const QByteArray &text, qint64 time)
{
    TViewerLine line;
    line.text = text;
    line.time = time;
    line.sent = true;
    add(line, lookupKey(text));
}

void TViewerLines::dropFirst()
{
    m_lines.removeFirst();
    if (m_change.rebuild) return;
    // A known line counts as dropped. Otherwise the view never saw it, so it leaves the front of
    // the appended lines instead.
    if (m_known > 0) {
        --m_known;
        ++m_change.dropped;
    } else {
        // More new lines than the list keeps since the last look.
        m_change.appended.removeFirst();
    }
}

void TViewerLines::replace(int index, const TViewerLine &line)
{
    m_lines[index] = line;
    if (m_change.rebuild) return;
    // A line appended since the last look is updated in the appended copy. A known line gets one
    // entry in replaced, found through m_replacedAt, and later replacements overwrite that entry.
    if (index >= m_known) {
        m_change.appended[index - m_known] = line;
        return;
    }
    const auto at = m_replacedAt.constFind(index);
    if (at != m_replacedAt.cend()) {
        m_change.replaced[*at].second = line;
    } else {
        m_replacedAt.insert(index, m_change.replaced.size());
        m_change.replaced.append({index, line});
    }
}

void TViewerLines::add(const TViewerLine &line, const QByteArray &key)
{
    if (!m_noScroll) {
        // Dropping before appending keeps the list at m_history lines, 101 by default.
        if (m_lines.size() >= m_history) dropFirst();
    } else if (!key.isEmpty()) {
        // Sent lines keep lines of their own: a command and the device's
        // answer share an address.
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            // The first line of the same direction whose text contains the key is overwritten in
            // place.
            if (m_lines.at(i).sent == line.sent && m_lines.at(i).text.contains(key)) {
                replace(int(i), line);
                return;
            }
        }
    } else {
        for (const TViewerLine &existing : std::as_const(m_lines)) {
            // Without a key, an identical line of the same direction is not added again.
            if (existing.text == line.text && existing.sent == line.sent) return;
        }
    }
    m_lines.append(line);
    if (!m_change.rebuild) m_change.appended.append(line);
}

QList<QByteArray> TViewerLines::texts() const
{
    QList<QByteArray> out;
    out.reserve(m_lines.size());
    for (const TViewerLine &line : m_lines)
        out.append(line.text);
    return out;
}

QString TViewerLines::text() const
{
    return QString::fromLatin1(texts().join('\n'));
}

QStringList ViewFilterItems()
{
    return {QStringLiteral("All"),       QStringLiteral("Input 1"),
            QStringLiteral("Input 2"),   QStringLiteral("Input 3"),
            QStringLiteral("Input 4"),   QStringLiteral("Conversions"),
            QStringLiteral("NMEA 2000"), QStringLiteral("Multiplexer")};
}

int32_t ViewFilterOfIndex(int index)
{
    // Maps a box index to a filter value: "Input 1" to "Conversions" give 1 to 5, "NMEA 2000"
    // gives 6 and "Multiplexer" gives 0. "All" and any index outside the box give -1.
    static const int32_t values[] = {-1, 1, 2, 3, 4, 5, 6, 0};
    if (index < 0 || index >= int(std::size(values))) return -1;
    return values[index];
}
