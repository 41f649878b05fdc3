#include "match/NearPairs.h"

#include <immintrin.h>

#include <bit>

namespace tallowmere {

namespace {

template <typename Count>
void FindPlain(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius, std::vector<NearPair>& near,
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
    FindPlain(left, right, radius, near, [](uint64_t v) { return std::popcount(v); });
}

__attribute__((target("popcnt"))) void FindPopcnt(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius,
                                                  std::vector<NearPair>& near)
{
    FindPlain(left, right, radius, near, [](uint64_t v) __attribute__((target("popcnt"))) { return int(_mm_popcnt_u64(v)); });
}

// Eight of the right run at a time, held while every left hash passes them.
__attribute__((target("avx512f,avx512vpopcntdq"))) void FindEightWords(std::span<const uint64_t> left, std::span<const uint64_t> right,
                                                                       int radius, std::vector<NearPair>& near)
{
    const __m512i limit = _mm512_set1_epi64(radius);
    for (std::size_t j = 0; j < right.size(); j += 8) {
        const std::size_t rest = right.size() - j;
        const __mmask8 lanes = rest >= 8 ? __mmask8(0xFF) : __mmask8((1u << rest) - 1);
        const __m512i y = _mm512_maskz_loadu_epi64(lanes, right.data() + j);
        for (std::size_t i = 0; i < left.size(); ++i) {
            const __m512i x = _mm512_set1_epi64(static_cast<long long>(left[i]));
            const __m512i distances = _mm512_popcnt_epi64(_mm512_xor_si512(y, x));
            __mmask8 within = _mm512_mask_cmple_epu64_mask(lanes, distances, limit);
            if (within == 0) continue;
            alignas(64) uint64_t counted[8];
            _mm512_store_si512(counted, distances);
            for (; within != 0; within &= within - 1) {
                const int lane = std::countr_zero(unsigned(within));
                near.push_back({uint32_t(i), uint32_t(j + lane), int(counted[lane])});
            }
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
