// Grouping 1,000,000 random fingerprints with planted copies at the default threshold: every tenth
// photo is a near copy of the one before (a few bits away in each hash), and every tenth another is
// a turned or mirrored copy (one of the 7 other forms, a few bits away). Prints the wall time, the
// memory the grouping adds per photo, how many planted copies were found with their form, and a
// digest of the groups, so that two builds can be checked to group alike.
// Usage: tallowmere-similargroup [photos] [turned 0|1] [threshold] [runs]
// With several runs it prints the fastest and the slowest: on a machine shared with other work the
// fastest is the closest to the grouping's own time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "match/SimilarGrouping.h"

namespace {

using namespace tallowmere;

// The peak resident set so far, in bytes (VmHWM).
long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    }
    return 0;
}

// The copy each photo was planted as: the original's number and the form; none for an original.
struct Planted {
    std::size_t original = SIZE_MAX;
    uint8_t form = 0;
};

// Flips up to 4 bits of each hash.
void Blur(PerceptualHashes& hashes, std::mt19937_64& random)
{
    for (int flip = 0; flip < 4; ++flip) {
        hashes.frequency ^= uint64_t{1} << (random() % 64);
        hashes.layout ^= uint64_t{1} << (random() % 64);
    }
}

struct Found {
    std::size_t near = 0, nearPlanted = 0, turned = 0, turnedPlanted = 0;
};

// A planted copy counts as found when it sits in its original's group, which the original leads,
// shown in the form it was planted in.
Found CountFound(const std::vector<Planted>& planted, const std::vector<SimilarGroup>& groups)
{
    std::vector<std::pair<std::size_t, uint8_t>> placed(planted.size(), {SIZE_MAX, 0});  // leader, form
    for (const SimilarGroup& group : groups) {
        for (const SimilarMember& member : group) placed[member.photo] = {group.front().photo, member.form};
    }
    Found found;
    for (std::size_t n = 0; n < planted.size(); ++n) {
        if (planted[n].original == SIZE_MAX) continue;
        const bool ok = placed[n] == std::pair<std::size_t, uint8_t>{planted[n].original, planted[n].form};
        (planted[n].form == 0 ? found.nearPlanted : found.turnedPlanted) += 1;
        (planted[n].form == 0 ? found.near : found.turned) += ok ? 1 : 0;
    }
    return found;
}

// FNV-1a over every member's number, similarity and form, group by group.
uint64_t Digest(const std::vector<SimilarGroup>& groups)
{
    uint64_t digest = 14695981039346656037ULL;
    auto add = [&](uint64_t value) { digest = (digest ^ value) * 1099511628211ULL; };
    for (const SimilarGroup& group : groups) {
        add(group.size());
        for (const SimilarMember& member : group) add(member.photo), add(member.similarity), add(member.form);
    }
    return digest;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const bool turned = argc > 2 ? std::atoi(argv[2]) != 0 : true;
    const int threshold = argc > 3 ? std::atoi(argv[3]) : kDefaultSimilarity;
    std::mt19937_64 random(2024);
    std::vector<SimilarPhoto> photos(count);
    std::vector<Planted> planted(count);
    for (std::size_t n = 0; n < count; ++n) {
        if (n % 10 == 9 || n % 10 == 4) {
            const uint8_t form = n % 10 == 4 ? static_cast<uint8_t>(1 + (n / 10) % 7) : 0;
            photos[n].hashes = Turned(photos[n - 1].hashes, form);
            Blur(photos[n].hashes, random);
            planted[n] = {n - 1, form};
            continue;
        }
        photos[n].hashes = {random(), random()};
    }
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
    const long long before = PeakResidentBytes();
    std::vector<SimilarGroup> groups;
    double seconds = 0, slowest = 0;
    long long added = 0;
    for (int run = 0; run < runs; ++run) {
        groups.clear();
        const auto start = std::chrono::steady_clock::now();
        groups = GroupSimilarPhotos(photos, {threshold, turned, false});
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds = run == 0 ? took : std::min(seconds, took);
        slowest = std::max(slowest, took);
        if (run == 0) added = PeakResidentBytes() - before;  // later runs reuse what the allocator kept
    }
    const Found found = CountFound(planted, groups);
    std::printf("photos %zu, threshold %d %%, turned forms %s: %zu groups in %.2f s; input %zu bytes a photo, grouping adds %.1f bytes a photo\n",
                count, threshold, turned ? "on" : "off", groups.size(), seconds, sizeof(SimilarPhoto), double(added) / count);
    if (runs > 1) std::printf("fastest of %d runs %.2f s, slowest %.2f s\n", runs, seconds, slowest);
    std::printf("near copies found %zu of %zu, turned copies found %zu of %zu; groups digest %016llx\n", found.near,
                found.nearPlanted, found.turned, found.turnedPlanted, static_cast<unsigned long long>(Digest(groups)));
    return 0;
}
