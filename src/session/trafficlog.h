#pragma once
// The traffic log: received and sent lines written to a text file, plain or
// with time stamps, link and direction ("diagnostic").

#include "link/linkkind.h"

#include <QFile>
#include <QString>
#include <QTime>
#include <cstdint>

class TTrafficLog
{
public:
    enum Direction { Received, Sent };

    // Creates (replaces) the file. Throws EInOutError "Error Creating \"name\""
    // when it cannot be created.
    void open(const QString &fileName, bool diagnostic);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    bool diagnostic() const { return m_diagnostic; }
    const QString &fileName() const { return m_fileName; }
    int32_t lineCount() const { return m_lineCount; }

    // Writes one line with CR LF into the file's buffer. On a write error the
    // log closes itself and EInOutError carries the error's message.
    // linkTag: "Ser", "UDP", "TCP".
    void write(const QByteArray &text, Direction direction, const char *linkTag);
    // Hands the buffered lines to the system: once per batch of received
    // lines, not once per line. Errors as for write().
    void flush();

    // One diagnostic line, without its line end.
    static QByteArray diagnosticLine(const QTime &time, const char *linkTag, Direction direction,
                                     const QByteArray &text);

private:
    [[noreturn]] void fail();

    QFile m_file;
    QString m_fileName;
    bool m_diagnostic = false;
    int32_t m_lineCount = 0;
};

// The link tag of a diagnostic log line for a link kind.
const char *LinkTag(LinkKindValue linkKind);
