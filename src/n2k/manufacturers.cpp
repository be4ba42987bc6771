/*
 * Builds the table of manufacturer names from the built-in "code\tname" resource, parsed once on
 * first use.
 */
#include "n2k/manufacturers.h"
#include "common/convert.h"

#include <QFile>

QList<QString> ParseManufacturerTable(const QByteArray &text)
{
    // Every code starts with an empty name; a later line with the same code replaces an earlier
    // one.
    QList<QString> names(ManufacturerCodeCount);
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            continue;
        int32_t code = 0;
        if (!tryStrToInt(line.first(tab), code) || code < 0 || code >= ManufacturerCodeCount)
            continue;
        names[code] = QString::fromUtf8(line.mid(tab + 1)).left(255);
    }
    return names;
}

const QList<QString> &ManufacturerNames()
{
    static const QList<QString> names = [] {
        QFile f(QStringLiteral(":/MFRCODES"));
        // A resource that cannot be opened gives a table of 2048 empty names.
        return ParseManufacturerTable(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }();
    return names;
}
