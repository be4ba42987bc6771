/*
 * Reads and writes whole files for the tests, reporting failure through a false or empty result.
 */
#include "support/testsupport.h"

#include <QFile>

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
