// The image checksum runs on the UI thread before an update starts, and a
// page frame is encoded for each of up to 512 pages while the user waits.

#include "firmware/bootframe.h"
#include "firmware/fwbuild.h"
#include "firmware/image.h"

#include "judge.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

static void BM_ImageChecksum(benchmark::State &state)
{
    FirmwareImageParams params;
    params.payloadSize = FirmwareBufferSize;
    const QByteArray payload = BuildFirmwarePayload(params);
    std::vector<uint8_t> buffer(FirmwareBufferSize);
    std::memcpy(buffer.data(), payload.constData(), buffer.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageChecksum(buffer.data()));
    state.SetBytesProcessed(state.iterations() * int64_t(FirmwareBufferSize));
}
BENCHMARK(BM_ImageChecksum)->Unit(benchmark::kMicrosecond);

static void BM_LoadEmbeddedImage(benchmark::State &state)
{
    TFirmwareImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(image.Load(QStringLiteral("RCDATA")).fileCrc);
}
BENCHMARK(BM_LoadEmbeddedImage)->Unit(benchmark::kMicrosecond);

static void BM_EncodePageFrame(benchmark::State &state)
{
    TFirmwareImage image;
    image.Load(QStringLiteral("RCDATA"));
    int p = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeBootFrame(BootProgramPageData(p, image.page(p))));
        p = (p + 1) % image.pageCount();
    }
}
BENCHMARK(BM_EncodePageFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
