#pragma once
// Where the command-line tool writes, and how it fails. Commands never touch
// the process's streams directly, so that they can run inside a test.
//
// Standard output is checked: a failed write (a full disk, /dev/full) makes
// the run fail with the reason, and a reader that has gone away (EPIPE, as
// behind `| head`) ends the run quietly. On a terminal, control bytes from
// the device are shown as \xNN so that they cannot drive the terminal.

#include "common/errors.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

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

// Output for a terminal: control characters (C0, DEL and C1, raw or UTF-8
// encoded) as \xNN; line ends and tabs stay.
QByteArray TerminalSafe(const QByteArray &bytes);

class TCliIo
{
public:
    TCliIo(QIODevice &out, QIODevice &err);
    ~TCliIo();

    // Standard output. What is written here reaches the device at flush().
    QIODevice &out();
    // first, second and a line end to standard output, as out() would; no
    // copy of its own on the way (a monitor writes every line here).
    void writeLine(QByteArrayView first, QByteArrayView second);
    // "tvlctl: " + the message on one line.
    void error(const QString &text);
    // The last message that error() wrote, on one line.
    const QString &lastError() const { return m_lastError; }
    // A line for standard error as it stands (help, progress).
    void errorRaw(const QByteArray &bytes);
    // Hands what was written to standard output over; never throws. A
    // failure is kept for checkOutput().
    void flush();
    // Flushes; ECliFailure when standard output has failed ("Unable to write
    // to standard output: <reason>"). A closed reader is no failure.
    void checkOutput();
    // Standard output can take nothing more: it failed or its reader left.
    bool outputEnded() const { return m_outFailed || m_outClosed; }
    bool outputClosed() const { return m_outClosed; }
    // Called once when standard output ends (a monitor stops then).
    std::function<void()> onOutputEnded;
    // Looks whether the reader of standard output has gone without a write
    // to tell: a monitor of a quiet device would otherwise never learn it.
    void pollOutput();
    // The descriptor behind standard output, when there is one.
    int outFd = -1;

    // Standard error is a terminal: progress lines are worth drawing.
    bool progressTerminal = false;
    // Standard output or standard error is a terminal: device text is shown
    // with its control bytes escaped.
    bool outTerminal = false;
    bool errTerminal = false;
    // Ctrl-C ends a monitor normally; null inside tests.
    TCliInterrupt *interrupt = nullptr;

private:
    class Gate;
    friend class Gate;
    void outputFailed(int error, const QString &reason);

    QIODevice &m_out;
    QIODevice &m_err;
    std::unique_ptr<Gate> m_gate;
    QString m_lastError;
    QString m_outReason;
    bool m_outFailed = false;
    bool m_outClosed = false;
};
