// Any bytes as a received line: parsing, reply reading and identification
// must neither crash nor read out of bounds.

#include "common/errors.h"
#include "config/muxconfig.h"
#include "config/replies.h"
#include "nmea/identity.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the length of a unique ID taken from the input's tail.
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    const int idLength = size ? data[0] % 13 : 0;
    const QByteArray uniqueId = all.right(std::min<qsizetype>(idLength, all.size()));
    const QByteArray line = all.mid(1);

    const TSentence s(line, uniqueId);
    if (s.SourceKind > 2 || (s.SourceKind == 1 && s.SourceChannel > 9))
        std::abort();
    if (s.Kind > ReplyKindCount || (s.Kind && !s.hasFields()))
        std::abort();

    (void)FrameSentence(s.Text);
    (void)IsNmeaText(s.Text);
    (void)ParameterErrorText(s);
    (void)ParseVersion(QString::fromLatin1(s.Text));
    (void)ReadCapabilities(s.Address.left(4));

    TMuxConfig config;
    try {
        (void)ApplyConfigReply(config, s);
        if (s.Kind == rkVER)
            (void)ReadVersionReply(s);
    } catch (const EError &) {
    }
    if (config.Routes.size() > 1 || config.ModbusTable.size() > 1 || config.Mobs.size() > 1)
        std::abort();
    return 0;
}
