#include "mainwindow/viewerlines.h"
#include "nmea/sentence.h"

#include <QStringList>

void TViewerLines::setNoScroll(bool on)
{
    m_noScroll = on;
    clear();
}

void TViewerLines::clear()
{
    m_lines.clear();
    m_change = {true, {}};
}

TViewerLines::Change TViewerLines::takeChange()
{
    Change change = std::move(m_change);
    m_change = {};
    return change;
}

QByteArray TViewerLines::lookupKey(const TSentence &sentence)
{
    if (!sentence.Address.isEmpty())
        return sentence.Address;
    // An empty address would be found in every line and overwrite the first
    // one, whatever sentence it holds.
    QByteArray key = sentence.Text.mid(1);
    const qsizetype star = key.indexOf('*');
    if (star >= 0)
        key.truncate(star);
    return key;
}

void TViewerLines::show(const TSentence &sentence)
{
    if (sentence.Kind == rkSTAT)
        return;
    add(m_tagBlocks ? sentence.TagBlock + sentence.Text : sentence.Text, lookupKey(sentence));
}

void TViewerLines::add(const QByteArray &line, const QByteArray &address)
{
    if (!m_noScroll) {
        if (m_lines.size() > ScrollLimit)
            m_lines.removeFirst();
        m_lines.append(line);
        if (!m_change.rebuild) {
            // More than a list's worth since the last look: only the newest count.
            if (m_change.appended.size() > ScrollLimit)
                m_change.appended.removeFirst();
            m_change.appended.append(line);
        }
        return;
    }
    m_change.rebuild = true;
    if (!address.isEmpty()) {
        for (QByteArray &existing : m_lines) {
            if (existing.contains(address)) {
                existing = line;
                return;
            }
        }
    } else if (m_lines.contains(line)) {
        return;
    }
    m_lines.append(line);
}

QString TViewerLines::text() const
{
    return QString::fromLatin1(m_lines.join('\n'));
}

QStringList ViewFilterItems()
{
    return {QStringLiteral("All"),     QStringLiteral("Input 1"),     QStringLiteral("Input 2"),
            QStringLiteral("Input 3"), QStringLiteral("Input 4"),     QStringLiteral("Conversions"),
            QStringLiteral("NMEA 2000"), QStringLiteral("Multiplexer")};
}

int32_t ViewFilterOfIndex(int index)
{
    static const int32_t values[] = {-1, 1, 2, 3, 4, 5, 6, 0};
    if (index < 0 || index >= int(std::size(values)))
        return -1;
    return values[index];
}
