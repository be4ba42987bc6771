/*
 * Keeps a copy of the viewer's lines and a sorted list of the positions of those that pass the
 * find filter, and turns each batch into the row signals a view needs. Each line's position is
 * counted from the start of the stream, so rows keep naming the same lines while lines leave the
 * top. line() maps a row to an index in m_all by subtracting m_base. apply() is the entry point: a
 * rebuild resets the model; otherwise a batch is shifted in place when allowed, or else its drops,
 * replacements and appends each send their own removal, change or insertion.
 */
#include "mainwindow/viewermodel.h"

#include <QColor>
#include <QDateTime>
#include <QLatin1StringView>
#include <algorithm>

namespace
{

const QColor SentColour(0, 0, 192);
const QColor ChecksumColour(192, 0, 0);

} // namespace

TViewerModel::TViewerModel(QObject *parent) : QAbstractTableModel(parent) {}

int TViewerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TViewerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The row must be in range. Position 1205 with m_base 1200 is m_all[5].
const TViewerLine &TViewerModel::line(int row) const
{
    return m_all.at(m_rows.at(row) - m_base);
}

QString TViewerModel::timeText(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch)
        .time()
        .toString(QStringLiteral("hh:mm:ss.zzz"));
}

QVariant TViewerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const TViewerLine &l = line(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn:
            return timeText(l.time);
        case SourceColumn:
            return l.sent ? QStringLiteral("Sent") : SourceText(l.source);
        default:
            return QString::fromLatin1(l.text);
        }
    case Qt::ForegroundRole:
        // A sent line takes the sent colour even with a bad check. An invalid value leaves the
        // view's own text colour.
        if (l.sent) return SentColour;
        if (l.check != TLineCheck::Ok) return ChecksumColour;
        return {};
    case Qt::ToolTipRole:
        if (index.column() == SourceColumn && !l.tagBlock.isEmpty())
            return QString::fromLatin1(l.tagBlock);
        if (index.column() == LineColumn && !l.sent && l.check != TLineCheck::Ok)
            return l.check == TLineCheck::Missing ? QStringLiteral("No checksum")
                                                  : QStringLiteral("Wrong checksum");
        return {};
    default:
        return {};
    }
}

QVariant TViewerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case TimeColumn:
        return QStringLiteral("Time");
    case SourceColumn:
        return QStringLiteral("Source");
    case LineColumn:
        return QStringLiteral("Line");
    default:
        return {};
    }
}

QString TViewerModel::rowText(int row, const QList<int> &columns) const
{
    QStringList parts;
    for (int column : columns)
        parts << data(index(row, column)).toString();
    return parts.join(QLatin1Char('\t'));
}

bool TViewerModel::matches(const QByteArray &text) const
{
    if (m_useRegex) return m_regex.match(QString::fromLatin1(text)).hasMatch();
    // An empty search text matches every line. The comparison reads the line as Latin-1 and
    // ignores case.
    return m_text.isEmpty() || QLatin1StringView(text).contains(m_text, Qt::CaseInsensitive);
}

QString TViewerModel::setFind(const QString &pattern, bool regex)
{
    QString error;
    m_text.clear();
    m_useRegex = false;
    // An expression that fails to compile leaves both the text and m_useRegex cleared, so it shows
    // every line, as an empty pattern does.
    if (regex && !pattern.isEmpty()) {
        m_regex.setPattern(pattern);
        if (m_regex.isValid()) {
            m_regex.optimize();
            m_useRegex = true;
        } else {
            error = m_regex.errorString();
        }
    } else {
        m_text = pattern;
    }
    refilter();
    return error;
}

