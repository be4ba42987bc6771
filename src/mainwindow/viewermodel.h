#pragma once
// The line view's rows: a copy of the display list that follows it batch by
// batch with row insertions and removals (so a selection and the scroll
// position survive), narrowed by the find filter. Widget-free.

#include "mainwindow/viewerlines.h"

#include <QAbstractTableModel>
#include <QRegularExpression>

class TViewerModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TimeColumn, SourceColumn, LineColumn, ColumnCount };

    explicit TViewerModel(QObject *parent = nullptr);

    // Brings the rows up to date with the display list.
    void apply(const TViewerLines::Change &change, const TViewerLines &lines);
    // While a view follows the end and nothing refers to a row (no
    // selection, current or hovered row) and no find narrows the rows, a
    // full list that takes as many lines as it drops keeps its rows and
    // changes their content: the view repaints them without laying itself
    // out again.
    void setShiftInPlace(bool on) { m_shiftInPlace = on; }

    // Only lines that contain the text (any letter case), or that match the
    // regular expression, are shown; empty shows all. An expression that
    // does not compile shows all and returns its error.
    QString setFind(const QString &pattern, bool regex);
    bool matches(const QByteArray &text) const;

    const TViewerLine &line(int row) const;
    // The shown text of a row: the given columns separated by tabs.
    QString rowText(int row, const QList<int> &columns) const;
    // Lines held, shown or not.
    qsizetype heldCount() const { return m_all.size(); }
    // Characters of the longest line shown since the rows were last reset.
    qsizetype longestLine() const { return m_longest; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    static QString timeText(qint64 msSinceEpoch);

private:
    void refilter();
    void dropTop(int count);
    void replaceAt(int index, const TViewerLine &line);
    void append(const QList<TViewerLine> &lines);
    bool shiftInPlace(const TViewerLines::Change &change);

    QList<TViewerLine> m_all;
    // Position in the list of m_all's first line, counted since the start:
    // rows refer to lines by these positions, which never change.
    qint64 m_base = 0;
    QList<qint64> m_rows;
    QString m_text;
    QRegularExpression m_regex;
    bool m_useRegex = false;
    qsizetype m_longest = 0;
    bool m_shiftInPlace = false;
};
