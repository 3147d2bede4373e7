// The pure fade arithmetic over image buffers: grey targets, one step, the kept window area,
// both 16-bit layouts and the stop rule.
#include "fade/FadePixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

using namespace wanlume;

namespace wanlume {
bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
void PrintTo(Rgb c, std::ostream *os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }
} // namespace wanlume

namespace {

const PixelLayout k888{32, 0xff0000, 0x00ff00, 0x0000ff, false};
const PixelLayout k565{16, 0xf800, 0x07e0, 0x001f, false};
const PixelLayout k555{16, 0x7c00, 0x03e0, 0x001f, false};

// A width x height image with padded rows, every pixel set to one colour; the padding bytes
// hold a marker no step may touch.
struct Image {
    std::vector<std::uint8_t> bytes;
    PixelBuffer buf;

    Image(int width, int height, PixelLayout layout, Rgb fill, int padding = 3)
    {
        const int line = width * layout.bitsPerPixel / 8 + padding;
        bytes.assign(std::size_t(line) * std::size_t(height), 0xab);
        buf = {bytes.data(), width, height, line, layout};
        for (int y = 0; y < height; ++y)
            std::memset(bytes.data() + y * line, 0, std::size_t(line - padding));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                WritePixel(buf, x, y, fill);
    }
    Rgb at(int x, int y) const { return ReadPixel(buf, x, y); }
    std::uint32_t raw16(int x, int y) const
    {
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + y * buf.bytesPerLine + x * 2, 2);
        return v;
    }
};

const ScreenRect kNoWindow{-10, -10, -10, -10};

} // namespace

TEST(FadePixels, GreyTargetKeepsRedOfNearGreyElseWeightsTruncated)
{
    struct Case { Rgb c; int target; };
    const Case cases[] = {
        {{255, 0, 0}, 76},     // 76.5
        {{0, 255, 0}, 150},    // 150.45
        {{0, 0, 255}, 28},     // 28.05
        {{100, 103, 98}, 100}, // near grey: red kept
        {{100, 105, 100}, 100},
        {{100, 106, 100}, 103}, // one step too far apart: 103.54
        {{10, 10, 16}, 10},     // 10.66
        {{200, 0, 200}, 82},    // 60 + 22
    };
    for (const Case &c : cases)
        EXPECT_EQ(GreyTarget(c.c), c.target) << c.c.r << "," << c.c.g << "," << c.c.b;
}

TEST(FadePixels, OneStepHalvesDistanceToGreyAndReportsLargestChanges)
{
    Image img(4, 3, k888, {255, 0, 0});
    const auto grey = ComputeGreyTargets(img.buf);
    ASSERT_EQ(grey.size(), 12u);
    EXPECT_EQ(grey[5], 76);
    // Changes 89, 38, 38: sqrt(10809) = 103.96.
    EXPECT_EQ(FadeStep(img.buf, grey, kNoWindow), 103);
    EXPECT_EQ(img.at(3, 2), (Rgb{166, 38, 38}));
    // Targets stay from the capture: the second step halves again toward 76.
    EXPECT_EQ(FadeStep(img.buf, grey, kNoWindow), 52); // 45, 19, 19
    EXPECT_EQ(img.at(0, 0), (Rgb{121, 57, 57}));
}

TEST(FadePixels, WindowAreaAndPaddingLeftAsCaptured)
{
    Image img(8, 7, k888, {255, 0, 0});
    const ScreenRect window{2, 3, 5, 6}; // covers x 2..4, y 3..5
    FadeStep(img.buf, ComputeGreyTargets(img.buf), window);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Exactly the window: no margin on any side.
            const bool kept = x >= 2 && x <= 4 && y >= 3 && y <= 5;
            EXPECT_EQ(InKeptArea(window, x, y), kept) << x << "," << y;
            EXPECT_EQ(img.at(x, y), (kept ? Rgb{255, 0, 0} : Rgb{166, 38, 38})) << x << "," << y;
        }
        for (int p = 32; p < img.buf.bytesPerLine; ++p)
            EXPECT_EQ(img.bytes[std::size_t(y * img.buf.bytesPerLine + p)], 0xab);
    }
}

TEST(FadePixels, GreyScreenChangesNothingAndStopsAfterOneStep)
{
    Image img(5, 5, k888, {120, 125, 121});
    WritePixel(img.buf, 2, 2, {0, 0, 0});
    WritePixel(img.buf, 3, 1, {250, 255, 251});
    const auto before = img.bytes;
    const int result = FadeStep(img.buf, ComputeGreyTargets(img.buf), kNoWindow);
    EXPECT_EQ(result, 1); // every largest change stayed at -1: sqrt(3)
    EXPECT_EQ(img.bytes, before);
    EXPECT_TRUE(FadeFinished(result, 1));
}

