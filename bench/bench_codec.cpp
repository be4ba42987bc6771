// Parsing received lines: a realistic mix of instrument, AIS, TAG-blocked and
// multiplexer sentences. The link delivers at most 46,080 bytes/s at
// 460800 bit/s; the parser must keep far ahead of that.

#include "config/muxconfig.h"
#include "config/replies.h"
#include "nmea/sentence.h"

#include "judge.h"

#include <benchmark/benchmark.h>

namespace {

// Returns 18 lines: each of the nine bodies framed, then the same framed sentence behind a TAG
// block, with source numbers cycling 0 to 5, so the ninth body gets 2.
QList<QByteArray> mixedStream()
{
    const QList<QByteArray> bodies = {
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
        "!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0",
        "$IIMWV,045.0,R,12.6,N,A",
        "$SDDBT,12.4,f,3.78,M,2.07,F",
        "$HCHDG,271.3,,,2.1,E",
        "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1",
        "$PKLVOV,1",
        "$PKLVRTE,R,GPRMC,03,0,21,0000000000000000",
    };
    QList<QByteArray> lines;
    int n = 0;
    for (const QByteArray &b : bodies) {
        const QByteArray framed = FrameSentence(b);
        lines << framed;
        // Every other line carries a TAG block naming its source.
        const QByteArray tag = "s:MYBOAT-" + QByteArray::number(n++ % 6);
        // The tag's checksum comes from FrameSentence: its leading '$' and last two characters are
        // cut off, and the rest is wrapped in backslashes in front of the framed line.
        lines << "\\" + FrameSentence("$" + tag).mid(1).chopped(2) + "\\" + framed;
    }
    return lines;
}

void BM_ParseMixedStream(benchmark::State &state)
{
    const QList<QByteArray> lines = mixedStream();
    const QByteArray uniqueId = "MYBOAT";
    int64_t bytes = 0;
    // bytes grows across all iterations, so it is already the total that SetBytesProcessed
    // expects, unlike the other benchmarks here, which multiply by iterations.
    for (auto _ : state) {
        for (const QByteArray &line : lines) {
            TSentence s(line, uniqueId);
            benchmark::DoNotOptimize(s.Kind);
            bytes += line.size();
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_ParseMixedStream);

void BM_ConfigDumpReply(benchmark::State &state)
{
    const QByteArray line = FrameSentence("$PKLVSP,R,1,2,3,4,5");
    TMuxConfig config;
    // Each pass parses the line afresh and applies it to the same config, so parsing and applying
    // are timed together.
    for (auto _ : state) {
        TSentence s(line);
        benchmark::DoNotOptimize(ApplyConfigReply(config, s).handled);
    }
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_ConfigDumpReply);

void BM_FrameSentence(benchmark::State &state)
{
    const QByteArray text = "$PKLVRTE,C,GPRMC,03,0,21,0000000000000000";
    // Only the framing is timed, on the same text every pass.
    for (auto _ : state)
        benchmark::DoNotOptimize(FrameSentence(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_FrameSentence);

} // namespace

BENCHMARK_MAIN();
