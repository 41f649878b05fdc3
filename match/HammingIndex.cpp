#include "match/HammingIndex.h"

#include "match/NearPairs.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace tallowmere {

namespace {

constexpr uint32_t kKeys = 1u << kSubstringBits;

using SubstringRadii = std::array<int, kHashSubstrings>;

// How far apart the keys of each table may be for a pair within radius to meet there. Two hashes
// whose substrings lie more than radii[p] apart at every position p lie at least the sum of
// radii[p] + 1 apart; that sum is radius + 1, so a pair within radius meets in some table. A table
// of radius -1 holds no pair: radius 0 needs one table.
SubstringRadii RadiiOfSubstrings(int radius)
{
    SubstringRadii radii{};
    for (int position = 0; position < kHashSubstrings; ++position)
        radii[position] = (radius + 1) / kHashSubstrings + (position < (radius + 1) % kHashSubstrings ? 1 : 0) - 1;
    return radii;
}

// True when an earlier table already holds the pair: each pair is reported by the first table
// where its substrings agree closely enough. keysApart: the two hashes' keys XOR-ed.
bool MetEarlier(uint64_t keysApart, int position, const SubstringRadii& radii)
{
    for (int earlier = 0; earlier < position; ++earlier) {
        if (std::popcount((keysApart >> (kSubstringBits * earlier)) & 0xFFFF) <= radii[earlier]) return true;
    }
    return false;
}

// Calls each(k) for the 16-bit keys k within radius of key, key itself first.
template <typename Each>
void ForKeysWithin(uint32_t key, int radius, int firstBit, const Each& each)
{
    if (radius == 0) return;
    for (int bit = firstBit; bit < kSubstringBits; ++bit) {
        const uint32_t flipped = key ^ (1u << bit);
        each(flipped);
        ForKeysWithin(flipped, radius - 1, bit + 1, each);
    }
}

template <typename Each>
void ForKeysWithin(uint32_t key, int radius, const Each& each)
{
    each(key);
    ForKeysWithin(key, std::min(radius, kSubstringBits), 0, each);
}

// Tables that move the bits of each byte of a hash: bit b goes to bit to(b).
template <typename To>
std::array<std::array<uint64_t, 256>, 8> ByteTables(const To& to)
{
    std::array<std::array<uint64_t, 256>, 8> tables{};
    for (int byte = 0; byte < 8; ++byte) {
        for (uint32_t value = 0; value < 256; ++value) {
            uint64_t moved = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (value & (1u << bit)) moved |= uint64_t{1} << to(byte * 8 + bit);
            }
            tables[byte][value] = moved;
        }
    }
    return tables;
}

uint64_t Apply(const std::array<std::array<uint64_t, 256>, 8>& tables, uint64_t hash)
{
    uint64_t out = 0;
    for (int byte = 0; byte < 8; ++byte) out ^= tables[byte][(hash >> (8 * byte)) & 0xFF];
    return out;
}

}  // namespace

BitTurn::BitTurn()
{
    std::iota(to_.begin(), to_.end(), 0);
    bytes_ = ByteTables([&](int bit) { return to_[bit]; });
}

BitTurn BitTurn::Of(const std::function<uint64_t(uint64_t)>& turn)
{
    BitTurn out;
    out.mask_ = turn(0);
    uint64_t reached = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const uint64_t moved = turn(uint64_t{1} << bit) ^ out.mask_;
        if (std::popcount(moved) != 1 || (reached & moved)) throw std::invalid_argument("not a turn of the bits");
        reached |= moved;
        out.to_[bit] = static_cast<uint8_t>(std::countr_zero(moved));
    }
    out.bytes_ = ByteTables([&](int bit) { return out.to_[bit]; });
    for (auto& value : out.bytes_[0]) value ^= out.mask_;
    out.movesBits_ = !std::is_sorted(out.to_.begin(), out.to_.end());
    // Moving bits and flipping some is linear: a few mixed hashes show a turn that does more.
    uint64_t probe = 0x9E3779B97F4A7C15ULL;
    for (int n = 0; n < 64; ++n, probe = probe * 6364136223846793005ULL + 1442695040888963407ULL) {
        if (out(probe) != turn(probe)) throw std::invalid_argument("not a turn of the bits");
    }
    return out;
}

uint64_t BitTurn::operator()(uint64_t hash) const { return movesBits_ ? Apply(bytes_, hash) : hash ^ mask_; }

