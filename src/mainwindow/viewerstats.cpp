/*
 * Counts received lines per sentence address and source into entries that are only ever appended,
 * with a hash from key to row. add changes entries without telling any view. publish then emits
 * the model signals, so views see rows only up to m_shown and see the new counts only when publish
 * runs. Each entry keeps its recent arrival times so that rate() can count lines over a sliding
 * window.
 */
#include "mainwindow/viewerstats.h"

#include <QColor>

TSentenceStats::TSentenceStats(QObject *parent) : QAbstractTableModel(parent) {}

void TSentenceStats::add(const QByteArray &key, const TLineSource &source,
                         const QByteArray &tagBlock, const QByteArray &text, TLineCheck check,
                         qint64 now)
{
    // The source's code is part of the key, so one address from two sources gives two rows.
    const Key hash{key, source.code()};
    auto at = m_index.constFind(hash);
    if (at == m_index.cend()) {
        // The row is the entry's position before the push; it never moves, because entries are
        // only appended and are only removed all at once by clear.
        at = m_index.insert(hash, int(m_entries.size()));
        Entry fresh;
        fresh.key = key;
        fresh.source = source;
        fresh.first = now;
        m_entries.push_back(std::move(fresh));
    }
    Entry &e = m_entries[*at];
    ++e.count;
    if (check != TLineCheck::Ok) ++e.errors;
    e.last = now;
    e.lastTagBlock = tagBlock;
    e.lastText = text;
    e.recent.push_back(now);
    // The deque is never empty here, because now was just pushed and lies inside the window. With
    // now = 12000, times up to 7000 are dropped.
    while (e.recent.front() <= now - RateWindowMs)
        e.recent.pop_front();
}

// Counts from the newest time backwards, so times that left the window since the last add are not
// counted. A talker seen 2000 ms with 5 lines (first 0, last 2000) gives 4 × 1000 / 2000 = 2.0/s.
// After the window has passed, 25 lines give 25 × 1000 / 5000 = 5.0/s.
double TSentenceStats::rate(const Entry &e, qint64 now)
{
    // Lines within the window; while the sentence has been seen for less
    // than the window, the span between its first and last line instead, so
    // a new talker shows its rate within a second or two.
    qsizetype n = 0;
    for (auto it = e.recent.crbegin(); it != e.recent.crend() && *it > now - RateWindowMs; ++it)
        ++n;
    if (now - e.first >= RateWindowMs) return double(n) * 1000.0 / double(RateWindowMs);
    if (n < 2 || e.last <= e.first) return 0.0;
    return double(n - 1) * 1000.0 / double(e.last - e.first);
}

void TSentenceStats::publish(qint64 now)
{
    m_now = now;
    const int total = int(m_entries.size());
    // Every shown row changes, because rate and age move with the clock even without new lines.
    if (m_shown > 0) Q_EMIT dataChanged(index(0, 0), index(m_shown - 1, ColumnCount - 1));
    if (total > m_shown) {
        // Entries added since the last publish become rows at the end; m_shown grows between begin
        // and end as the model protocol needs.
        beginInsertRows({}, m_shown, total - 1);
        m_shown = total;
        endInsertRows();
    }
}

void TSentenceStats::clear()
{
    beginResetModel();
    m_entries.clear();
    m_index.clear();
    m_shown = 0;
    endResetModel();
}

int TSentenceStats::rowOf(const QByteArray &key, const TLineSource &source) const
{
    const int row = m_index.value(Key{key, source.code()}, -1);
    // A key that was never seen gives -1, and so does an entry added but not published yet.
    return row < m_shown ? row : -1;
}

int TSentenceStats::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int TSentenceStats::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TSentenceStats::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown) return {};
    const Entry &e = m_entries.at(index.row());
    // Clamped at 0, because add can set last past the m_now of the last publish.
    const qint64 age = std::max<qint64>(0, m_now - e.last);
    if (role == SortRole) {
        switch (index.column()) {
        case CountColumn:
            return e.count;
        case RateColumn:
            return rate(e, m_now);
        case AgeColumn:
            return age;
        case ErrorsColumn:
            return e.errors;
        case SourceColumn:
            return e.source.code();
        default:
            // Sentence and last line sort by their text.
            return data(index, Qt::DisplayRole);
        }
    }
    if (role == Qt::TextAlignmentRole) {
        // Count, rate, age and errors are adjacent in the enum, so one range test picks the
        // right-aligned columns.
        const bool number = index.column() >= CountColumn && index.column() <= ErrorsColumn;
        return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                                        : Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (role == Qt::ForegroundRole && index.column() == ErrorsColumn && e.errors > 0)
        return QColor(192, 0, 0);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case SentenceColumn:
        return QString::fromLatin1(e.key);
    case SourceColumn:
        return SourceText(e.source);
    case CountColumn:
        return QString::number(e.count);
    case RateColumn:
        return QString::number(rate(e, m_now), 'f', 1);
    case AgeColumn:
        return QString::number(double(age) / 1000.0, 'f', 1);
    case ErrorsColumn:
        return QString::number(e.errors);
    case LastLineColumn:
        return QString::fromLatin1(e.lastLine());
    default:
        return {};
    }
}

QVariant TSentenceStats::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char *const titles[ColumnCount] = {
        "Sentence", "Source", "Count", "Rate/s", "Last (s)", "Checksum errors", "Last line"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section])
                                                 : QVariant();
}
