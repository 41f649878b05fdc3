#include "match/HammingIndex.h"

#include <bit>
#include <optional>

namespace tallowmere {

namespace {

constexpr uint32_t kKeys = 1u << 16;

// Keys of the substrings within radius/4: the tables where a pair within radius must meet.
int SubstringRadius(int radius) { return radius / kHashSubstrings; }

// True when an earlier table already holds the pair: each pair is reported by the first table
// where its substrings agree closely enough.
bool MetEarlier(uint64_t a, uint64_t b, int position, int substringRadius)
{
    for (int earlier = 0; earlier < position; ++earlier) {
        if (std::popcount(Substring(a, earlier) ^ Substring(b, earlier)) <= substringRadius) return true;
    }
    return false;
}

void AddKeysWithin(uint32_t key, int radius, int firstBit, std::vector<uint32_t>& keys)
{
    if (radius == 0) return;
    for (int bit = firstBit; bit < 16; ++bit) {
        const uint32_t flipped = key ^ (1u << bit);
        keys.push_back(flipped);
        AddKeysWithin(flipped, radius - 1, bit + 1, keys);
    }
}

}  // namespace

uint32_t Substring(uint64_t hash, int position) { return static_cast<uint32_t>(hash >> (16 * position)) & 0xFFFF; }

std::vector<uint32_t> KeysWithin(uint32_t key, int radius)
{
    std::vector<uint32_t> keys{key};
    AddKeysWithin(key, radius < 16 ? radius : 16, 0, keys);
    return keys;
}

SubstringTable::SubstringTable(std::span<const uint64_t> hashes, int position)
    : position_(position), starts_(kKeys + 1, 0), hashes_(hashes.size()), ids_(hashes.size())
{
    for (const uint64_t hash : hashes) ++starts_[Substring(hash, position) + 1];
    for (uint32_t key = 0; key < kKeys; ++key) starts_[key + 1] += starts_[key];
    std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (std::size_t n = 0; n < hashes.size(); ++n) {
        const uint32_t at = next[Substring(hashes[n], position)]++;
        hashes_[at] = hashes[n];
        ids_[at] = static_cast<uint32_t>(n);
    }
}

HammingIndex::HammingIndex(std::span<const uint64_t> hashes)
{
    for (int position = 0; position < kHashSubstrings; ++position) tables_.emplace_back(hashes, position);
}

void HammingIndex::Within(uint64_t query, int radius, const std::function<void(uint32_t, int)>& found) const
{
    if (radius < 0) return;
    const int substringRadius = SubstringRadius(radius);
    for (const SubstringTable& table : tables_) {
        for (const uint32_t key : KeysWithin(Substring(query, table.Position()), substringRadius)) {
            const auto hashes = table.Bucket(key);
            const auto ids = table.BucketIds(key);
            for (std::size_t n = 0; n < hashes.size(); ++n) {
                const int distance = std::popcount(hashes[n] ^ query);
                if (distance > radius || MetEarlier(hashes[n], query, table.Position(), substringRadius)) continue;
                found(ids[n], distance);
            }
        }
    }
}

namespace {

// Compares every hash of one bucket with every hash of another.
template <typename Found>
void JoinBuckets(const SubstringTable& left, uint32_t leftKey, const SubstringTable& right, uint32_t rightKey,
                 bool sameBucket, int radius, int substringRadius, const Found& found)
{
    const auto a = left.Bucket(leftKey);
    const auto b = right.Bucket(rightKey);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const uint64_t x = a[i];
        for (std::size_t j = sameBucket ? i + 1 : 0; j < b.size(); ++j) {
            const int distance = std::popcount(x ^ b[j]);
            if (distance > radius) continue;
            if (MetEarlier(x, b[j], left.Position(), substringRadius)) continue;
            found(left.BucketIds(leftKey)[i], right.BucketIds(rightKey)[j], distance);
        }
    }
}

}  // namespace

// Counting bits is most of the work: processors that count them in one instruction get a copy
// built for it, chosen when the program loads.
__attribute__((target_clones("popcnt", "default")))
void JoinWithinRadius(std::span<const uint64_t> left, std::span<const uint64_t> right, bool sameSet, int radius,
                      const std::function<void(uint32_t, uint32_t, int)>& found)
{
    if (radius < 0) return;
    const int substringRadius = SubstringRadius(radius);
    auto report = [&](uint32_t a, uint32_t b, int distance) {
        if (!sameSet) return found(a, b, distance);
        if (a == b) return;
        if (a < b) return found(a, b, distance);
        found(b, a, distance);
    };
    for (int position = 0; position < kHashSubstrings; ++position) {
        const SubstringTable leftTable(left, position);
        const std::optional<SubstringTable> rightOwn =
            sameSet ? std::nullopt : std::optional<SubstringTable>(std::in_place, right, position);
        const SubstringTable& rightTable = sameSet ? leftTable : *rightOwn;
        for (uint32_t key = 0; key < kKeys; ++key) {
            if (leftTable.Bucket(key).empty()) continue;
            for (const uint32_t other : KeysWithin(key, substringRadius)) {
                // In one set, each pair of buckets is joined once.
                if (sameSet && other < key) continue;
                JoinBuckets(leftTable, key, rightTable, other, sameSet && other == key, radius, substringRadius, report);
            }
        }
    }
}

}  // namespace tallowmere
