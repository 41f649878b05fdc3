#pragma once
// Finding 64-bit hashes within a Hamming radius without comparing every pair: multi-index hashing.
// The 64 bits are cut into 4 substrings of 16; two hashes within radius r agree within r_p bits on
// at least one substring p when the r_p + 1 add up to r + 1 (pigeonhole; at radius 6 within one bit
// on three substrings, exactly on the fourth), so only the buckets of those substrings are
// compared. Each table keeps the hashes sorted by one substring beside their numbers (12 bytes a
// hash).
//
// Hashes may also be compared turned: a turn moves bits and flips some, which keeps distances. The
// substrings are then cut so that every turn moves each substring's bits within that substring; a
// bucket's hashes, turned, share one bucket again, so one set of tables serves every turn. Plain C++.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tallowmere {

inline constexpr int kHashSubstrings = 4;
inline constexpr int kSubstringBits = 16;

// A turn of a hash's bits: each bit moved to a place of its own, then the bits of a mask flipped.
class BitTurn {
public:
    BitTurn();  // leaves every bit as it is
    // The turn that turn computes; throws std::invalid_argument when turn does more than move bits
    // and flip some.
    static BitTurn Of(const std::function<uint64_t(uint64_t)>& turn);

    uint64_t operator()(uint64_t hash) const;
    int To(int bit) const { return to_[static_cast<std::size_t>(bit)]; }  // where a bit goes
    bool UndoesItself() const;

private:
    std::array<uint8_t, 64> to_{};
    uint64_t mask_ = 0;
    bool movesBits_ = false;  // else it only flips the mask's bits
    std::array<std::array<uint64_t, 256>, 8> bytes_{};  // each byte's bits moved, the mask in byte 0's
};

// Which bits make up each substring: 4 sets of 16 that each turn maps onto themselves. Keys(h)
// gathers them, substring p in bits 16p..16p+15.
class SubstringLayout {
public:
    // Throws std::invalid_argument when the bits the turns move among each other do not fit into 4
    // sets of 16. Without turns the substrings are runs of 16 bits.
    explicit SubstringLayout(std::span<const BitTurn> turns = {});

    uint64_t Keys(uint64_t hash) const;
    uint32_t Key(uint64_t hash, int position) const
    {
        return static_cast<uint32_t>(Keys(hash) >> (kSubstringBits * position)) & 0xFFFF;
    }

private:
    std::array<std::array<uint64_t, 256>, 8> bytes_{};  // each byte's bits at their places in the keys
};

// The hashes sorted by their substring at one position, in buckets of equal substrings.
class SubstringTable {
public:
    SubstringTable(std::span<const uint64_t> hashes, const SubstringLayout& layout, int position);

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

class HammingIndex {
public:
    explicit HammingIndex(std::span<const uint64_t> hashes);

    // Calls found(number, distance) once for every hash within radius of query.
    void Within(uint64_t query, int radius, const std::function<void(uint32_t, int)>& found) const;

private:
    SubstringLayout layout_;
    std::vector<SubstringTable> tables_;
};

// Pairs within radius between each hash turned and the hashes: found(turn, a, b, distance) for each
// turn (its number in turns) and a != b with distance(turns[turn](hashes[a]), hashes[b]) <= radius.
// For a turn that undoes itself the pair is reported once (either way round: the distance is the
// same), for the others once each way. The work is shared among the processor's cores; the pairs
// come in the same order whatever their number. Returns false, with part of the pairs reported,
// when stop is set meanwhile.
bool JoinTurnedWithinRadius(std::span<const uint64_t> hashes, std::span<const BitTurn> turns, int radius,
                            const std::function<void(int, uint32_t, uint32_t, int)>& found,
                            const std::atomic<bool>* stop = nullptr);

}  // namespace tallowmere
