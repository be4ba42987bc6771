// The answer to the CRC command, the last step of ProgramFirmware, over a
// real TCP link on loopback: a small bootloader in this process acknowledges
// every command and answers the CRC command with the input's bytes. The
// outcome must be what the frame rules and the CRC rules give for those
// bytes, worked out here on their own:
//   first complete frame, 5 bytes, 05 or 85, CRC bytes equal (LSB first)
//     -> success; different -> "Bootloader: CRC error\rFile CRC: ..."
//   a single C0 -> success; anything else -> "Calculate CRC command:\r" and
//   the response's error text; no complete frame -> "Bootloader: CRC
//   command timeout".
// Input: 4 bytes of file CRC (LSB first), a mode byte (low two bits 0: the
// rest is sent as raw bytes, else as one encoded frame's data), the rest.
// Runs wait 5 ms for each answer; a run whose outcome is not the CRC step's,
// or differs from what is expected, is repeated once on a fresh connection
// with a generous time-out, so that a loaded machine's stall is never taken
// for a fault.

#include "common/errors.h"
#include "firmware/bootframe.h"
#include "firmware/image.h"
#include "fuzzsupport.h"
#include "link/bootloader.h"
#include "link/comm.h"

#include <QMutex>
#include <cstring>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- The bootloader on the other end.

QMutex replyLock;
QByteArray crcReply;

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += n;
    }
}

void serve(int client)
{
    TBootFrameParser parser;
    char buffer[4096];
    for (;;) {
        // The tool's link leaves Nagle's algorithm on, so its erase frame
        // waits for the acknowledgement of the start frame; acknowledging at
        // once spares every run a delayed ACK.
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        qsizetype at = 0;
        while (at < n) {
            at += parser.feed(buffer + at, qsizetype(n) - at);
            if (!parser.complete())
                continue;
            const QByteArray request = parser.frame().bytes();
            parser.reset();
            if (request == BootStartFrameData())
                continue; // no answer
            if (request == BootCrcData()) {
                QMutexLocker locker(&replyLock);
                writeAll(client, crcReply);
            } else {
                writeAll(client, EncodeBootFrame(QByteArray(1, char(BootAck))));
            }
        }
    }
    ::close(client);
}

quint16 startBootloader()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        FuzzFail("cannot listen on loopback");
    std::thread([fd] {
        for (;;) {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client >= 0)
                serve(client);
        }
    }).detach();
    return ntohs(a.sin_port);
}

// ---- What the rules give.

// The first complete frame of the bytes, by the frame parser's state table.
std::optional<QByteArray> firstFrame(const QByteArray &bytes)
{
    enum { Idle, InFrame, Escape } state = Idle;
    QByteArray data;
    for (char ch : bytes) {
        const auto b = uint8_t(ch);
        switch (state) {
        case Idle:
            if (b == 0xFE) {
                data.clear();
                state = InFrame;
            }
            break;
        case InFrame:
            if (b == 0xFD) {
                if (!data.isEmpty())
                    return data;
                state = Idle;
            } else if (b == 0xFE) {
                data.clear();
            } else if (b == 0xFF) {
                state = Escape;
            } else if (data.size() < 1024) {
                data += ch;
            }
            break;
        case Escape:
            if (data.size() < 1024)
                data += ch;
            state = InFrame;
            break;
        }
    }
    return std::nullopt;
}

QString expectedOutcome(uint32_t fileCrc, const QByteArray &reply)
{
    const std::optional<QByteArray> frame = firstFrame(reply);
    if (!frame)
        return QStringLiteral("Bootloader: CRC command timeout");
    const auto byte = [&](int i) { return uint8_t(frame->at(i)); };
    if (frame->size() == 5 && (byte(0) == 0x05 || byte(0) == 0x85)) {
        const uint32_t reported = byte(1) | uint32_t(byte(2)) << 8 | uint32_t(byte(3)) << 16 | uint32_t(byte(4)) << 24;
        if (reported == fileCrc)
            return {};
        return QString::asprintf("Bootloader: CRC error\rFile CRC: %08X\rMult.CRC: %02X%02X%02X%02X", fileCrc, byte(4),
                                 byte(3), byte(2), byte(1));
    }
    QString error;
    if (frame->size() != 1)
        error = QStringLiteral("Response has wrong size");
    else if (byte(0) == 0xC0)
        return {};
    else if (byte(0) == 0xE0)
        error = QStringLiteral("Frame size error");
    else if (byte(0) == 0xE1)
        error = QStringLiteral("Unknown command");
    else if (byte(0) == 0xE2)
        error = QStringLiteral("Unknown decryption method");
    else
        error = QStringLiteral("Unknown response");
    return QStringLiteral("Calculate CRC command:\r") + error;
}

bool fromCrcStep(const QString &outcome)
{
    return outcome.isEmpty() || outcome.startsWith(QLatin1String("Bootloader: CRC ")) ||
           outcome.startsWith(QLatin1String("Calculate CRC command:"));
}

// ---- The tool's side.

quint16 port = 0;
TComm *link = nullptr;

void reconnect()
{
    delete link;
    link = new TComm(QList<TSerialPortEntry>{});
    if (link->Open(lkTcp, QStringLiteral("127.0.0.1:%1").arg(port)) != lkTcp)
        FuzzFail("cannot connect to the bootloader");
}

// A one-page image whose header carries this file CRC.
const TFirmwareImage &imageWith(uint32_t fileCrc)
{
    static TFirmwareImage image;
    static const QByteArray payload(100, '\x5A');
    static const uint32_t checksum = [] {
        std::vector<uint8_t> buffer(FirmwareBufferSize, 0xFF);
        std::memcpy(buffer.data(), payload.constData(), size_t(payload.size()));
        return ImageChecksum(buffer.data());
    }();
    TFirmwareHeader h;
    std::memcpy(h.magic, "TVL", 4);
    h.formatVersion = 1;
    h.versionMajor = 3;
    h.versionMinor = 10;
    h.fileCrc = fileCrc;
    h.imageChecksum = checksum;
    image.LoadEmbeddedData(h.toBytes() + payload);
    return image;
}

QString program(const TFirmwareImage &image, int timeoutMs)
{
    try {
        ProgramFirmware(*link, image, {}, timeoutMs);
    } catch (const ECommError &e) {
        FUZZ_CHECK(!e.message().isEmpty());
        link->takeLines(); // bytes behind the answer
        return e.message();
    }
    link->takeLines();
    FUZZ_CHECK(!link->frameMode());
    return {};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStartApplication(argc, argv);
    port = startBootloader();
    reconnect();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const uint32_t fileCrc = data[0] | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const QByteArray rest(reinterpret_cast<const char *>(data + 5), qsizetype(size - 5));
    const QByteArray reply = data[4] & 3 ? EncodeBootFrame(rest.left(TBootFrame::MaxData)) : rest;
    {
        QMutexLocker locker(&replyLock);
        crcReply = reply;
    }
    const TFirmwareImage &image = imageWith(fileCrc);
    const QString expected = expectedOutcome(fileCrc, reply);

    QString outcome = program(image, 5);
    if (!fromCrcStep(outcome) || outcome != expected) {
        reconnect();
        outcome = program(image, 500);
        if (outcome != expected) {
            fprintf(stderr, "expected \"%s\", got \"%s\"\n", qPrintable(expected), qPrintable(outcome));
            FuzzFail("CRC reply judged wrongly");
        }
    }
    return 0;
}