bool BitTurn::UndoesItself() const
{
    for (int bit = 0; bit < 64; ++bit) {
        if (to_[to_[bit]] != bit) return false;
    }
    return (*this)(mask_) == 0;  // the mask, moved, flips the bits it flipped
}

SubstringLayout::SubstringLayout(std::span<const BitTurn> turns)
{
    // The bits the turns move among each other, each set named by its lowest bit.
    std::array<int, 64> root{};
    std::iota(root.begin(), root.end(), 0);
    auto find = [&](int bit) {
        while (root[bit] != bit) bit = root[bit] = root[root[bit]];
        return bit;
    };
    for (const BitTurn& turn : turns) {
        for (int bit = 0; bit < 64; ++bit) {
            const int a = find(bit), b = find(turn.To(bit));
            root[std::max(a, b)] = std::min(a, b);
        }
    }
    std::array<std::vector<int>, 64> orbits;
    for (int bit = 0; bit < 64; ++bit) orbits[find(bit)].push_back(bit);
    std::stable_sort(orbits.begin(), orbits.end(), [](const auto& x, const auto& y) { return x.size() > y.size(); });
    // The largest first, each into the first substring with room for it.
    std::array<std::vector<int>, kHashSubstrings> substrings;
    for (const std::vector<int>& orbit : orbits) {
        if (orbit.empty()) continue;
        auto room = std::find_if(substrings.begin(), substrings.end(),
                                 [&](const auto& s) { return s.size() + orbit.size() <= kSubstringBits; });
        if (room == substrings.end()) throw std::invalid_argument("the turns mix too many bits");
        room->insert(room->end(), orbit.begin(), orbit.end());
    }
    // Each set's bits lie side by side in the key, so that a turn maps the keys that differ only
    // in their low bits onto keys that differ only in their low bits: a run of buckets joins a few
    // runs of buckets, which stay in the processor's cache.
    std::array<int, 64> place{};
    for (int position = 0; position < kHashSubstrings; ++position) {
        const std::vector<int>& bits = substrings[position];
        for (std::size_t n = 0; n < bits.size(); ++n) place[bits[n]] = position * kSubstringBits + static_cast<int>(n);
    }
    bytes_ = ByteTables([&](int bit) { return place[bit]; });
}

uint64_t SubstringLayout::Keys(uint64_t hash) const { return Apply(bytes_, hash); }

SubstringTable::SubstringTable(std::span<const uint64_t> hashes, const SubstringLayout& layout, int position)
    : position_(position), starts_(kKeys + 1, 0), hashes_(hashes.size()), ids_(hashes.size())
{
    for (const uint64_t hash : hashes) ++starts_[layout.Key(hash, position) + 1];
    for (uint32_t key = 0; key < kKeys; ++key) starts_[key + 1] += starts_[key];
    std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (std::size_t n = 0; n < hashes.size(); ++n) {
        const uint32_t at = next[layout.Key(hashes[n], position)]++;
        hashes_[at] = hashes[n];
        ids_[at] = static_cast<uint32_t>(n);
    }
}

HammingIndex::HammingIndex(std::span<const uint64_t> hashes)
{
    for (int position = 0; position < kHashSubstrings; ++position) tables_.emplace_back(hashes, layout_, position);
}

void HammingIndex::Within(uint64_t query, int radius, const std::function<void(uint32_t, int)>& found) const
{
    if (radius < 0) return;
    const SubstringRadii radii = RadiiOfSubstrings(radius);
    const uint64_t queryKeys = layout_.Keys(query);
    for (const SubstringTable& table : tables_) {
        if (radii[table.Position()] < 0) continue;
        ForKeysWithin(layout_.Key(query, table.Position()), radii[table.Position()], [&](uint32_t key) {
            const auto hashes = table.Bucket(key);
            const auto ids = table.BucketIds(key);
            for (std::size_t n = 0; n < hashes.size(); ++n) {
                const int distance = std::popcount(hashes[n] ^ query);
                if (distance > radius || MetEarlier(layout_.Keys(hashes[n]) ^ queryKeys, table.Position(), radii)) continue;
                found(ids[n], distance);
            }
        });
    }
}

namespace {

struct TurnedPair {
    uint32_t a;
    uint32_t b;
    uint8_t turn;
    uint8_t distance;
};

constexpr uint32_t kChunkKeys = 256;   // the keys one piece of work joins
constexpr uint32_t kChunks = kKeys / kChunkKeys;

// The joins of one table, for the left keys of one chunk.
class ChunkJoin {
public:
    ChunkJoin(const SubstringTable& table, const SubstringLayout& layout, std::span<const BitTurn> turns, int radius)
        : table_(table), layout_(layout), turns_(turns), radius_(radius), radii_(RadiiOfSubstrings(radius))
    {
        for (const BitTurn& turn : turns) undoesItself_.push_back(turn.UndoesItself());
    }

