#pragma once
// The traffic viewer's content: the newest 101 lines while scrolling (or a
// longer history when the user asks for it), or one line per sentence
// address, updated in place, in "No Scroll" mode. Widget-free.

#include "mainwindow/viewerline.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>

class TSentence;

class TViewerLines
{
public:
    // Once the list holds more than this, a new line pushes the first out.
    static constexpr int ScrollLimit = 100;
    static constexpr int DefaultHistory = ScrollLimit + 1;
    static constexpr int LongHistory = 10000;

    bool noScroll() const { return m_noScroll; }
    // Switching either way starts from an empty list.
    void setNoScroll(bool on);
    void setShowTagBlocks(bool on) { m_tagBlocks = on; }
    bool showTagBlocks() const { return m_tagBlocks; }
    // Lines kept while scrolling; a shorter history drops the oldest.
    void setHistory(int lines);
    int history() const { return m_history; }

    // A received sentence; statistics replies are not shown. time: when it
    // came, milliseconds since the epoch.
    void show(const TSentence &sentence, qint64 time = 0);
    // A sentence the tool sent, as it went on the wire without its line end.
    void showSent(const QByteArray &text, qint64 time = 0);
    // key: what No Scroll mode looks for (the address).
    void add(const TViewerLine &line, const QByteArray &key);
    void clear();

    const QList<TViewerLine> &lines() const { return m_lines; }
    QList<QByteArray> texts() const;
    qsizetype size() const { return m_lines.size(); }
    QString text() const;

    // What changed since the last call, so that a view can follow without
    // copying the whole list: lines dropped from the top, lines replaced in
    // place (positions in the list as it was, after the drops), lines
    // appended; or anything else, which needs the whole list again.
    struct Change {
        bool rebuild = false;
        int dropped = 0;
        QList<std::pair<int, TViewerLine>> replaced;
        QList<TViewerLine> appended;
    };
    Change takeChange();

    // The key that No Scroll mode looks for: the sentence address, or, for a
    // sentence without a comma ("$PKLVRDY*3A"), the text up to its "*".
    static QByteArray lookupKey(const TSentence &sentence);
    static QByteArray lookupKey(const QByteArray &text);

private:
    void rebuild();
    void dropFirst();
    void replace(int index, const TViewerLine &line);

    QList<TViewerLine> m_lines;
    Change m_change;
    // Lines at the top of the list that the last takeChange() handed over.
    int m_known = 0;
    QHash<int, qsizetype> m_replacedAt;
    int m_history = DefaultHistory;
    bool m_noScroll = false;
    bool m_tagBlocks = false;
};

// The view filter box: its items in order, and the filter value of each.
QStringList ViewFilterItems();
int32_t ViewFilterOfIndex(int index);