void TViewerModel::refilter()
{
    // A layout change rather than a reset: selected lines that still show
    // stay selected.
    Q_EMIT layoutAboutToBeChanged();
    // Each persistent index is noted by its line's position before m_rows is rebuilt. An index
    // past the rows gets -1, which no position can be.
    const QModelIndexList before = persistentIndexList();
    QList<qint64> positions;
    positions.reserve(before.size());
    for (const QModelIndex &index : before)
        positions << m_rows.value(index.row(), -1);
    m_rows.clear();
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (matches(m_all.at(i).text)) m_rows.append(m_base + i);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // m_rows is built in ascending order, so a binary search finds the line's new row. A line
        // the filter now hides gets an invalid index.
        const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), positions.at(i));
        const bool found = at != m_rows.cend() && *at == positions.at(i);
        after << (found ? index(int(at - m_rows.cbegin()), before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void TViewerModel::apply(const TViewerLines::Change &change, const TViewerLines &lines)
{
    if (change.rebuild) {
        beginResetModel();
        // The new list's positions start past every old one, so no position is reused. With m_base
        // 100 and 50 lines held, the new first line is position 150.
        m_base += m_all.size();
        m_all = lines.lines();
        m_longest = 0;
        for (const TViewerLine &l : std::as_const(m_all))
            m_longest = std::max(m_longest, l.text.size());
        m_rows.clear();
        for (qsizetype i = 0; i < m_all.size(); ++i) {
            if (matches(m_all.at(i).text)) m_rows.append(m_base + i);
        }
        endResetModel();
        return;
    }
    // Drops come first, so each replaced index counts from the first line left after the drop.
    // Replacements come before appends, so they never touch the new lines.
    if (shiftInPlace(change)) return;
    dropTop(change.dropped);
    for (const auto &[index, line] : change.replaced)
        replaceAt(index, line);
    append(change.appended);
}

bool TViewerModel::shiftInPlace(const TViewerLines::Change &change)
{
    const int count = change.dropped;
    // Together these conditions leave every row meaning the same row number. With no filter and
    // all lines shown, row i is line i. With no persistent index, no selection or current row is
    // moved onto a different line.
    if (!m_shiftInPlace || count <= 0 || count != change.appended.size() || count > m_all.size() ||
        !change.replaced.isEmpty() || m_useRegex || !m_text.isEmpty() ||
        m_rows.size() != m_all.size() || !persistentIndexList().isEmpty())
        return false;
    m_all.remove(0, count);
    m_base += count;
    for (const TViewerLine &l : change.appended) {
        m_longest = std::max(m_longest, l.text.size());
        m_all.append(l);
    }
    // With 500 held and 20 dropped and 20 appended, m_base goes from 1000 to 1020, and rows 0 to
    // 499 now hold positions 1020 to 1519.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i] = m_base + i;
    Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
    return true;
}

void TViewerModel::dropTop(int count)
{
    if (count <= 0) return;
    count = std::min(count, int(m_all.size()));
    m_all.remove(0, count);
    m_base += count;
    // Shown positions are sorted, so the dropped ones form a prefix. With m_base going from 0 to
    // 10 and rows at 3, 8 and 12, rows 0 and 1 are removed. If no shown line went, no signal is
    // sent.
    const auto firstKept = std::lower_bound(m_rows.cbegin(), m_rows.cend(), m_base);
    const int rows = int(firstKept - m_rows.cbegin());
    if (rows == 0) return;
    beginRemoveRows({}, 0, rows - 1);
    m_rows.remove(0, rows);
    endRemoveRows();
}

void TViewerModel::replaceAt(int index, const TViewerLine &line)
{
    if (index < 0 || index >= m_all.size()) return;
    m_all[index] = line;
    m_longest = std::max(m_longest, line.text.size());
    const bool shown = matches(line.text);
    const qint64 position = m_base + index;
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), position);
    const int row = int(at - m_rows.cbegin());
    const bool wasShown = at != m_rows.cend() && *at == position;
    // The cases are: still shown (content change), no longer shown (removal), newly shown
    // (insertion at the row the search found, which keeps m_rows sorted), or nothing when the line
    // stays hidden.
    if (wasShown && shown) {
        Q_EMIT dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
    } else if (wasShown) {
        beginRemoveRows({}, row, row);
        m_rows.remove(row);
        endRemoveRows();
    } else if (shown) {
        beginInsertRows({}, row, row);
        m_rows.insert(row, position);
        endInsertRows();
    }
}

void TViewerModel::append(const QList<TViewerLine> &lines)
{
    if (lines.isEmpty()) return;
    QList<qint64> added;
    for (const TViewerLine &l : lines) {
        m_longest = std::max(m_longest, l.text.size());
        // The position is taken before the line is added. Positions only rise, so appending keeps
        // m_rows sorted.
        if (matches(l.text)) added << m_base + m_all.size();
        m_all.append(l);
    }
    if (added.isEmpty()) return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(added.size()) - 1);
    m_rows.append(added);
    endInsertRows();
}
