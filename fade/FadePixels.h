// Pure pixel work of the fade: grey targets, one fade step over a captured screen image and the
// stop rule. No X calls here; the buffers are the bytes of a ZPixmap image.
#pragma once

#include "fade/FadeByteRuns.h"

#include <cstdint>
#include <vector>

namespace wanlume {

// How one pixel is stored: 32 or 16 bits, channels found through the visual's masks
// (a mask holds at most 8 bits). msbFirst is the image's byte order.
struct PixelLayout {
    int bitsPerPixel = 32;
    std::uint32_t redMask = 0xff0000;
    std::uint32_t greenMask = 0x00ff00;
    std::uint32_t blueMask = 0x0000ff;
    bool msbFirst = false;
};

// A view of image bytes; rows run top-down, bytesPerLine may include padding.
struct PixelBuffer {
    std::uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    PixelLayout layout;
};

// Screen rectangle in pixels: left/top are the first pixel, right/bottom one past the last,
// as a window's outer rectangle is reported.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// True when the layout can be faded: 16 or 32 bits per pixel, each mask 1..8 contiguous bits.
bool LayoutSupported(const PixelLayout &layout);

// Channels scaled to 0..255 the way the pixel stores them: an n-bit field shifted left by 8 - n.
Rgb ReadPixel(const PixelBuffer &buf, int x, int y);
// Keeps the top bits of each channel; bits outside the three masks are preserved.
void WritePixel(PixelBuffer &buf, int x, int y, Rgb c);

// Each pair of channels differs by at most 5.
bool NearGrey(Rgb c);
// A near-grey pixel keeps its red; others 0.30 R + 0.59 G + 0.11 B, truncated.
int GreyTarget(Rgb c);
// One target byte per pixel, row by row (index y * width + x).
std::vector<std::uint8_t> ComputeGreyTargets(const PixelBuffer &buf);

// The area a step leaves alone: exactly the window, left <= x < right and top <= y < bottom.
bool InKeptArea(const ScreenRect &window, int x, int y);

// Halves every channel's distance to its grey target outside the kept area, skipping near-grey
// pixels. Returns the truncated length of the largest change per channel (each starting at -1),
// so a step that changes nothing returns 1.
// Runs the widest vector code this processor has where the layout allows.
int FadeStep(PixelBuffer &buf, const std::vector<std::uint8_t> &grey, const ScreenRect &window);
// The same on a chosen path (one of AvailableStepPaths()); every path gives the same result.
int FadeStep(PixelBuffer &buf, const std::vector<std::uint8_t> &grey, const ScreenRect &window, StepPath path);

// After step number `stepCount` (1-based) returned `stepResult`: is the fade over?
bool FadeFinished(int stepResult, int stepCount);

// A fade shows at most this many steps, one every kFadeIntervalMs milliseconds.
inline constexpr int kMaxFadeSteps = 11;
inline constexpr int kFadeIntervalMs = 500;

} // namespace wanlume
