/*
 * Writes received and sent lines to a text file, each ended by CR LF, either as bare text or, in
 * diagnostic mode, behind a stamp built by diagnosticLine. Until open succeeds, and after close or
 * any error, write and flush do nothing; every error goes through fail, which closes the file and
 * throws.
 */
#include "session/trafficlog.h"
#include "common/errors.h"

void TTrafficLog::open(const QString &fileName, bool diagnostic)
{
    // Closing first lets a second open replace the current file; if the new one cannot be created,
    // the old name and mode stay but nothing is open.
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
    // "hh:mm:ss.zzz " by hand: a busy link logs thousands of lines a second.
    char stamp[] = "[00:00:00.000 ";
    // Writes value right-aligned, from its last digit backwards: put(10, 42, 3) fills "042", so
    // 9:05:07.042 becomes "[09:05:07.042 ".
    auto put = [&stamp](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            stamp[at + i] = char('0' + value % 10);
    };
    put(1, time.hour(), 2);
    put(4, time.minute(), 2);
    put(7, time.second(), 2);
    put(10, time.msec(), 3);
    QByteArray line;
    // Room for the stamp, the tag and the arrow, plus the CR LF that write appends afterwards.
    line.reserve(qsizetype(sizeof stamp) + 8 + text.size() + 2);
    line.append(stamp, qsizetype(sizeof stamp) - 1);
    line.append(linkTag);
    line.append(direction == Received ? "<-] " : "->] ");
    line.append(text);
    return line;
}

void TTrafficLog::write(const QByteArray &text, Direction direction, const char *linkTag)
{
    if (!m_file.isOpen())
        return;
    ++m_lineCount;
    QByteArray line = m_diagnostic ? diagnosticLine(QTime::currentTime(), linkTag, direction, text) : text;
    line += "\r\n";
    // A short write counts as a failure just like an error.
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
