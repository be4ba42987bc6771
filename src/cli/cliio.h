#pragma once
// Where the command-line tool writes, and how it fails. Commands never touch
// the process's streams directly, so that they can run inside a test.

#include "common/errors.h"

#include <QIODevice>
#include <QString>

class TCliInterrupt;

// Exit statuses.
enum CliExit { ceOk = 0, ceFailure = 1, ceUsage = 2 };

// Wrong use of the command line (exit status 2).
class ECliUsage : public EError
{
public:
    using EError::EError;
};

// The device or the link failed (exit status 1). `reported` is set when the
// message has already reached standard error on its way here (the session
// shows its own messages), so that it is not printed twice.
class ECliFailure : public EError
{
public:
    explicit ECliFailure(const QString &message, bool reported = false)
        : EError(message), m_reported(reported)
    {
    }
    bool reported() const { return m_reported; }

private:
    bool m_reported;
};

// The system's messages are written for message boxes, with "\r" between
// lines; on a terminal each becomes one line.
QString OneLine(const QString &text);

class TCliIo
{
public:
    TCliIo(QIODevice &out, QIODevice &err) : m_out(out), m_err(err) {}

    QIODevice &out() { return m_out; }
    // "tvlctl: " + the message on one line.
    void error(const QString &text);
    // The last message that error() wrote, on one line.
    const QString &lastError() const { return m_lastError; }
    // A line for standard error as it stands (help, progress).
    void errorRaw(const QByteArray &bytes);
    void flush();

    // Standard error is a terminal: progress lines are worth drawing.
    bool progressTerminal = false;
    // Ctrl-C ends a monitor normally; null inside tests.
    TCliInterrupt *interrupt = nullptr;

private:
    QIODevice &m_out;
    QIODevice &m_err;
    QString m_lastError;
};
