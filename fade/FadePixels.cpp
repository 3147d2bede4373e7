#include "fade/FadePixels.h"

#include "fade/FadeByteRuns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace wanlume {
namespace {

// One channel field: where it sits in the pixel and how far it is scaled up to 8 bits.
struct Field {
    std::uint32_t mask;
    int shift;
    int scale; // 8 - field width

    explicit Field(std::uint32_t m)
        : mask(m), shift(std::countr_zero(m)), scale(8 - std::popcount(m)) {}
    int get(std::uint32_t p) const { return int(((p & mask) >> shift) << scale); }
    std::uint32_t put(int v) const { return (std::uint32_t(v) >> scale << shift) & mask; }
};

struct Codec {
    Field r, g, b;
    std::uint32_t others;
    int bytes;
    bool swap;

    explicit Codec(const PixelLayout &l)
        : r(l.redMask), g(l.greenMask), b(l.blueMask),
          others(~(l.redMask | l.greenMask | l.blueMask)), bytes(l.bitsPerPixel / 8),
          swap(l.msbFirst != (std::endian::native == std::endian::big)) {}

    std::uint32_t load(const std::uint8_t *p) const
    {
        if (bytes == 4) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return swap ? __builtin_bswap32(v) : v;
        }
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return swap ? __builtin_bswap16(v) : v;
    }
    void store(std::uint8_t *p, std::uint32_t v) const
    {
        if (bytes == 4) {
            if (swap)
                v = __builtin_bswap32(v);
            std::memcpy(p, &v, 4);
        } else {
            auto s = std::uint16_t(v);
            if (swap)
                s = __builtin_bswap16(s);
            std::memcpy(p, &s, 2);
        }
    }
    Rgb unpack(std::uint32_t p) const { return {r.get(p), g.get(p), b.get(p)}; }
    std::uint32_t pack(std::uint32_t old, Rgb c) const
    {
        return (old & others) | r.put(c.r) | g.put(c.g) | b.put(c.b);
    }
};

bool ContiguousMask(std::uint32_t m)
{
    if (m == 0 || std::popcount(m) > 8)
        return false;
    const std::uint32_t low = m >> std::countr_zero(m);
    return (low & (low + 1)) == 0;
}

std::uint8_t *PixelAt(const PixelBuffer &buf, int x, int y)
{
    return buf.data + std::size_t(y) * std::size_t(buf.bytesPerLine) +
           std::size_t(x) * std::size_t(buf.layout.bitsPerPixel / 8);
}

} // namespace

bool LayoutSupported(const PixelLayout &l)
{
    return (l.bitsPerPixel == 32 || l.bitsPerPixel == 16) && ContiguousMask(l.redMask) &&
           ContiguousMask(l.greenMask) && ContiguousMask(l.blueMask) &&
           (l.redMask & l.greenMask) == 0 && (l.redMask & l.blueMask) == 0 &&
           (l.greenMask & l.blueMask) == 0 &&
           (l.bitsPerPixel == 32 || ((l.redMask | l.greenMask | l.blueMask) >> 16) == 0);
}

Rgb ReadPixel(const PixelBuffer &buf, int x, int y)
{
    const Codec c(buf.layout);
    return c.unpack(c.load(PixelAt(buf, x, y)));
}

void WritePixel(PixelBuffer &buf, int x, int y, Rgb v)
{
    const Codec c(buf.layout);
    std::uint8_t *p = PixelAt(buf, x, y);
    c.store(p, c.pack(c.load(p), v));
}

bool NearGrey(Rgb c)
{
    return std::abs(c.r - c.g) <= 5 && std::abs(c.g - c.b) <= 5 && std::abs(c.r - c.b) <= 5;
}

int GreyTarget(Rgb c)
{
    if (NearGrey(c))
        return c.r;
    // Whole-number weights give the exact truncation (0.30 * 255 is 76.5, not 76.4999...).
    return (30 * c.r + 59 * c.g + 11 * c.b) / 100;
}

std::vector<std::uint8_t> ComputeGreyTargets(const PixelBuffer &buf)
{
    const Codec codec(buf.layout);
    std::vector<std::uint8_t> grey(std::size_t(buf.width) * std::size_t(buf.height));
    for (int y = 0; y < buf.height; ++y) {
        const std::uint8_t *p = PixelAt(buf, 0, y);
        std::uint8_t *out = grey.data() + std::size_t(y) * std::size_t(buf.width);
        for (int x = 0; x < buf.width; ++x, p += codec.bytes)
            out[x] = std::uint8_t(GreyTarget(codec.unpack(codec.load(p))));
    }
    return grey;
}

bool InKeptArea(const ScreenRect &w, int x, int y)
{
    return w.left <= x && x < w.right && w.top <= y && y < w.bottom;
}

