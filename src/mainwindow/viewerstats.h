#pragma once
// The "Sentences" view's table: one row per sentence address and source,
// with its count, rate, time since it was last seen, last line and checksum
// errors. Lines are counted as they come; the rows change only when
// publish() is called, so a view redraws at the pace its owner sets.
// Widget-free.

#include "mainwindow/viewerline.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <deque>

class TSentenceStats : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        SentenceColumn,
        SourceColumn,
        CountColumn,
        RateColumn,
        AgeColumn,
        ErrorsColumn,
        LastLineColumn,
        ColumnCount
    };
    // The rate counts the lines of this many past milliseconds.
    static constexpr qint64 RateWindowMs = 5000;
    // The value a view sorts by (numbers for the number columns).
    static constexpr int SortRole = Qt::UserRole;

    explicit TSentenceStats(QObject *parent = nullptr);

    // now: a steady clock in milliseconds (not the time of day). The line is
    // kept as its two parts, without copying either.
    void add(const QByteArray &key, const TLineSource &source, const QByteArray &tagBlock,
             const QByteArray &text, TLineCheck check, qint64 now);
    // Shows what was counted, as of now.
    void publish(qint64 now);
    void clear();

    struct Entry {
        QByteArray key;
        TLineSource source;
        qint64 count = 0;
        qint64 errors = 0;
        qint64 first = 0;
        qint64 last = 0;
        QByteArray lastTagBlock;
        QByteArray lastText;
        QByteArray lastLine() const { return lastTagBlock + lastText; }
        std::deque<qint64> recent; // arrival times within the rate window
    };
    // Lines per second as of now.
    static double rate(const Entry &entry, qint64 now);
    // The row of a sentence and source; -1 when not shown (yet).
    int rowOf(const QByteArray &key, const TLineSource &source) const;
    const Entry &entry(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Key {
        QByteArray address;
        uint32_t source;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &k, size_t seed = 0) { return qHashMulti(seed, k.address, k.source); }
    };

    std::deque<Entry> m_entries;
    QHash<Key, int> m_index;
    int m_shown = 0;
    qint64 m_now = 0;
};
