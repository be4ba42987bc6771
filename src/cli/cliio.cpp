#include "cli/cliio.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {

// Output waiting for flush() is handed over once it reaches this size, so
// that a long run without a flush never holds more.
constexpr qsizetype PendingLimit = 64 * 1024;

void appendEscaped(QByteArray &out, uint8_t byte)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

// Length of the UTF-8 sequence that starts at i, 0 when there is none.
int utf8Length(const QByteArray &bytes, qsizetype i)
{
    const auto lead = uint8_t(bytes[i]);
    const int length = lead >= 0xC2 && lead < 0xE0   ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    if (length == 0 || i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto next = uint8_t(bytes[i + k]);
        if (next < 0x80 || next > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

QString OneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.simplified();
}

QByteArray TerminalSafe(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = uint8_t(bytes[i]);
        if (byte < 0x80) {
            const bool lineEnd = byte == '\n' || (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n');
            if (byte == '\t' || lineEnd || (byte >= 0x20 && byte != 0x7F))
                out += char(byte);
            else
                appendEscaped(out, byte);
            ++i;
            continue;
        }
        // Text of the program is UTF-8, a device's text 8-bit: either way
        // the C1 controls are what a terminal would act on.
        if (const int length = utf8Length(bytes, i)) {
            const bool control = byte == 0xC2 && uint8_t(bytes[i + 1]) <= 0x9F;
            for (int k = 0; k < length; ++k) {
                if (control)
                    appendEscaped(out, uint8_t(bytes[i + k]));
                else
                    out += bytes[i + k];
            }
            i += length;
            continue;
        }
        if (byte <= 0x9F)
            appendEscaped(out, byte);
        else
            out += char(byte);
        ++i;
    }
    return out;
}

// Standard output as the commands see it: collects what they write and hands
// it to the real device at flush(), noting the first failure.
class TCliIo::Gate : public QIODevice
{
public:
    explicit Gate(TCliIo &io) : m_io(io) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

    void pass()
    {
        while (!m_pending.isEmpty() && !m_io.outputEnded()) {
            errno = 0;
            const qint64 written = m_io.m_out.write(m_pending);
            const int error = errno;
            if (written <= 0) {
                m_io.outputFailed(error, m_io.m_out.errorString());
                break;
            }
            m_pending.remove(0, written);
        }
        if (m_io.outputEnded()) {
            m_pending.clear();
            return;
        }
        if (auto *file = qobject_cast<QFileDevice *>(&m_io.m_out)) {
            errno = 0;
            if (!file->flush())
                m_io.outputFailed(errno, file->errorString());
        }
    }

    void writeLine(QByteArrayView first, QByteArrayView second)
    {
        if (m_io.outputEnded())
            return;
        if (m_io.outTerminal) {
            // Escaped as one piece, so that a CR before the line end stays.
            QByteArray line;
            line.reserve(first.size() + second.size() + 1);
            line.append(first).append(second).append('\n');
            m_pending += TerminalSafe(line);
        } else {
            m_pending.append(first).append(second).append('\n');
        }
        if (m_pending.size() >= PendingLimit)
            pass();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        // Nobody takes it any more; the command still counts it as written.
        if (m_io.outputEnded())
            return length;
        if (m_io.outTerminal)
            m_pending += TerminalSafe(QByteArray(data, length));
        else
            m_pending.append(data, length);
        if (m_pending.size() >= PendingLimit)
            pass();
        return length;
    }

private:
    TCliIo &m_io;
    QByteArray m_pending;
};

TCliIo::TCliIo(QIODevice &out, QIODevice &err) : m_out(out), m_err(err), m_gate(std::make_unique<Gate>(*this)) {}

TCliIo::~TCliIo() = default;

QIODevice &TCliIo::out()
{
    return *m_gate;
}

void TCliIo::writeLine(QByteArrayView first, QByteArrayView second)
{
    m_gate->writeLine(first, second);
}

void TCliIo::error(const QString &text)
{
    m_lastError = OneLine(text);
    const QByteArray line = m_lastError.toLocal8Bit();
    errorRaw("tvlctl: " + (errTerminal ? TerminalSafe(line) : line) + '\n');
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
    m_gate->pass();
}

void TCliIo::checkOutput()
{
    flush();
    if (m_outFailed)
        throw ECliFailure(QStringLiteral("Unable to write to standard output: %1").arg(m_outReason));
}

void TCliIo::pollOutput()
{
    if (outFd < 0 || outputEnded())
        return;
    // No events asked for: only the end of the other side shows, as an error
    // on a pipe whose reader has closed it or a hang-up of a terminal.
    pollfd p{outFd, 0, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)))
        outputFailed(EPIPE, {});
}

void TCliIo::outputFailed(int error, const QString &reason)
{
    if (outputEnded())
        return;
    // The reader has gone (`| head`): it has what it wanted.
    if (error == EPIPE || reason == QString::fromLocal8Bit(std::strerror(EPIPE)))
        m_outClosed = true;
    else
        m_outFailed = true;
    m_outReason = reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : reason;
    if (onOutputEnded)
        onOutputEnded();
}
