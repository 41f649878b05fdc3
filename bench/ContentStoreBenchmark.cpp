// tallowmere-cachebench: the memory of what scans read, at 150,000 files. Writes them as one
// scan's Finish, opens the store as the next scan does, looks every file up, tidies without
// change, and prints the store's bytes per file. Then the same for the pictures' fingerprints (a
// similar-photo scan's use of the store), with the heap the loaded store holds per file. Also the
// digests' speed on 4 KiB and 64 KiB.
// Usage: tallowmere-cachebench [FOLDER]   (default: a fresh folder under /tmp, removed after)

#include <malloc.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRandom.h"
#include "cache/ContentStore.h"
#include "scan/ContentDigest.h"
#include "scan/ScanOptions.h"

namespace {

using namespace tallowmere;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFiles = 150000;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Photos of a camera library: ~80-byte paths in 4,800 folders (400 albums of 12 months), one
// device, sizes of 20 kB to 12 MB, times of the last few years, ctime after mtime (copied with
// their times kept).
std::vector<FileEntry> Library()
{
    bench::BenchRandom random(20261213);
    std::vector<FileEntry> files;
    files.reserve(kFiles);
    for (std::size_t k = 0; k < kFiles; ++k) {
        FileEntry file;
        file.path = "/home/user/Pictures/Camera Roll " + std::to_string(random.Below(400)) + "/2021-" +
                    std::to_string(random.Between(1, 12)) + "/IMG_" + std::to_string(k) + ".JPG";
        file.size = random.Between(20000, 12000000);
        file.modifiedNs = 1'600'000'000'000'000'000 + static_cast<int64_t>(random.Below(150'000'000'000'000'000));
        file.changedNs = file.modifiedNs + static_cast<int64_t>(random.Below(50'000'000'000'000'000));
        file.identity = FileIdentity{2049, 1000000 + k * 7 + random.Below(7), true};
        files.push_back(file);
    }
    return files;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::size_t HeapInUse() { return mallinfo2().uordblks; }

long long StoreBytes(const std::string& folder)
{
    struct stat st {};
    stat((folder + kContentStoreFile).c_str(), &st);
    return static_cast<long long>(st.st_size);
}

// A similar-photo scan of the whole library after the scan of digests: every file gets a
// fingerprint; then the next such scan loads them and looks each one up.
void Fingerprints(const std::string& folder, const std::vector<FileEntry>& files, const std::vector<std::string>& walked)
{
    const long long before = StoreBytes(folder);
    auto start = Clock::now();
    {
        ContentStore store(folder);
        for (std::size_t k = 0; k < files.size(); ++k) {
            const KeptFingerprint print{k * 0x9E3779B97F4A7C15ULL, ~k, 4000, 3000};
            store.RememberFingerprint(*ContentKeyOf(files[k]), walked[k], print);
        }
        store.Finish(walked, files);
        if (!store.IsWritten()) std::printf("the store was not written\n");
    }
    std::printf("fingerprints: write %zu files: %.3f s; store grew by %.1f bytes per file\n", files.size(),
                Seconds(start), static_cast<double>(StoreBytes(folder) - before) / files.size());
    ContentStore store(folder);
    const std::size_t heap = HeapInUse();
    start = Clock::now();
    store.OpenFingerprints();
    std::printf("fingerprints: open and load %.3f s, heap %.1f bytes per file\n", Seconds(start),
                static_cast<double>(HeapInUse() - heap) / files.size());
    start = Clock::now();
    std::size_t found = 0;
    for (const FileEntry& file : files) found += store.RecallFingerprint(*ContentKeyOf(file)).has_value();
    std::printf("fingerprints: %zu lookups %.4f s (%zu found)\n", files.size(), Seconds(start), found);
    store.Finish(walked, files);
}

void Digests()
{
    for (const std::size_t length : {std::size_t{4096}, std::size_t{65536}}) {
        std::vector<unsigned char> block(length, 0x5A);
        const std::size_t rounds = 2'000'000'000 / length;
        auto start = Clock::now();
        unsigned sink = 0;
        for (std::size_t r = 0; r < rounds; ++r) {
            block[0] = static_cast<unsigned char>(r);
            sink += DigestDeciding(block.data(), length).bytes[0];
        }
        const double deciding = Seconds(start);
        start = Clock::now();
        for (std::size_t r = 0; r < rounds; ++r) {
            block[0] = static_cast<unsigned char>(r);
            sink += DigestFirstChunk(block.data(), length).bytes[0];
        }
        const double xxh = Seconds(start);
        std::printf("digest %6zu B blocks: BLAKE3 %.2f GB/s, XXH3-128 %.2f GB/s (%u)\n", length,
                    rounds * length / deciding / 1e9, rounds * length / xxh / 1e9, sink & 1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool isOwnFolder = argc < 2;
    std::string folder = isOwnFolder ? std::string("/tmp/tallowmere-cachebench-XXXXXX") : std::string(argv[1]);
    if (isOwnFolder && mkdtemp(folder.data()) == nullptr) return 1;
    if (folder.back() != '/') folder += '/';
    std::filesystem::remove(folder + kContentStoreFile);

    const std::vector<FileEntry> files = Library();
    std::vector<std::string> walked;
    for (const FileEntry& file : files) walked.push_back(FolderOf(file.path));

    auto start = Clock::now();
    {
        ContentStore store(folder);
        for (std::size_t k = 0; k < files.size(); ++k) {
            const unsigned char seed[8] = {static_cast<unsigned char>(k), static_cast<unsigned char>(k >> 8),
                                           static_cast<unsigned char>(k >> 16)};
            store.Remember(*ContentKeyOf(files[k]), walked[k], kAccuracyHigh, DigestFirstChunk(seed, 8),
                           DigestDeciding(seed, 8));
        }
        store.Finish(walked, files);
        if (!store.IsWritten()) std::printf("the store was not written\n");
    }
    std::printf("write %zu files (remember, one transaction): %.3f s\n", files.size(), Seconds(start));

    struct stat st {};
    stat((folder + kContentStoreFile).c_str(), &st);
    std::printf("store: %lld bytes, %.1f bytes per file\n", static_cast<long long>(st.st_size),
                static_cast<double>(st.st_size) / files.size());

    ContentStore store(folder);
    const std::size_t heap = HeapInUse();
    start = Clock::now();
    store.Open(kAccuracyHigh);
    std::printf("open and load: %.3f s, heap %.1f bytes per file\n", Seconds(start),
                static_cast<double>(HeapInUse() - heap) / files.size());
    start = Clock::now();
    std::size_t found = 0;
    for (const FileEntry& file : files) found += store.Recall(*ContentKeyOf(file), kAccuracyHigh).deciding.has_value();
    std::printf("%zu lookups: %.4f s (%zu found)\n", files.size(), Seconds(start), found);
    start = Clock::now();
    store.Finish(walked, files);
    std::printf("finish with nothing changed: %.3f s\n", Seconds(start));
    Fingerprints(folder, files, walked);

    Digests();
    if (isOwnFolder) std::filesystem::remove_all(folder);
    return found == files.size() ? 0 : 1;
}
