#pragma once
// A small, fast, seedable random source whose sequence is the same on every platform, so a
// generated tree depends on its seed alone (the standard distributions are not portable).

#include <cstdint>

namespace tallowmere::bench {

class BenchRandom {
public:
    explicit BenchRandom(uint64_t seed)
    {
        for (uint64_t& word : state_) word = SplitMix(seed);
    }

    // xoshiro256**
    uint64_t Next()
    {
        const uint64_t result = Rotate(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = Rotate(state_[3], 45);
        return result;
    }

    // A whole number in [0, bound); bound > 0. The tiny modulo bias does not matter here.
    uint64_t Below(uint64_t bound)
    {
        return static_cast<uint64_t>((static_cast<unsigned __int128>(Next()) * bound) >> 64);
    }

    // A whole number in [low, high].
    uint64_t Between(uint64_t low, uint64_t high) { return low + Below(high - low + 1); }

    // True with the given probability in per mille.
    bool PerMille(uint64_t chance) { return Below(1000) < chance; }

private:
    static uint64_t Rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    static uint64_t SplitMix(uint64_t& x)
    {
        uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    uint64_t state_[4];
};

}  // namespace tallowmere::bench