namespace {

// The step's inner loop, made once per storage size and byte order so neither is decided
// per pixel.
template <int Bytes, bool Swap>
void StepRows(PixelBuffer &buf, const std::vector<std::uint8_t> &grey, const ScreenRect &w,
              const Codec &codec, int &maxR, int &maxG, int &maxB)
{
    using Word = std::conditional_t<Bytes == 4, std::uint32_t, std::uint16_t>;
    for (int y = 0; y < buf.height; ++y) {
        const bool rowKept = w.top <= y && y < w.bottom;
        std::uint8_t *p = PixelAt(buf, 0, y);
        const std::uint8_t *target = grey.data() + std::size_t(y) * std::size_t(buf.width);
        for (int x = 0; x < buf.width; ++x, p += Bytes) {
            if (rowKept && w.left <= x && x < w.right)
                continue;
            Word word;
            std::memcpy(&word, p, Bytes);
            if constexpr (Swap)
                word = Bytes == 4 ? Word(__builtin_bswap32(word)) : Word(__builtin_bswap16(word));
            const std::uint32_t old = word;
            Rgb c = codec.unpack(old);
            if (NearGrey(c))
                continue;
            const int g = target[x];
            // Integer division truncates toward zero, as the halving requires.
            const int dr = (c.r - g) / 2, dg = (c.g - g) / 2, db = (c.b - g) / 2;
            c.r -= dr;
            c.g -= dg;
            c.b -= db;
            maxR = std::max(maxR, std::abs(dr));
            maxG = std::max(maxG, std::abs(dg));
            maxB = std::max(maxB, std::abs(db));
            word = Word(codec.pack(old, c));
            if constexpr (Swap)
                word = Bytes == 4 ? Word(__builtin_bswap32(word)) : Word(__builtin_bswap16(word));
            std::memcpy(p, &word, Bytes);
        }
    }
}

// 8-bit channels in three neighbouring bytes of a 32-bit pixel (the usual true-colour screens):
// the memory offsets of red, green and blue and the lowest of them, or false for any other
// layout.
bool ByteChannels(const PixelLayout &l, int offsets[3], int &lowByte)
{
    if (l.bitsPerPixel != 32)
        return false;
    const std::uint32_t masks[3] = {l.redMask, l.greenMask, l.blueMask};
    for (int i = 0; i < 3; ++i) {
        const int shift = std::countr_zero(masks[i]);
        if (masks[i] != (0xffu << shift) || shift % 8)
            return false;
        offsets[i] = l.msbFirst ? 3 - shift / 8 : shift / 8;
    }
    lowByte = std::min({offsets[0], offsets[1], offsets[2]});
    return lowByte + std::max({offsets[0], offsets[1], offsets[2]}) == lowByte * 2 + 2; // no gap
}

} // namespace

int FadeStep(PixelBuffer &buf, const std::vector<std::uint8_t> &grey, const ScreenRect &w)
{
    return FadeStep(buf, grey, w, AvailableStepPaths().back());
}

int FadeStep(PixelBuffer &buf, const std::vector<std::uint8_t> &grey, const ScreenRect &w, StepPath path)
{
    const Codec codec(buf.layout);
    int maxR = -1, maxG = -1, maxB = -1;
    int offsets[3], lowByte = 0;
    if (ByteChannels(buf.layout, offsets, lowByte)) {
        const ByteRun run = ByteRunFor(path);
        RunMaxima maxima;
        // Each row in up to two runs: left of the window and right of it.
        for (int y = 0; y < buf.height; ++y) {
            std::uint8_t *row = PixelAt(buf, 0, y);
            const std::uint8_t *target = grey.data() + std::size_t(y) * std::size_t(buf.width);
            if (w.top <= y && y < w.bottom && w.left < w.right) {
                const int cut = std::clamp(w.left, 0, buf.width);
                run(row, target, 0, cut, lowByte, maxima);
                run(row, target, std::clamp(w.right, cut, buf.width), buf.width, lowByte, maxima);
            } else {
                run(row, target, 0, buf.width, lowByte, maxima);
            }
        }
        if (maxima.changed) {
            maxR = maxima.byPosition[offsets[0]];
            maxG = maxima.byPosition[offsets[1]];
            maxB = maxima.byPosition[offsets[2]];
        }
    } else if (codec.bytes == 4)
        codec.swap ? StepRows<4, true>(buf, grey, w, codec, maxR, maxG, maxB)
                   : StepRows<4, false>(buf, grey, w, codec, maxR, maxG, maxB);
    else
        codec.swap ? StepRows<2, true>(buf, grey, w, codec, maxR, maxG, maxB)
                   : StepRows<2, false>(buf, grey, w, codec, maxR, maxG, maxB);
    return int(std::sqrt(double(maxR) * maxR + double(maxG) * maxG + double(maxB) * maxB));
}

bool FadeFinished(int stepResult, int stepCount)
{
    return stepResult <= 5 || stepCount >= kMaxFadeSteps;
}

} // namespace wanlume