TEST(FadePixels, StopRule)
{
    struct Case { int result, step; bool finished; };
    const Case cases[] = {{6, 1, false}, {5, 1, true}, {0, 3, true}, {200, 10, false}, {200, 11, true}};
    for (const Case &c : cases)
        EXPECT_EQ(FadeFinished(c.result, c.step), c.finished) << c.result << " at step " << c.step;
}

TEST(FadePixels, RedFadesToGreyInSixSteps)
{
    Image img(2, 2, k888, {255, 0, 0});
    const auto grey = ComputeGreyTargets(img.buf);
    int steps = 0;
    std::vector<int> results;
    do {
        results.push_back(FadeStep(img.buf, grey, kNoWindow));
        ++steps;
    } while (!FadeFinished(results.back(), steps));
    EXPECT_EQ(results, (std::vector<int>{103, 52, 25, 13, 6, 3}));
    EXPECT_TRUE(NearGrey(img.at(1, 1)));
}

TEST(FadePixels, SixteenBitLayoutsKeepTopBitsOfEachChannel)
{
    struct Case { const char *name; PixelLayout layout; std::uint32_t redRaw; std::uint32_t faded; };
    // Red reads as 248, target 74; after one step (161, 37, 37) is stored as its top bits:
    // 5-6-5: 20, 9, 4 (reads 160, 36, 32); 5-5-5: 20, 4, 4 (reads 160, 32, 32).
    const Case cases[] = {
        {"565", k565, 0xf800, (20u << 11) | (9u << 5) | 4u},
        {"555", k555, 0x7c00, (20u << 10) | (4u << 5) | 4u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image img(3, 2, c.layout, {255, 0, 0});
        EXPECT_EQ(img.raw16(1, 1), c.redRaw);
        EXPECT_EQ(img.at(1, 1), (Rgb{248, 0, 0}));
        const auto grey = ComputeGreyTargets(img.buf);
        EXPECT_EQ(grey[0], 74);
        EXPECT_EQ(FadeStep(img.buf, grey, kNoWindow), 101); // 87, 37, 37
        EXPECT_EQ(img.raw16(2, 1), c.faded);
    }
}

TEST(FadePixels, ThirtyTwoBitKeepsReservedByteAndHonoursByteOrder)
{
    PixelLayout msb = k888;
    msb.msbFirst = true;
    Image img(1, 1, msb, {255, 0, 0}, 0);
    img.bytes[0] = 0x7f; // reserved byte first in big-endian order
    EXPECT_EQ(img.bytes, (std::vector<std::uint8_t>{0x7f, 0xff, 0x00, 0x00}));
    FadeStep(img.buf, ComputeGreyTargets(img.buf), kNoWindow);
    EXPECT_EQ(img.bytes, (std::vector<std::uint8_t>{0x7f, 166, 38, 38}));

    Image lsb(1, 1, k888, {255, 0, 0}, 0);
    lsb.bytes[3] = 0x7f;
    FadeStep(lsb.buf, ComputeGreyTargets(lsb.buf), kNoWindow);
    EXPECT_EQ(lsb.bytes, (std::vector<std::uint8_t>{38, 38, 166, 0x7f}));
}

TEST(FadePixels, OnlySixteenAndThirtyTwoBitTrueColourLayoutsAreFaded)
{
    struct Case { PixelLayout layout; bool ok; };
    const Case cases[] = {
        {k888, true},
        {k565, true},
        {k555, true},
        {{24, 0xff0000, 0xff00, 0xff, false}, false},
        {{8, 0xe0, 0x1c, 0x03, false}, false},
        {{32, 0x3ff00000, 0xffc00, 0x3ff, false}, false}, // 10-bit channels
        {{16, 0xf800, 0x0fe0, 0x001f, false}, false},     // overlapping masks
        {{32, 0xff0000, 0, 0xff, false}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LayoutSupported(c.layout), c.ok) << c.layout.bitsPerPixel << " " << std::hex << c.layout.redMask;
}

TEST(FadePixels, EveryThirtyTwoBitLayoutFadesAlike)
{
    // The same colours stored four ways (byte channels in either order and byte order, and a
    // layout with a spare bit) must fade to the same colours with the same step results.
    const PixelLayout layouts[] = {
        k888,
        {32, 0x0000ff, 0x00ff00, 0xff0000, false},
        {32, 0xff0000, 0x00ff00, 0x0000ff, true},
        {32, 0x7f800000, 0x007f8000, 0x00007f80, false}, // not on byte boundaries
    };
    const ScreenRect windows[] = {{3, 2, 7, 5}, {-4, -1, 2, 9}, {8, 0, 40, 3}, {0, 0, 0, 0}};
    // A mix of colours and near greys.
    auto colour = [](int x, int y) { return Rgb{(x * 53 + y * 31) % 256, (x * 17) % 256, (y * 40 + 3 * x) % 256}; };
    for (const ScreenRect &window : windows) {
        std::vector<std::vector<Rgb>> faded;
        std::vector<std::vector<int>> results;
        for (const PixelLayout &layout : layouts) {
            Image img(10, 7, layout, {0, 0, 0});
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 10; ++x)
                    WritePixel(img.buf, x, y, colour(x, y));
            const auto grey = ComputeGreyTargets(img.buf);
            std::vector<int> r;
            for (int step = 0; step < 3; ++step)
                r.push_back(FadeStep(img.buf, grey, window));
            std::vector<Rgb> px;
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 10; ++x) {
                    px.push_back(img.at(x, y));
                    if (InKeptArea(window, x, y)) {
                        EXPECT_EQ(px.back(), colour(x, y));
                    }
                }
            faded.push_back(px);
            results.push_back(r);
        }
        for (std::size_t i = 1; i < faded.size(); ++i) {
            EXPECT_EQ(faded[i], faded[0]) << "layout " << i << ", window left " << window.left;
            EXPECT_EQ(results[i], results[0]) << "layout " << i << ", window left " << window.left;
        }
    }
}

