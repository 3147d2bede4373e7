#include "fade/FadeByteRuns.h"

// GCC 12's own AVX-512 headers trip this warning on their "undefined" register values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

namespace wanlume {
namespace {

// The plain loop: no branches on the pixel, so the compiler vectorises it for the baseline
// processor. A near-grey pixel gets zero changes.
template <int Low>
void PlainRun(std::uint8_t *row, const std::uint8_t *target, int from, int to, RunMaxima &m)
{
    int m0 = 0, m1 = 0, m2 = 0, any = 0;
    for (int x = from; x < to; ++x) {
        std::uint8_t *q = row + std::size_t(x) * 4 + Low;
        const int a = q[0], b = q[1], c = q[2];
        const int grey = (std::abs(a - b) <= 5) & (std::abs(b - c) <= 5) & (std::abs(a - c) <= 5);
        const int keep = 1 - grey;
        const int t = target[x];
        // Integer division truncates toward zero, as the halving requires.
        const int da = (a - t) / 2 * keep, db = (b - t) / 2 * keep, dc = (c - t) / 2 * keep;
        q[0] = std::uint8_t(a - da);
        q[1] = std::uint8_t(b - db);
        q[2] = std::uint8_t(c - dc);
        m0 = std::max(m0, std::abs(da));
        m1 = std::max(m1, std::abs(db));
        m2 = std::max(m2, std::abs(dc));
        any |= keep;
    }
    if (any) {
        m.byPosition[Low] = std::max(m.byPosition[Low], m0);
        m.byPosition[Low + 1] = std::max(m.byPosition[Low + 1], m1);
        m.byPosition[Low + 2] = std::max(m.byPosition[Low + 2], m2);
        m.changed = true;
    }
}

void Plain(std::uint8_t *row, const std::uint8_t *target, int from, int to, int lowByte, RunMaxima &m)
{
    lowByte ? PlainRun<1>(row, target, from, to, m) : PlainRun<0>(row, target, from, to, m);
}

// The vector paths work on whole pixels as bytes. For each byte c with target t:
//   up = c - t (0 below t), down = t - c (0 above t), both halved: the truncated change,
//   new c = c - up/2 + down/2, and up/2 | down/2 is the change's size (one of them is 0).
// A byte is halved as a 16-bit lane shifted by one with each byte's top bit cleared.
// Near grey: with the channels moved to bytes 0-2, |c0 - c1| and |c1 - c2| are bytes 0 and 1
// of absdiff(p, p >> 8), |c0 - c2| is byte 0 of absdiff(p, p >> 16).

// Pixel 4k + j of a 16-pixel block takes its target from byte 4k + j of the 16 targets: the
// shuffle control for 128-bit lane k (the same in every lane after the lane's broadcast).
constexpr std::uint8_t kSpread[64] = {
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,
    4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,
    8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11,
    12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15,
};

// One block of up to 16 pixels; `lanes` marks the pixels that exist. Whole blocks load and store
// without a mask: masked stores to memory are slow on some processors.
template <int Low, bool Whole>
__attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline void
Avx512Block(std::uint8_t *p, const std::uint8_t *target, __mmask16 lanes, __m512i &largest, __mmask16 &any)
{
    const __m512i spread = _mm512_loadu_si512(kSpread);
    const __m512i halfMask = _mm512_set1_epi32(int(0x7f7f7fu << (8 * Low)));
    const __m512i five = _mm512_set1_epi8(5);
    const __m512i c = Whole ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi32(lanes, p);
    const __m128i t16 = Whole ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(target))
                              : _mm_maskz_loadu_epi8(lanes, target);
    const __m512i t = _mm512_shuffle_epi8(_mm512_broadcast_i32x4(t16), spread);

    const __m512i up = _mm512_and_si512(_mm512_srli_epi16(_mm512_subs_epu8(c, t), 1), halfMask);
    const __m512i down = _mm512_and_si512(_mm512_srli_epi16(_mm512_subs_epu8(t, c), 1), halfMask);

    const __m512i s = Low ? _mm512_srli_epi32(c, 8) : c;
    const __m512i s8 = _mm512_srli_epi32(s, 8), s16 = _mm512_srli_epi32(s, 16);
    const __m512i d1 = _mm512_sub_epi8(_mm512_max_epu8(s, s8), _mm512_min_epu8(s, s8));
    const __m512i d2 = _mm512_sub_epi8(_mm512_max_epu8(s, s16), _mm512_min_epu8(s, s16));
    const __mmask16 keep =
        (_mm512_test_epi32_mask(_mm512_subs_epu8(d1, five), _mm512_set1_epi32(0xffff)) |
         _mm512_test_epi32_mask(_mm512_subs_epu8(d2, five), _mm512_set1_epi32(0xff))) &
        lanes;

