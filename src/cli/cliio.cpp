#include "cli/cliio.h"

#include <QFileDevice>

QString OneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.simplified();
}

void TCliIo::error(const QString &text)
{
    m_lastError = OneLine(text);
    errorRaw("tvlctl: " + m_lastError.toLocal8Bit() + '\n');
}

void TCliIo::errorRaw(const QByteArray &bytes)
{
    // Standard output may hold lines written before this message; a reader
    // of both streams sees them in the order they happened.
    flush();
    m_err.write(bytes);
    if (auto *file = qobject_cast<QFileDevice *>(&m_err))
        file->flush();
}

void TCliIo::flush()
{
    if (auto *file = qobject_cast<QFileDevice *>(&m_out))
        file->flush();
}