    void Run(uint32_t chunk, std::vector<TurnedPair>& pairs)
    {
        for (std::size_t turn = 0; turn < turns_.size(); ++turn) {
            for (uint32_t key = chunk * kChunkKeys; key < (chunk + 1) * kChunkKeys; ++key) {
                const auto bucket = table_.Bucket(key);
                if (!bucket.empty()) JoinBucket(key, bucket, turn, pairs);
            }
        }
    }

private:
    // The bucket's hashes turned, against every bucket their keys come near.
    void JoinBucket(uint32_t key, std::span<const uint64_t> bucket, std::size_t turn, std::vector<TurnedPair>& pairs)
    {
        turned_.resize(bucket.size());
        const BitTurn& turning = turns_[turn];
        std::transform(bucket.begin(), bucket.end(), turned_.begin(), [&](uint64_t hash) { return turning(hash); });
        // The turns move every key bit within its substring: the turned hashes share one key.
        const uint32_t turnedKey = layout_.Key(turned_.front(), table_.Position());
        const bool undoesItself = undoesItself_[turn];
        ForKeysWithin(turnedKey, radii_[table_.Position()], [&](uint32_t other) {
            // A pair of a turn that undoes itself is met from both buckets: it is joined from the lower.
            if (undoesItself && other < key) return;
            const auto others = table_.Bucket(other);
            if (others.empty()) return;
            near_.clear();
            FindNearPairs(turned_, others, radius_, near_);
            for (const NearPair& n : near_) {
                if (other == key && (undoesItself ? n.right <= n.left : n.right == n.left)) continue;
                const uint64_t keysApart = layout_.Keys(turned_[n.left]) ^ layout_.Keys(others[n.right]);
                if (MetEarlier(keysApart, table_.Position(), radii_)) continue;
                pairs.push_back({table_.BucketIds(key)[n.left], table_.BucketIds(other)[n.right], static_cast<uint8_t>(turn),
                                 static_cast<uint8_t>(n.distance)});
            }
        });
    }

    const SubstringTable& table_;
    const SubstringLayout& layout_;
    std::span<const BitTurn> turns_;
    int radius_;
    SubstringRadii radii_;
    std::vector<bool> undoesItself_;
    std::vector<uint64_t> turned_;
    std::vector<NearPair> near_;
};

bool IsStopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Runs the chunks of one table on every core; each chunk's pairs land in its own list.
void JoinChunks(const SubstringTable& table, const SubstringLayout& layout, std::span<const BitTurn> turns, int radius,
                std::vector<std::vector<TurnedPair>>& chunkPairs, const std::atomic<bool>* stop)
{
    std::atomic<uint32_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto work = [&] {
        try {
            ChunkJoin join(table, layout, turns, radius);
            for (uint32_t chunk = next++; chunk < kChunks && !IsStopped(stop) && !failed; chunk = next++)
                join.Run(chunk, chunkPairs[chunk]);
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 16u) - 1;
    std::vector<std::jthread> threads;
    for (unsigned n = 0; n < helpers; ++n) threads.emplace_back(work);
    work();
    threads.clear();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

bool JoinTurnedWithinRadius(std::span<const uint64_t> hashes, std::span<const BitTurn> turns, int radius,
                            const std::function<void(int, uint32_t, uint32_t, int)>& found, const std::atomic<bool>* stop)
{
    if (radius < 0 || turns.empty()) return !IsStopped(stop);
    const SubstringLayout layout(turns);
    const SubstringRadii radii = RadiiOfSubstrings(radius);
    for (int position = 0; position < kHashSubstrings; ++position) {
        if (IsStopped(stop)) return false;
        if (radii[position] < 0) continue;
        const SubstringTable table(hashes, layout, position);
        std::vector<std::vector<TurnedPair>> chunkPairs(kChunks);
        JoinChunks(table, layout, turns, radius, chunkPairs, stop);
        if (IsStopped(stop)) return false;
        for (std::vector<TurnedPair>& pairs : chunkPairs) {
            for (const TurnedPair& pair : pairs) found(pair.turn, pair.a, pair.b, pair.distance);
            std::vector<TurnedPair>().swap(pairs);
        }
    }
    return true;
}

}  // namespace tallowmere
