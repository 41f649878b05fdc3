#pragma once
// The inner loop of the Hamming join: every hash of one short run against every hash of another.
// Counting bits is nearly all its work, so processors that count 8 words at once, or one word in
// one instruction, get a copy built for it; the fastest this processor runs is chosen when the
// program loads. Plain C++.

#include <cstdint>
#include <span>
#include <vector>

namespace tallowmere {

struct NearPair {
    uint32_t left;   // the place in the left run
    uint32_t right;  // the place in the right run
    int distance;
};

enum class BitCounting { Portable, Popcnt, EightWords };

// The ways this processor runs, the fastest last.
std::vector<BitCounting> BitCountingsHere();

// Appends to near every pair of left[i] and right[j] within radius, in no particular order.
void FindNearPairs(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius, std::vector<NearPair>& near);
// The same, counting bits one given way.
void FindNearPairs(std::span<const uint64_t> left, std::span<const uint64_t> right, int radius, std::vector<NearPair>& near,
                   BitCounting counting);

}  // namespace tallowmere
