#pragma once
// Readers for the hand-written bootloader files in tests/data/boot. They know
// the files' layout only, nothing of frames: a test that trusted our frame
// code to read its own oracle would check nothing. A malformed file stops the
// test program at once, naming the line.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace golden {

inline QString bootPath(const QString &name)
{
    return QStringLiteral(TVL_TEST_DATA_DIR "/boot/") + name;
}

// Non-empty lines with comments ('#' to the end of the line) cut off, each
// with its line number for the messages.
inline QList<std::pair<int, QString>> bootLines(const QString &name)
{
    QFile f(bootPath(name));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    QList<std::pair<int, QString>> lines;
    int number = 0;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine());
        ++number;
        if (const qsizetype hash = line.indexOf(QLatin1Char('#')); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (!line.isEmpty())
            lines.append({number, line});
    }
    return lines;
}

// "FE 01 FD" -> the bytes; every token must be exactly two hex digits.
inline QByteArray hexBytes(const QString &text, const QString &where)
{
    QByteArray out;
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &t : tokens) {
        bool ok = false;
        const uint value = t.toUInt(&ok, 16);
        if (t.size() != 2 || !ok)
            qFatal("%s: \"%s\" is not a hex byte", qPrintable(where), qPrintable(t));
        out += char(value);
    }
    return out;
}

// A file that is nothing but hex bytes (small.tvl.hex).
inline QByteArray hexFile(const QString &name)
{
    QByteArray out;
    for (const auto &[number, line] : bootLines(name))
        out += hexBytes(line, QStringLiteral("%1:%2").arg(name).arg(number));
    return out;
}

// "key value" lines (small.tvl.chk).
inline QMap<QString, QString> keyValues(const QString &name)
{
    QMap<QString, QString> out;
    for (const auto &[number, line] : bootLines(name)) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            qFatal("%s:%d: key without value", qPrintable(name), number);
        out.insert(line.left(blank), line.mid(blank + 1));
    }
    return out;
}

// One record of frames.txt.
struct FrameCase {
    bool host = false;
    QString name; // "erase", "page 300", or the device case's title
    QByteArray data;
    QByteArray wire;
    int command = 0;
    uint32_t fileCrc = 0;
    QString result; // device cases: "ok", "none" or the message, \r resolved
};

inline QList<FrameCase> frameCases()
{
    const QString file = QStringLiteral("frames.txt");
    QList<FrameCase> cases;
    for (const auto &[number, line] : bootLines(file)) {
        const QString where = QStringLiteral("%1:%2").arg(file).arg(number);
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString key = line.left(blank);
        const QString value = blank < 0 ? QString() : line.mid(blank + 1);
        if (key == QLatin1String("host") || key == QLatin1String("device")) {
            FrameCase c;
            c.host = key == QLatin1String("host");
            c.name = value;
            cases.append(c);
            continue;
        }
        if (cases.isEmpty())
            qFatal("%s: field before the first record", qPrintable(where));
        FrameCase &c = cases.last();
        bool ok = true;
        if (key == QLatin1String("data"))
            c.data += hexBytes(value, where);
        else if (key == QLatin1String("wire"))
            c.wire += hexBytes(value, where);
        else if (key == QLatin1String("command"))
            c.command = value.toInt(&ok);
        else if (key == QLatin1String("filecrc"))
            c.fileCrc = value.toUInt(&ok, 16);
        else if (key == QLatin1String("result"))
            c.result = QString(value).replace(QLatin1String("\\r"), QLatin1String("\r"));
        else
            ok = false;
        if (!ok)
            qFatal("%s: cannot read \"%s\"", qPrintable(where), qPrintable(line));
    }
    return cases;
}

// One line of program.txt: a frame the tool writes ('>') or the bootloader's
// answer ('<'), named by the first line of the comment above it.
struct SequenceStep {
    bool host = false;
    QString name;
    QByteArray wire;
};

inline QList<SequenceStep> programSequence()
{
    const QString file = QStringLiteral("program.txt");
    QFile f(bootPath(file));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    QList<SequenceStep> steps;
    QString comment;
    int number = 0;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        ++number;
        if (line.isEmpty()) {
            comment.clear();
        } else if (line.startsWith(QLatin1Char('#'))) {
            if (comment.isEmpty()) // a name may go on over more comment lines
                comment = line.mid(1).trimmed();
        } else if (line.startsWith(QLatin1Char('>')) || line.startsWith(QLatin1Char('<'))) {
            const QString where = QStringLiteral("%1:%2").arg(file).arg(number);
            steps.append(SequenceStep{line.startsWith(QLatin1Char('>')), comment,
                                      hexBytes(line.mid(1), where)});
            comment.clear();
        } else {
            qFatal("%s:%d: neither a comment nor a frame", qPrintable(file), number);
        }
    }
    return steps;
}

// Everything the tool writes in the sequence, in order.
inline QByteArray programWritten()
{
    QByteArray out;
    for (const SequenceStep &s : programSequence()) {
        if (s.host)
            out += s.wire;
    }
    return out;
}

} // namespace golden
