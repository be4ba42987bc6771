#include "session/trafficlog.h"
#include "common/errors.h"

void TTrafficLog::open(const QString &fileName, bool diagnostic)
{
    close();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Error Creating \"%1\"").arg(fileName));
    m_fileName = fileName;
    m_diagnostic = diagnostic;
    m_lineCount = 0;
}

void TTrafficLog::close()
{
    if (m_file.isOpen())
        m_file.close();
}

QByteArray TTrafficLog::diagnosticLine(const QTime &time, const char *linkTag, Direction direction,
                                       const QByteArray &text)
{
    return '[' + time.toString(QStringLiteral("hh:mm:ss.zzz ")).toLatin1() + linkTag +
           (direction == Received ? "<-" : "->") + "] " + text;
}

void TTrafficLog::write(const QByteArray &text, Direction direction, const char *linkTag)
{
    if (!m_file.isOpen())
        return;
    ++m_lineCount;
    QByteArray line = m_diagnostic ? diagnosticLine(QTime::currentTime(), linkTag, direction, text) : text;
    line += "\r\n";
    if (m_file.write(line) != line.size())
        fail();
}

void TTrafficLog::flush()
{
    if (m_file.isOpen() && !m_file.flush())
        fail();
}

void TTrafficLog::fail()
{
    const QString message = m_file.errorString();
    // Whatever is still buffered cannot be written either.
    m_file.close();
    throw EInOutError(message);
}

const char *LinkTag(LinkKindValue linkKind)
{
    switch (linkKind) {
    case lkSerial: return "Ser";
    case lkUdp: return "UDP";
    case lkTcp: return "TCP";
    case lkClosed: break;
    }
    return "---";
}