TEST(FadePixels, EveryVectorPathMatchesThePlainLoopOnEveryColour)
{
    // Every colour once (2^24 pixels), over rows whose length is no multiple of any vector
    // width; half the pixels step toward their own grey target, half toward a scattered one,
    // so each channel value meets targets on both sides. The spare byte carries noise.
    struct Case {
        const char *name;
        PixelLayout layout;
        ScreenRect window;
    };
    const Case cases[] = {
        {"blue green red spare, window inside", k888, {100, 50, 2001, 3000}},
        {"spare first (channels in bytes 1-3)", {32, 0xff0000, 0x00ff00, 0x0000ff, true}, {0, 0, 17, 4200}},
        {"red first in memory, window over the edges", {32, 0x0000ff, 0x00ff00, 0xff0000, false}, {-5, -5, 4090, 2}},
        {"no window", k888, {0, 0, 0, 0}},
    };
    const int width = 4093, height = (1 << 24) / width + 1;
    std::vector<std::uint8_t> fresh(std::size_t(width) * height * 4), plain, fast;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buf{fresh.data(), width, height, width * 4, c.layout};
        // Red, green and blue of colour i, and noise in the spare byte, stored in the layout.
        const auto shift = [](std::uint32_t mask) { return std::countr_zero(mask); };
        for (int i = 0; i < width * height; ++i) {
            const std::uint32_t colour = std::uint32_t(i) & 0xffffff;
            const std::uint32_t channels = (colour >> 16) << shift(c.layout.redMask) |
                                           ((colour >> 8) & 0xff) << shift(c.layout.greenMask) |
                                           (colour & 0xff) << shift(c.layout.blueMask);
            const std::uint32_t spare = ~(c.layout.redMask | c.layout.greenMask | c.layout.blueMask);
            std::uint32_t word = channels | (std::uint32_t(i) * 2654435761u & spare);
            if (c.layout.msbFirst)
                word = __builtin_bswap32(word);
            std::memcpy(fresh.data() + std::size_t(i) * 4, &word, 4);
        }
        ASSERT_EQ(ReadPixel(buf, 5, 3), (Rgb{0, (3 * width + 5) >> 8, (3 * width + 5) & 0xff}));
        auto grey = ComputeGreyTargets(buf);
        for (std::size_t i = 1; i < grey.size(); i += 2)
            grey[i] = std::uint8_t(i * 131 >> 3);

        plain = fresh;
        buf.data = plain.data();
        const int plainResult = FadeStep(buf, grey, c.window, StepPath::Plain);
        for (StepPath path : AvailableStepPaths()) {
            if (path == StepPath::Plain)
                continue;
            SCOPED_TRACE(int(path));
            fast = fresh;
            buf.data = fast.data();
            EXPECT_EQ(FadeStep(buf, grey, c.window, path), plainResult);
            const auto first = std::mismatch(fast.begin(), fast.end(), plain.begin()).first - fast.begin();
            EXPECT_EQ(first, std::ptrdiff_t(fast.size())) << "first differing byte: pixel " << first / 4;
        }
    }
}

TEST(FadePixels, PathsAgreeWhenNothingChangesAndWhenTheWindowCoversTheScreen)
{
    struct Case {
        const char *name;
        Rgb fill;
        ScreenRect window;
    };
    // All grey: no change and every largest change stays at -1 (result 1); all kept: the same.
    const Case cases[] = {{"grey", {90, 94, 92}, {0, 0, 0, 0}}, {"window covers all", {255, 0, 0}, {0, 0, 37, 3}}};
    for (const Case &c : cases) {
        for (StepPath path : AvailableStepPaths()) {
            SCOPED_TRACE(std::string(c.name) + " on path " + std::to_string(int(path)));
            Image img(37, 3, k888, c.fill);
            const auto before = img.bytes;
            EXPECT_EQ(FadeStep(img.buf, ComputeGreyTargets(img.buf), c.window, path), 1);
            EXPECT_EQ(img.bytes, before);
        }
    }
}
