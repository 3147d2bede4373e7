// The fade step's inner loop for 32-bit pixels whose three channels are whole bytes next to
// each other (bytes 0-2 or 1-3 of the pixel in memory): the plain loop, and wider vector code
// for the processors that have it. Every variant gives the same bytes and the same maxima.
#pragma once

#include <cstdint>
#include <vector>

namespace wanlume {

enum class StepPath { Plain, Avx2, Avx512 };

// The largest change per byte position of the pixel (memory order), and whether any pixel was
// not near grey. Runs add to it.
struct RunMaxima {
    int byPosition[4] = {0, 0, 0, 0};
    bool changed = false;
};

// Steps pixels [from, to) of one row. `lowByte` is 0 when the channels are bytes 0-2 of the
// pixel, 1 when they are bytes 1-3; the other byte is left as it is.
using ByteRun = void (*)(std::uint8_t *row, const std::uint8_t *target, int from, int to, int lowByte,
                         RunMaxima &maxima);

ByteRun ByteRunFor(StepPath path);
// What this processor runs, plain first; FadeStep uses the last.
const std::vector<StepPath> &AvailableStepPaths();

} // namespace wanlume
