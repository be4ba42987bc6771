// Arbitrary messages to the simulated network module: as one UDP datagram,
// or as a TCP byte stream cut into arbitrary reads. Every answer is one of
// the protocol's records, the module's records keep their size and code,
// and what waits for the rest of a message stays below one message.
// First byte: bit 0 stream (else datagram); the rest of it seeds the reads.

#include "fuzzsupport.h"
#include "sim/simnetmodule.h"
#include "sim/simsettings.h"

namespace {

void checkRecords(const TSimNetModule &m)
{
    const QByteArray setup = m.setupRecord(), options = m.optionRecord();
    FUZZ_CHECK(setup.size() == TSimNetModule::SetupRecordSize && uint8_t(setup[3]) == 0xF9);
    FUZZ_CHECK(options.size() == TSimNetModule::OptionRecordSize && uint8_t(options[3]) == 0xD3);
}

void datagram(TSimNetModule &m, const QByteArray &bytes)
{
    const QByteArray reply = m.answerDatagram(bytes);
    if (!reply.isEmpty()) {
        FUZZ_CHECK(bytes.size() == 4 && uint8_t(bytes[3]) == 0xF6);
        FUZZ_CHECK(reply.size() == 30 && uint8_t(reply[3]) == 0xF7 && reply.mid(24, 6) == m.mac());
    }
    checkRecords(m);
}

void stream(TSimNetModule &m, const QByteArray &bytes, uint32_t seed)
{
    QByteArray pending;
    qsizetype at = 0;
    for (;;) {
        QByteArray reply;
        const TSimNetModule::StreamStep step = m.takeMessage(pending, reply);
        checkRecords(m);
        if (step == TSimNetModule::Reject || step == TSimNetModule::Restart) {
            FUZZ_CHECK(step == TSimNetModule::Reject ? reply.isEmpty() : reply.size() == 4);
            return;
        }
        if (step == TSimNetModule::Handled) {
            const int code = uint8_t(reply.at(3));
            const bool record = (reply.size() == TSimNetModule::SetupRecordSize && code == 0xF9) ||
                                (reply.size() == TSimNetModule::OptionRecordSize && code == 0xD3);
            const bool ack = reply.size() == 4 && (code == 0xFB || code == 0xB3 || code == 0xB7);
            FUZZ_CHECK(record || ack);
            continue;
        }
        FUZZ_CHECK(reply.isEmpty() && pending.size() < TSimNetModule::OptionRecordSize);
        if (at == bytes.size())
            return;
        seed = seed * 1103515245u + 12345u;
        const qsizetype n = std::min<qsizetype>(bytes.size() - at, 1 + (seed >> 16) % 200);
        pending += bytes.mid(at, n);
        at += n;
    }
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
    TSimSettings settings;
    settings.model = TSimModel::Ethernet;
    TSimNetModule module(settings);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1)
        stream(module, bytes, data[0]);
    else
        datagram(module, bytes);
    return 0;
}
