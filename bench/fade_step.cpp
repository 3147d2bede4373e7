// One fade step over a full-HD 32-bit screen image (a fade runs one every 500 ms), on every
// path this processor has, beside the floor: copying as many bytes from memory, not cache.
#include "fade/FadePixels.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr std::size_t kImageBytes = std::size_t(kWidth) * kHeight * 4;

const char *pathName(wanlume::StepPath path)
{
    switch (path) {
    case wanlume::StepPath::Avx512:
        return "avx512";
    case wanlume::StepPath::Avx2:
        return "avx2";
    case wanlume::StepPath::Plain:
        break;
    }
    return "plain";
}

void FadeStepOn(benchmark::State &state, wanlume::StepPath path)
{
    using namespace wanlume;
    std::vector<std::uint8_t> bytes(kImageBytes);
    PixelBuffer buf{bytes.data(), kWidth, kHeight, kWidth * 4, PixelLayout{}};
    // A colourful screen: no pixel starts near grey.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            WritePixel(buf, x, y, {(x * 7) % 256, (y * 3) % 128, 200 - (x + y) % 64});
    const auto grey = ComputeGreyTargets(buf);
    const auto fresh = bytes;
    const ScreenRect window{800, 400, 1200, 700};
    int steps = 0;
    for (auto _ : state) {
        // Start over before the colours have all settled, untimed.
        if (++steps % 4 == 0) {
            state.PauseTiming();
            bytes = fresh;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(FadeStep(buf, grey, window, path));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}

// The floor: an image's bytes copied from sources that took turns, 64 MB apart in all, so no
// source is still in the cache when its turn comes.
void CopyFromMemory(benchmark::State &state)
{
    constexpr int kSources = 8;
    std::vector<std::vector<std::uint8_t>> sources(kSources, std::vector<std::uint8_t>(kImageBytes, 1));
    std::vector<std::uint8_t> target(kImageBytes);
    int turn = 0;
    for (auto _ : state) {
        std::memcpy(target.data(), sources[std::size_t(turn)].data(), kImageBytes);
        turn = (turn + 1) % kSources;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kImageBytes));
}

} // namespace

int main(int argc, char **argv)
{
    for (wanlume::StepPath path : wanlume::AvailableStepPaths())
        benchmark::RegisterBenchmark((std::string("FadeStep1920x1080/") + pathName(path)).c_str(), FadeStepOn, path)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memcpy1920x1080x4/from_memory", CopyFromMemory)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
