#pragma once
// The traffic viewer's content: the newest 101 lines while scrolling, or one
// line per sentence address, updated in place, in "No Scroll" mode.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class TSentence;

class TViewerLines
{
public:
    // Once the list holds more than this, a new line pushes the first out.
    static constexpr int ScrollLimit = 100;

    bool noScroll() const { return m_noScroll; }
    // Switching either way starts from an empty list.
    void setNoScroll(bool on);
    void setShowTagBlocks(bool on) { m_tagBlocks = on; }
    bool showTagBlocks() const { return m_tagBlocks; }

    // Statistics replies are not shown.
    void show(const TSentence &sentence);
    // line: what the viewer shows; address: what No Scroll mode looks for.
    void add(const QByteArray &line, const QByteArray &address);
    void clear();

    const QList<QByteArray> &lines() const { return m_lines; }
    // What changed since the last call, so the viewer can update itself
    // without copying the whole list: either lines appended at the end (the
    // list dropped as many from its top as went beyond its limit), or
    // anything else, which needs the whole list again.
    struct Change {
        bool rebuild = false;
        QList<QByteArray> appended;
    };
    Change takeChange();
    qsizetype size() const { return m_lines.size(); }
    QString text() const;

    // The key that No Scroll mode looks for: the sentence address, or, for a
    // sentence without a comma ("$PKLVRDY*3A"), the text up to its "*".
    static QByteArray lookupKey(const TSentence &sentence);

private:
    QList<QByteArray> m_lines;
    Change m_change;
    bool m_noScroll = false;
    bool m_tagBlocks = false;
};

// The view filter box: its items in order, and the filter value of each.
QStringList ViewFilterItems();
int32_t ViewFilterOfIndex(int index);