    const __m512i faded = _mm512_add_epi8(_mm512_sub_epi8(c, up), down);
    if (Whole)
        _mm512_storeu_si512(p, _mm512_mask_mov_epi32(c, keep, faded));
    else
        _mm512_mask_storeu_epi32(p, keep, faded);
    largest = _mm512_max_epu8(largest, _mm512_maskz_mov_epi32(keep, _mm512_or_si512(up, down)));
    any |= keep;
}

template <int Low>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void Avx512Run(std::uint8_t *row, const std::uint8_t *target,
                                                                     int from, int to, RunMaxima &m)
{
    __m512i largest = _mm512_setzero_si512();
    __mmask16 any = 0;
    int x = from;
    for (; x + 16 <= to; x += 16)
        Avx512Block<Low, true>(row + std::size_t(x) * 4, target + x, 0xffff, largest, any);
    if (x < to)
        Avx512Block<Low, false>(row + std::size_t(x) * 4, target + x, __mmask16((1u << (to - x)) - 1), largest,
                                any);
    if (!any)
        return;
    alignas(64) std::uint8_t bytes[64];
    _mm512_store_si512(bytes, largest);
    for (int i = 0; i < 64; ++i)
        m.byPosition[i % 4] = std::max<int>(m.byPosition[i % 4], bytes[i]);
    m.changed = true;
}

template <int Low>
__attribute__((target("avx2"))) void Avx2Run(std::uint8_t *row, const std::uint8_t *target, int from, int to,
                                             RunMaxima &m)
{
    const __m256i spread = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kSpread));
    const __m256i halfMask = _mm256_set1_epi32(int(0x7f7f7fu << (8 * Low)));
    const __m256i five = _mm256_set1_epi8(5);
    const __m256i pairBytes = _mm256_set1_epi32(0xffff);
    const __m256i firstByte = _mm256_set1_epi32(0xff);
    const __m256i zero = _mm256_setzero_si256();
    __m256i largest = zero;
    int any = 0;
    int x = from;
    for (; x + 8 <= to; x += 8) {
        std::uint8_t *p = row + std::size_t(x) * 4;
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        // Targets 0-3 to bytes 0-3 of the low 128-bit lane, 4-7 to bytes 4-7 of the high one: the
        // first 32 bytes of the spread control take them from there.
        std::uint32_t lo, hi;
        __builtin_memcpy(&lo, target + x, 4);
        __builtin_memcpy(&hi, target + x + 4, 4);
        const __m256i t = _mm256_shuffle_epi8(_mm256_set_epi32(0, 0, int(hi), 0, 0, 0, 0, int(lo)), spread);

        const __m256i up = _mm256_and_si256(_mm256_srli_epi16(_mm256_subs_epu8(c, t), 1), halfMask);
        const __m256i down = _mm256_and_si256(_mm256_srli_epi16(_mm256_subs_epu8(t, c), 1), halfMask);

        const __m256i s = Low ? _mm256_srli_epi32(c, 8) : c;
        const __m256i s8 = _mm256_srli_epi32(s, 8), s16 = _mm256_srli_epi32(s, 16);
        const __m256i d1 = _mm256_sub_epi8(_mm256_max_epu8(s, s8), _mm256_min_epu8(s, s8));
        const __m256i d2 = _mm256_sub_epi8(_mm256_max_epu8(s, s16), _mm256_min_epu8(s, s16));
        const __m256i over = _mm256_or_si256(_mm256_and_si256(_mm256_subs_epu8(d1, five), pairBytes),
                                             _mm256_and_si256(_mm256_subs_epu8(d2, five), firstByte));
        const __m256i keep = _mm256_xor_si256(_mm256_cmpeq_epi32(over, zero), _mm256_set1_epi32(-1));

        const __m256i faded = _mm256_add_epi8(_mm256_sub_epi8(c, up), down);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), _mm256_blendv_epi8(c, faded, keep));
        largest = _mm256_max_epu8(largest, _mm256_and_si256(keep, _mm256_or_si256(up, down)));
        any |= _mm256_movemask_epi8(keep);
    }
    if (any) {
        alignas(32) std::uint8_t bytes[32];
        _mm256_store_si256(reinterpret_cast<__m256i *>(bytes), largest);
        for (int i = 0; i < 32; ++i)
            m.byPosition[i % 4] = std::max<int>(m.byPosition[i % 4], bytes[i]);
        m.changed = true;
    }
    PlainRun<Low>(row, target, x, to, m); // the last few pixels
}

void Avx512(std::uint8_t *row, const std::uint8_t *target, int from, int to, int lowByte, RunMaxima &m)
{
    lowByte ? Avx512Run<1>(row, target, from, to, m) : Avx512Run<0>(row, target, from, to, m);
}

void Avx2(std::uint8_t *row, const std::uint8_t *target, int from, int to, int lowByte, RunMaxima &m)
{
    lowByte ? Avx2Run<1>(row, target, from, to, m) : Avx2Run<0>(row, target, from, to, m);
}

} // namespace

ByteRun ByteRunFor(StepPath path)
{
    switch (path) {
    case StepPath::Avx512:
        return Avx512;
    case StepPath::Avx2:
        return Avx2;
    case StepPath::Plain:
        break;
    }
    return Plain;
}

const std::vector<StepPath> &AvailableStepPaths()
{
    static const std::vector<StepPath> paths = [] {
        std::vector<StepPath> p{StepPath::Plain};
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2"))
            p.push_back(StepPath::Avx2);
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl"))
            p.push_back(StepPath::Avx512);
        return p;
    }();
    return paths;
}

} // namespace wanlume
