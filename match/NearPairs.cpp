#include "match/NearPairs.h"

#include <immintrin.h>

#include <bit>

namespace tallowmere {

namespace {

// Inlined into each copy, so that the copy's way of counting bits is used in the loop.
template <typename Count>
[[gnu::always_inline]] inline void FindPlain(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius, std::vector<NearPair>& near,
               const Count& count)
{
    for (std::size_t i = 0; i < left.size(); ++i) {
        const uint64_t x = left[i];
        for (std::size_t j = 0; j < right.size(); ++j) {
            const int distance = count(x ^ right[j]);
            if (distance <= radius) near.push_back({uint32_t(i), uint32_t(j), distance});
        }
    }
}

void FindPortable(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius, std::vector<NearPair>& near)
{
    // Without a popcount instruction std::popcount calls a library function; counting in parallel
    // within the word is faster.
    FindPlain(left, right, radius, near, [](uint64_t v) {
        v = v - ((v >> 1) & 0x5555555555555555ULL);
        v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return int((v * 0x0101010101010101ULL) >> 56);
    });
}

__attribute__((target("popcnt"))) void FindPopcnt(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius,
                                                  std::vector<NearPair>& near)
{
    FindPlain(left, right, radius, near, [](uint64_t v) __attribute__((target("popcnt"))) { return int(_mm_popcnt_u64(v)); });
}

// The lanes of the 8 words from start on that the run holds.
__mmask8 Lanes(std::size_t size, std::size_t start)
{
    if (start >= size) return 0;
    return size - start >= 8 ? __mmask8(0xFF) : __mmask8((1u << (size - start)) - 1);
}

// Records the pairs of x with the right words whose bits are set in within; rare, so kept out of
// the loop that finds them. Only the vector copy calls it, on processors with popcnt.
__attribute__((noinline, target("popcnt"))) void KeepWithin(uint32_t within, uint64_t x, const uint64_t* right, uint32_t i,
                                                            std::size_t j, std::vector<NearPair>& near)
{
    for (; within != 0; within &= within - 1) {
        const int lane = std::countr_zero(within);
        near.push_back({i, uint32_t(j + lane), int(_mm_popcnt_u64(x ^ right[lane]))});
    }
}

// Spreads 8 bits to the even places of 16.
uint32_t Spread(uint32_t bits)
{
    bits = (bits | (bits << 4)) & 0x0F0F;
    bits = (bits | (bits << 2)) & 0x3333;
    return (bits | (bits << 1)) & 0x5555;
}

// Sixteen of the right run at a time, held while every left hash passes them. The counts of the
// second eight go to the upper halves of the first eight's, so one comparison tests all sixteen:
// bit 2k of its result stands for word k, bit 2k + 1 for word 8 + k.
__attribute__((target("avx512f,avx512vpopcntdq"))) void FindEightWords(std::span<const uint64_t> left, std::span<const uint64_t> right,
                                                                       int radius, std::vector<NearPair>& near)
{
    const __m512i limit = _mm512_set1_epi32(radius);
    for (std::size_t j = 0; j < right.size(); j += 16) {
        const __mmask8 lanes0 = Lanes(right.size(), j), lanes1 = Lanes(right.size(), j + 8);
        const __mmask16 lanes = __mmask16(Spread(lanes0) | (Spread(lanes1) << 1));
        const __m512i y0 = _mm512_maskz_loadu_epi64(lanes0, right.data() + j);
        const __m512i y1 = _mm512_maskz_loadu_epi64(lanes1, right.data() + j + (lanes1 ? 8 : 0));
        for (std::size_t i = 0; i < left.size(); ++i) {
            const __m512i x = _mm512_set1_epi64(static_cast<long long>(left[i]));
            const __m512i counts0 = _mm512_popcnt_epi64(_mm512_xor_si512(y0, x));
            const __m512i counts1 = _mm512_popcnt_epi64(_mm512_xor_si512(y1, x));
            const __mmask16 paired = _mm512_mask_cmple_epu32_mask(lanes, _mm512_or_si512(counts0, _mm512_maskz_slli_epi64(0xFF, counts1, 32)), limit);
            if (__builtin_expect(paired == 0, 1)) continue;
            uint32_t within = 0;  // bit k for word k
            for (int lane = 0; lane < 8; ++lane) within |= ((paired >> (2 * lane)) & 1u) << lane | ((paired >> (2 * lane + 1)) & 1u) << (8 + lane);
            KeepWithin(within, left[i], right.data() + j, uint32_t(i), j, near);
        }
    }
}

BitCounting Fastest()
{
    const std::vector<BitCounting> here = BitCountingsHere();
    return here.back();
}

const BitCounting kFastest = Fastest();

}  // namespace

std::vector<BitCounting> BitCountingsHere()
{
    __builtin_cpu_init();
    std::vector<BitCounting> here{BitCounting::Portable};
    if (__builtin_cpu_supports("popcnt")) here.push_back(BitCounting::Popcnt);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq")) here.push_back(BitCounting::EightWords);
    return here;
}

void FindNearPairs(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius, std::vector<NearPair>& near)
{
    FindNearPairs(left, right, radius, near, kFastest);
}

void FindNearPairs(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius, std::vector<NearPair>& near,
                   BitCounting counting)
{
    switch (counting) {
    case BitCounting::EightWords: return FindEightWords(left, right, radius, near);
    case BitCounting::Popcnt: return FindPopcnt(left, right, radius, near);
    case BitCounting::Portable: break;
    }
    FindPortable(left, right, radius, near);
}

}  // namespace tallowmere
