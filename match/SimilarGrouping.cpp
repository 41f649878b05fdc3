#include "match/SimilarGrouping.h"

#include <algorithm>
#include <span>
#include <tuple>

#include "match/HammingIndex.h"

namespace tallowmere {

namespace {

constexpr int kHashBits = 64;

struct SimilarPair {
    uint32_t a = 0;
    uint32_t b = 0;
    uint8_t distance = 0;
    uint8_t form = 0;  // b looks like a turned into this form
};

// The form that undoes form: the two quarter turns undo each other, the others themselves.
int InverseForm(int form)
{
    if (form == 5) return 7;
    if (form == 7) return 5;
    return form;
}

bool IsStopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

std::vector<uint64_t> UprightFrequencyHashes(const std::vector<SimilarPhoto>& photos)
{
    std::vector<uint64_t> hashes(photos.size());
    for (std::size_t n = 0; n < photos.size(); ++n) hashes[n] = photos[n].hashes.frequency;
    return hashes;
}

// Every pair within the radius, each upright pair once; with turned forms also the pairs where
// one photo turned or mirrored looks like the other. A quarter turn one way finds the pairs of the
// other way with the photos swapped, so that form is not searched; the other forms undo
// themselves, and their pairs come once, either way round.
std::vector<SimilarPair> FindPairs(const std::vector<SimilarPhoto>& photos, const SimilarityOptions& options,
                                   const std::atomic<bool>* stop)
{
    const int radius = RadiusForSimilarity(options.threshold);
    const int layoutRadius = std::min(kHashBits, 2 * radius);
    const int lastForm = options.turnedForms ? 6 : 0;
    std::vector<BitTurn> turns;
    for (int form = 0; form <= lastForm; ++form)
        turns.push_back(BitTurn::Of([form](uint64_t hash) { return Turned({hash, 0}, form).frequency; }));
    std::vector<SimilarPair> pairs;
    const auto found = [&](int form, uint32_t a, uint32_t b, int distance) {
        const uint64_t layout = Turned(photos[a].hashes, form).layout;
        if (HashDistance(layout, photos[b].hashes.layout) > layoutRadius) return;
        pairs.push_back({a, b, static_cast<uint8_t>(distance), static_cast<uint8_t>(form)});
    };
    JoinTurnedWithinRadius(UprightFrequencyHashes(photos), turns, radius, found, stop);
    return pairs;
}

// For each photo its similar photos, both ways, as offsets into one list.
struct Neighbours {
    std::vector<uint32_t> starts;
    std::vector<SimilarPair> list;  // a is the photo, b its neighbour, form turns a into b

    Neighbours(const std::vector<SimilarPair>& pairs, std::size_t count) : starts(count + 1, 0), list(pairs.size() * 2)
    {
        for (const SimilarPair& pair : pairs) ++starts[pair.a + 1], ++starts[pair.b + 1];
        for (std::size_t n = 0; n < count; ++n) starts[n + 1] += starts[n];
        std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
        for (const SimilarPair& pair : pairs) {
            list[next[pair.a]++] = pair;
            list[next[pair.b]++] = {pair.b, pair.a, pair.distance, static_cast<uint8_t>(InverseForm(pair.form))};
        }
    }
    std::span<SimilarPair> Of(uint32_t photo) { return {list.data() + starts[photo], starts[photo + 1] - starts[photo]}; }
};

// The RAW and the JPEG of one shot.
bool IsOneShot(const SimilarPhoto& a, const SimilarPhoto& b)
{
    if (a.shot == 0 || a.shot != b.shot) return false;
    return (a.format == ShotFormat::Raw && b.format == ShotFormat::Jpeg) ||
           (a.format == ShotFormat::Jpeg && b.format == ShotFormat::Raw);
}

}  // namespace

int RadiusForSimilarity(int threshold)
{
    const int percent = std::clamp(threshold, 0, 100);
    return kHashBits * (100 - percent) / 100;
}

int SimilarityForDistance(int distance)
{
    const int bits = std::clamp(distance, 0, kHashBits);
    return (100 * (kHashBits - bits)) / kHashBits;
}

std::vector<SimilarGroup> GroupSimilarPhotos(const std::vector<SimilarPhoto>& photos, const SimilarityOptions& options,
                                             const std::atomic<bool>* stop)
{
    Neighbours neighbours(FindPairs(photos, options, stop), photos.size());
    if (IsStopped(stop)) return {};
    std::vector<bool> grouped(photos.size(), false);
    std::vector<SimilarGroup> groups;
    for (uint32_t leader = 0; leader < photos.size(); ++leader) {
        if (grouped[leader]) continue;
        if ((leader & 0xFFFF) == 0 && IsStopped(stop)) return {};
        std::span<SimilarPair> candidates = neighbours.Of(leader);
        // In input order; a pair met in several forms counts with its closest, and of equally close
        // forms with the first.
        std::sort(candidates.begin(), candidates.end(), [](const SimilarPair& x, const SimilarPair& y) {
            return std::tie(x.b, x.distance, x.form) < std::tie(y.b, y.distance, y.form);
        });
        SimilarGroup group{{leader, 100, 0}};
        for (std::size_t n = 0; n < candidates.size(); ++n) {
            const SimilarPair& pair = candidates[n];
            if (grouped[pair.b] || (n > 0 && candidates[n - 1].b == pair.b)) continue;
            const bool splitsShot = !options.rawWithJpeg && std::any_of(group.begin(), group.end(), [&](const SimilarMember& m) {
                return IsOneShot(photos[m.photo], photos[pair.b]);
            });
            if (splitsShot) continue;
            group.push_back({pair.b, static_cast<uint8_t>(SimilarityForDistance(pair.distance)), pair.form});
        }
        if (group.size() < 2) continue;
        for (const SimilarMember& member : group) grouped[member.photo] = true;
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace tallowmere
