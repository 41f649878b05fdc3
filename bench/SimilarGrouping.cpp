// Grouping 1,000,000 random fingerprints with planted near copies (every tenth photo has a copy a
// few bits away) at the default threshold: wall time and the memory the grouping adds, per photo.
// Usage: tallowmere-similargroup [photos] [turned 0|1]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "match/SimilarGrouping.h"

namespace {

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

}  // namespace

int main(int argc, char** argv)
{
    using namespace tallowmere;
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const bool turned = argc > 2 ? std::atoi(argv[2]) != 0 : true;
    std::mt19937_64 random(2024);
    std::vector<SimilarPhoto> photos(count);
    for (std::size_t n = 0; n < count; ++n) {
        if (n % 10 == 9) {  // a near copy of the photo before it, up to 4 bits away in each hash
            photos[n] = photos[n - 1];
            for (int flip = 0; flip < 4; ++flip) {
                photos[n].hashes.frequency ^= uint64_t{1} << (random() % 64);
                photos[n].hashes.layout ^= uint64_t{1} << (random() % 64);
            }
            continue;
        }
        photos[n].hashes = {random(), random()};
    }
    const long long before = PeakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    const auto groups = GroupSimilarPhotos(photos, {kDefaultSimilarity, turned, false});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long added = PeakResidentBytes() - before;
    std::printf("photos %zu, turned forms %s: %zu groups in %.2f s; input %zu bytes a photo, grouping adds %.1f bytes a photo\n",
                count, turned ? "on" : "off", groups.size(), seconds, sizeof(SimilarPhoto), double(added) / count);
    return 0;
}
