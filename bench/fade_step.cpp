// One fade step over a full-HD 32-bit screen image; a fade runs one every 500 ms.
#include "fade/FadePixels.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_FadeStep1920x1080(benchmark::State &state)
{
    using namespace wanlume;
    const int w = 1920, h = 1080;
    std::vector<std::uint8_t> bytes(std::size_t(w) * h * 4);
    PixelBuffer buf{bytes.data(), w, h, w * 4, PixelLayout{}};
    // A colourful screen: no pixel starts near grey.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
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
        benchmark::DoNotOptimize(FadeStep(buf, grey, window));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}
BENCHMARK(BM_FadeStep1920x1080)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
