// Received lines through the session's dispatcher, aimed at the handlers of
// "$PKLVLDR", "$PKLVOV", "$PKLVSTAT" and the version reply. Each handler is
// held to its rules, worked out here from the sentence's fields:
//   LDR   field 1 hexadecimal: the loader type (low byte) is announced, once;
//         otherwise an error and no announcement.
//   OV    field 1 empty: nothing; hexadecimal: the lamps of bits 0 and 1;
//         otherwise an error.
//   STAT  field 1 "R": fields 2 to 7 as far as they convert, then an error
//         if not all did; any other field 1: nothing.
//   VER   (awaited) name, serial and version text taken; field 4 of exactly
//         4 characters is the capability word: not hexadecimal -> "Unable
//         to read...", without the 0xA000 signature -> not supported,
//         host interface unchanged; otherwise capabilities and host
//         interface (word and 7) taken.
// The first byte picks the reply; with 5 and above the rest is a series of
// raw lines through one session (state carried from line to line).

#include "common/errors.h"
#include "fuzzsupport.h"
#include "link/comm.h"
#include "nmea/identity.h"
#include "nmea/sentence.h"
#include "session/session.h"
#include "session/sessionhost.h"

#include <optional>

namespace {

struct Host : TSessionHost {
    QList<QPair<QString, MessageKind>> messages;
    int questions = 0;
    bool answer = false;
    QList<uint8_t> announced;
    QList<QPair<bool, bool>> lamps;
    QList<QList<int32_t>> bars;
    QList<bool> n2kResets;

    void message(const QString &text, MessageKind kind) override { messages.append({text, kind}); }
    bool question(const QString &) override
    {
        ++questions;
        return answer;
    }
    void bootloaderAnnounced(uint8_t type, bool) override { announced.append(type); }
    void overflow(bool out1, bool out2) override { lamps.append({out1, out2}); }
    void statistics(const QList<int32_t> &values) override { bars.append(values); }
    void n2kReset(bool scan) override { n2kResets.append(scan); }

    bool errorShown() const
    {
        for (const auto &m : messages) {
            if (m.second == Error && !m.first.isEmpty())
                return true;
        }
        return false;
    }
};

// Strict readings, written out here rather than borrowed from the code
// under test.
std::optional<uint64_t> hexValue(const QByteArray &t, int maxDigits)
{
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    while (i + 1 < t.size() && t[i] == '0')
        ++i;
    if (t.size() - i > maxDigits)
        return std::nullopt;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        const int d = c >= '0' && c <= '9' ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0)
            return std::nullopt;
        v = v << 4 | uint64_t(d);
    }
    return v;
}

