// Arbitrary bytes as a firmware file given by name, as "firmware info FILE"
// and the update's file dialog give it: a regular file, or a pipe whose
// writer hands the bytes over in pieces (a file given as /dev/stdin). Either
// way LoadFile must come to the same result as the same bytes in memory:
// the same header and pages, or the same refusal.
// Input: a mode byte (bit 0: pipe; the rest of it sizes the writer's
// pieces), then the file's bytes.

#include "common/errors.h"
#include "firmware/image.h"
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Result {
    bool loaded = false;
    QString error;
    QByteArray header;
    uint32_t size = 0;
    QByteArray pages;
};

Result load(TFirmwareImage &image, const std::function<void()> &f)
{
    Result r;
    try {
        f();
        r.loaded = true;
        r.header = image.header().toBytes();
        r.size = image.imageSize();
        r.pages = QByteArray(reinterpret_cast<const char *>(image.pageBuffer()), FirmwareBufferSize);
    } catch (const EInOutError &e) {
        r.error = e.message();
    }
    FUZZ_CHECK(r.loaded == image.isLoaded());
    FUZZ_CHECK(r.loaded || !r.error.isEmpty());
    return r;
}

const QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        FuzzFail("no temporary folder");
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A reader that stops early must not kill the writer.
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool pipe = data[0] & 1;
    const size_t piece = 1 + (data[0] >> 1) * 13;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    static TFirmwareImage fromMemory, fromFile;
    const QString path = folder().filePath(pipe ? QStringLiteral("in.pipe") : QStringLiteral("in.tvl"));
    const Result expected = load(fromMemory, [&] { fromMemory.LoadFileData(bytes, path); });

    Result got;
    if (pipe) {
        static const bool made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        FUZZ_CHECK(made);
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            for (qsizetype at = 0; at < bytes.size();) {
                const size_t chunk = std::min<size_t>(piece, size_t(bytes.size() - at));
                const ssize_t n = ::write(fd, bytes.constData() + at, chunk);
                if (n <= 0)
                    break;
                at += n;
                if (at < bytes.size())
                    std::this_thread::yield();
            }
            ::close(fd);
        });
        got = load(fromFile, [&] { fromFile.LoadFile(path); });
        // Should the loader not have opened the pipe, the writer would wait
        // for a reader for ever: one that comes and goes releases it, and
        // its writes then fail.
        const int release = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (release >= 0)
            ::close(release);
        writer.join();
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
        file.close();
        got = load(fromFile, [&] { fromFile.LoadFile(path); });
    }

    if (got.loaded != expected.loaded || got.error != expected.error || got.header != expected.header ||
        got.size != expected.size || got.pages != expected.pages) {
        fprintf(stderr, "from memory: %s\nfrom %s: %s\n", qPrintable(expected.error), pipe ? "a pipe" : "a file",
                qPrintable(got.error));
        FuzzFail("LoadFile differs from the same bytes in memory");
    }
    return 0;
}
