#include "cli/clifiles.h"
#include "cli/cliio.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr qint64 ChunkSize = 64 * 1024;

// Ctrl-C, SIGTERM or a hang-up while a file is replaced would leave the
// temporary file behind; such a signal waits until the file is in place (or
// the attempt is undone) and then takes effect as it would have.
class DeferTermination
{
public:
    DeferTermination()
    {
        s_pending = 0;
        struct sigaction action = {};
        action.sa_handler = &DeferTermination::note;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < Count; ++i)
            ::sigaction(Signals[i], &action, &m_old[i]);
    }
    ~DeferTermination()
    {
        for (int i = 0; i < Count; ++i)
            ::sigaction(Signals[i], &m_old[i], nullptr);
        if (s_pending)
            ::raise(s_pending);
    }
    DeferTermination(const DeferTermination &) = delete;
    DeferTermination &operator=(const DeferTermination &) = delete;

private:
    static constexpr int Count = 3;
    static constexpr int Signals[Count] = {SIGINT, SIGTERM, SIGHUP};
    static void note(int signal) { s_pending = signal; }
    static inline volatile sig_atomic_t s_pending = 0;
    struct sigaction m_old[Count];
};

// Writes all of the content; false with the system's reason when it cannot.
// A short write says nothing by itself: the next one tells why.
bool writeAll(QFileDevice &file, const QByteArray &content, QString &reason)
{
    for (qint64 done = 0; done < content.size();) {
        const qint64 n = file.write(content.constData() + done, content.size() - done);
        if (n <= 0) {
            reason = file.errorString();
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool IsStandardStream(const QString &path)
{
    return path == QLatin1String("-");
}

TCliInput ReadInputOnce(const QString &path, qint64 limit, bool cutAtLimit)
{
    TCliInput input;
    QFile file;
    if (IsStandardStream(path)) {
        file.open(STDIN_FILENO, QIODevice::ReadOnly);
    } else if (QFileInfo(path).isDir()) {
        input.error = QStringLiteral("it is a folder");
        return input;
    } else {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            input.error = file.errorString();
            return input;
        }
    }
    input.opened = true;
    // Read in pieces: a pipe or device says how long it is only at its end,
    // and one without an end (/dev/zero) stops at the limit.
    for (;;) {
        const QByteArray chunk = file.read(qMin(ChunkSize, limit + 1 - input.data.size()));
        if (file.error() != QFileDevice::NoError) {
            input.error = file.errorString();
            return input;
        }
        if (chunk.isEmpty())
            break;
        input.data += chunk;
        if (input.data.size() > limit) {
            if (cutAtLimit) {
                input.data.truncate(limit);
                break;
            }
            input.error = QStringLiteral("it is larger than %1 bytes").arg(limit);
            input.data.clear();
            return input;
        }
    }
    return input;
}

TMemoryFile::TMemoryFile(const QByteArray &data)
{
#ifdef __linux__
    m_fd = ::memfd_create("tvlctl-input", MFD_CLOEXEC);
    qsizetype done = 0;
    while (m_fd >= 0 && done < data.size()) {
        const ssize_t n = ::write(m_fd, data.constData() + done, size_t(data.size() - done));
        if (n <= 0) {
            ::close(m_fd);
            m_fd = -1;
        } else {
            done += n;
        }
    }
#else
    (void)data;
#endif
}

TMemoryFile::~TMemoryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString TMemoryFile::path() const
{
    return m_fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

TCliOutput::TCliOutput(const QString &path, TCliIo &io) : m_path(path), m_io(io) {}

void TCliOutput::fail(const QString &reason) const
{
    throw ECliFailure(QStringLiteral("Unable to write to %1: %2").arg(m_path, reason));
}

void TCliOutput::prepare()
{
    if (m_path.isEmpty() || IsStandardStream(m_path)) {
        m_kind = StandardOutput;
        return;
    }
    const QFileInfo info(m_path);
    if (info.isDir())
        fail(QStringLiteral("it is a folder"));
    if (info.exists() && !info.isFile()) {
        m_kind = Stream;
        return;
    }
    m_kind = Regular;
    // /dev/stdout redirected into a file, or a link: the file itself is
    // replaced, not the link.
    m_target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QFileInfo folder(QFileInfo(m_target).absolutePath());
    if (!folder.isDir())
        fail(QStringLiteral("the folder %1 does not exist").arg(folder.filePath()));
    if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK) != 0)
        fail(QStringLiteral("the folder %1 is not writable").arg(folder.filePath()));
    if (!info.exists())
        return;
    // The sections of other programs must survive; a file that cannot be
    // read whole is not replaced.
    const TCliInput old = ReadInputOnce(m_target, KeepLimit);
    if (!old.ok())
        fail(QStringLiteral("its other sections cannot be kept: %1").arg(old.error));
    m_existing = old.data;
}

void TCliOutput::write(const QByteArray &content)
{
    switch (m_kind) {
    case StandardOutput:
        m_io.out().write(content);
        m_io.checkOutput();
        return;
    case Regular:
        writeRegular(content);
        return;
    case Stream:
        writeStream(content);
        return;
    }
}

void TCliOutput::writeRegular(const QByteArray &content)
{
    const DeferTermination defer;
    // Unbuffered, because commit() does not report a failure of its own
    // final flush and would then put a truncated file in place of the old.
    QSaveFile file(m_target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    // Not committed, the temporary file goes with the object.
    QString reason;
    if (!writeAll(file, content, reason))
        fail(reason);
    if (!file.commit())
        fail(file.errorString());
}

void TCliOutput::writeStream(const QByteArray &content)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    QString reason;
    if (!writeAll(file, content, reason))
        fail(reason);
    file.close();
}