std::optional<int32_t> decValue(const QByteArray &t)
{
    qsizetype i = 0;
    const bool negative = !t.isEmpty() && t[0] == '-';
    if (!t.isEmpty() && (t[0] == '-' || t[0] == '+'))
        ++i;
    if (i >= t.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        v = v * 10 + (t[i] - '0');
        if (v > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN)
        return std::nullopt;
    return int32_t(v);
}

// Field i of the line's field text (up to its first "*"), or nothing.
std::optional<QByteArray> fieldOf(const QByteArray &text, int i)
{
    QByteArray body = text;
    const qsizetype star = body.indexOf('*', 4);
    if (star >= 0)
        body.truncate(star);
    const QList<QByteArray> fields = body.split(',');
    if (i >= fields.size())
        return std::nullopt;
    return fields[i];
}

struct Session {
    TComm link{QList<TSerialPortEntry>{}};
    TMuxConfig config;
    Host host;
    TMuxSession session{link, config, host};
};

// Whether the line's address is exactly this reply's; a longer address
// ("$PKLVOVX") is some other sentence, which none of these handlers takes.
bool addressed(const QByteArray &text, const char *address)
{
    return fieldOf(text, 0) == QByteArray(address);
}

void checkLoader(const QByteArray &text)
{
    Session s;
    s.session.ProcessSentence(text + "\r\n");
    if (!addressed(text, "$PKLVLDR")) {
        FUZZ_CHECK(s.host.announced.isEmpty());
        return;
    }
    const auto f1 = fieldOf(text, 1);
    const auto v = f1 ? hexValue(*f1, 8) : std::nullopt;
    if (v) {
        FUZZ_CHECK(s.host.announced == QList<uint8_t>{uint8_t(*v)});
        FUZZ_CHECK(s.session.MuxType() == uint8_t(*v));
        FUZZ_CHECK(!s.host.errorShown());
    } else {
        FUZZ_CHECK(s.host.announced.isEmpty());
        FUZZ_CHECK(s.host.errorShown());
    }
}

void checkOverflow(const QByteArray &text)
{
    Session s;
    s.session.ProcessSentence(text + "\r\n");
    if (!addressed(text, "$PKLVOV")) {
        FUZZ_CHECK(s.host.lamps.isEmpty());
        return;
    }
    const auto f1 = fieldOf(text, 1);
    if (f1 && f1->isEmpty()) {
        FUZZ_CHECK(s.host.lamps.isEmpty() && s.host.messages.isEmpty());
        return;
    }
    const auto v = f1 ? hexValue(*f1, 8) : std::nullopt;
    if (v) {
        FUZZ_CHECK(s.host.lamps.size() == 1);
        FUZZ_CHECK(s.host.lamps[0] == qMakePair(bool(*v & 1), bool(*v & 2)));
        FUZZ_CHECK(s.host.messages.isEmpty());
    } else {
        FUZZ_CHECK(s.host.lamps.isEmpty() && s.host.errorShown());
    }
}

void checkStatistics(const QByteArray &text)
{
    Session s;
    s.session.ProcessSentence(text + "\r\n");
    if (!addressed(text, "$PKLVSTAT") || fieldOf(text, 1) != QByteArray("R")) {
        FUZZ_CHECK(s.host.bars.isEmpty());
        return;
    }
    QList<int32_t> expected;
    for (int i = 2; i <= 7; ++i) {
        const auto f = fieldOf(text, i);
        const auto v = f ? decValue(*f) : std::nullopt;
        if (!v)
            break;
        expected << *v;
    }
    FUZZ_CHECK(s.host.bars.size() == 1 && s.host.bars[0] == expected);
    FUZZ_CHECK(s.host.errorShown() == (expected.size() < 6));
}

void checkVersion(const QByteArray &text, bool answerYes)
{
    Session s;
    s.host.answer = answerYes;
    int identified = 0;
    QObject::connect(&s.session, &TMuxSession::identified, [&] { ++identified; });
    s.session.StartIdentification();
    FUZZ_CHECK(s.session.DispatchState() == dsVersion);
    s.session.ProcessSentence(text + "\r\n");

    if (!addressed(text, "$PKLVVER")) {
        FUZZ_CHECK(identified == 0 && s.session.DispatchState() == dsVersion);
        return;
    }
    const auto version = fieldOf(text, 1), name = fieldOf(text, 2), serial = fieldOf(text, 3);
    if (!version || !name || !serial) {
        FUZZ_CHECK(identified == 0 && s.host.errorShown());
        return;
    }
    FUZZ_CHECK(identified == 1);
    FUZZ_CHECK(s.session.VersionText() == QString::fromLatin1(*version));
    FUZZ_CHECK(s.session.DeviceName() == QString::fromLatin1(*name));
    FUZZ_CHECK(s.session.DeviceSerial() == QString::fromLatin1(*serial));

    const QByteArray word = fieldOf(text, 4).value_or(QByteArray());
    const auto shown = [&](const char *what) {
        for (const auto &m : s.host.messages) {
            if (m.first.startsWith(QLatin1String(what)))
                return true;
        }
        return false;
    };
    if (word.size() != 4) {
        FUZZ_CHECK(s.session.Capabilities() == 0 && s.session.HostInterface() == hiUnknown);
    } else if (const auto v = hexValue(word, 4); !v) {
        FUZZ_CHECK(shown("Unable to read Trevalo capabilities!"));
        FUZZ_CHECK(s.session.Capabilities() == 0 && s.session.HostInterface() == hiUnknown);
    } else if ((*v & 0xE000) != 0xA000) {
        FUZZ_CHECK(shown("This version of TVLConfig does not support"));
        FUZZ_CHECK(s.session.Capabilities() == *v && s.session.HostInterface() == hiUnknown);
    } else {
        FUZZ_CHECK(s.session.Capabilities() == *v && s.session.HostInterface() == int(*v & 7));
    }
    FUZZ_CHECK(s.host.n2kResets == QList<bool>{bool(s.session.Capabilities() & 0x10)});

    const TFirmwareVersion fw = s.session.FirmwareVersion();
    const bool compatible = fw.major > 3 || (fw.major == 3 && fw.minor >= 10);
    FUZZ_CHECK(s.session.DispatchState() == (compatible ? dsConfig : dsIdle));
    FUZZ_CHECK(s.host.questions == (compatible ? 0 : 1));
}

void rawLines(const QByteArray &input)
{
    Session s;
    for (const QByteArray &line : input.split('\n'))
        s.session.ProcessSentence(line + '\n');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // A received line never holds more than 255 characters.
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(std::min<size_t>(size - 1, 240)));
    switch (data[0] % 8) {
    case 0:
        checkLoader("$PKLVLDR" + rest);
        break;
    case 1:
        checkOverflow("$PKLVOV" + rest);
        break;
    case 2:
        checkStatistics("$PKLVSTAT" + rest);
        break;
    case 3:
    case 4:
        checkVersion("$PKLVVER" + rest, data[0] & 4);
        break;
    default:
        rawLines(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
        break;
    }
    return 0;
}
