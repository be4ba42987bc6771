#pragma once
// Reading the hand-written golden files of tests/data, and the test's own map
// from the model names used in them to the configuration model. The map is
// kept here on purpose, apart from the program's code, so a misnamed or
// misplaced field in the program cannot hide itself.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

class TMuxConfig;
struct TRoute;
struct TModbus;
struct TMob;

// One line of a block: "<keyword> <rest>".
struct GoldenLine {
    QByteArray keyword;
    QByteArray rest;
    int number = 0; // line number in the file, for messages
};

// One case: the lines between blank lines, comments left out.
struct GoldenBlock {
    QString file;
    int firstLine = 0;
    QList<GoldenLine> lines;

    // The rest of the only line with this keyword; empty when there is none.
    QByteArray value(const QByteArray &keyword) const;
    bool has(const QByteArray &keyword) const;
    QList<QByteArray> all(const QByteArray &keyword) const;
    // "<file>:<line> <case title>", a readable row name.
    QByteArray name() const;
};
Q_DECLARE_METATYPE(GoldenBlock)

// Path of a file below tests/data.
QString goldenDataPath(const QString &relative);
// The blocks of a golden file; an unreadable file fails the calling test
// through an empty result.
QList<GoldenBlock> readGoldenBlocks(const QString &path);

// "Name=value Name="a b" Name=""": names with their values, quotes removed.
using GoldenAssignments = QList<QPair<QByteArray, QByteArray>>;
GoldenAssignments parseAssignments(const QByteArray &text);
// A line written with a trailing "\r\n" escape, as bytes for the wire.
QByteArray wireLine(const QByteArray &text);
// "\r" escapes of a message text.
QString unescapeMessage(const QByteArray &text);

// Numbers of the golden files: decimal, or hexadecimal after "0x".
bool parseGoldenNumber(const QByteArray &text, qulonglong &out);

// Model values. Each returns false, with `error` saying why, for a name it
// does not know or a value that does not parse.
bool setModelValue(TMuxConfig &config, const QByteArray &name, const QByteArray &value,
                   QString &error);
// Every setting of the model as "Name=value", in a fixed order, for comparing.
QStringList modelValues(const TMuxConfig &config);

// Table entries from golden values; with `complete`, every value of the entry
// must be named.
bool makeRoute(const GoldenAssignments &values, TRoute &route, QString &error, bool complete);
bool makeModbus(const GoldenAssignments &values, TModbus &entry, QString &error, bool complete);
bool makeMob(const GoldenAssignments &values, TMob &mob, QString &error, bool complete);
// The three tables as "route Name=value ..." lines, for comparing.
QStringList tableEntries(const TMuxConfig &config);
