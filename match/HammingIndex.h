#pragma once
// Finding 64-bit hashes within a Hamming radius without comparing every pair: multi-index hashing.
// The 64 bits are cut into 4 substrings of 16; two hashes within radius r agree within r/4 bits on
// at least one substring (pigeonhole), so only the buckets of those substrings are compared. Each
// table keeps the hashes sorted by one substring beside their numbers (12 bytes a hash). Plain C++.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tallowmere {

inline constexpr int kHashSubstrings = 4;

// The hashes sorted by their substring at one position, in buckets of equal substrings.
class SubstringTable {
public:
    SubstringTable(std::span<const uint64_t> hashes, int position);

    int Position() const { return position_; }
    std::span<const uint64_t> Bucket(uint32_t key) const
    {
        return {hashes_.data() + starts_[key], starts_[key + 1] - starts_[key]};
    }
    std::span<const uint32_t> BucketIds(uint32_t key) const
    {
        return {ids_.data() + starts_[key], starts_[key + 1] - starts_[key]};
    }

private:
    int position_;
    std::vector<uint32_t> starts_;  // 65537 offsets
    std::vector<uint64_t> hashes_;
    std::vector<uint32_t> ids_;     // each hash's number in the input
};

uint32_t Substring(uint64_t hash, int position);

// The 16-bit keys within radius of key (key itself first).
std::vector<uint32_t> KeysWithin(uint32_t key, int radius);

class HammingIndex {
public:
    explicit HammingIndex(std::span<const uint64_t> hashes);

    // Calls found(number, distance) once for every hash within radius of query.
    void Within(uint64_t query, int radius, const std::function<void(uint32_t, int)>& found) const;

private:
    std::vector<SubstringTable> tables_;
};

// Pairs within radius between the left hashes and the right ones, each pair reported once:
// found(leftNumber, rightNumber, distance). With sameSet (left and right the same hashes) a pair
// is reported once with leftNumber < rightNumber and no hash is paired with itself.
void JoinWithinRadius(std::span<const uint64_t> left, std::span<const uint64_t> right, bool sameSet, int radius,
                      const std::function<void(uint32_t, uint32_t, int)>& found);

}  // namespace tallowmere
