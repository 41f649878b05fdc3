/*
 * Fingerprints collected photos in parallel and groups the similar ones. FindSimilarPhotos starts
 * one worker thread per decoder helper. Each worker claims the next file index from a shared
 * counter, takes the fingerprint from the memory of earlier scans or else asks the pool to decode
 * the file, and stores it at that index. Once all workers have joined, files with an empty
 * fingerprint are counted as failed and dropped. The rest become SimilarPhotos with shot numbers
 * and are grouped, and each group member's number is mapped back to its place in the input.
 */
#include "match/SimilarPhotoSearch.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "picture/DecoderPool.h"
#include "picture/PhotoKind.h"
#include "scan/FileReading.h"

namespace tallowmere {

namespace {

// The path without its extension: the folder and the name stem.
std::string_view ShotName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name, so "a.b/c" is returned whole, while
    // "dir/IMG_1.CR2" gives "dir/IMG_1".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

ShotFormat FormatOf(std::string_view path)
{
    if (IsRawFileName(path)) return ShotFormat::Raw;
    const std::string extension = LowerExtension(path);
    return extension == "jpg" || extension == "jpeg" || extension == "jpe" ? ShotFormat::Jpeg : ShotFormat::Other;
}

std::optional<PictureFingerprint> Fingerprint(const FileEntry& file, DecoderPool& pool)
{
    FileIdentity identity = file.identity;
    const UniqueFd fd = OpenCollectedFile(file, identity);
    if (!fd.IsOpen()) return std::nullopt;
    DecodeRequest request;
    request.kind = PictureRequestKind::Fingerprint;
    request.fileSize = file.size;
    request.fileName = file.path;
    const PictureAnswer answer = pool.Ask(fd.Get(), request);
    // Any outcome other than an answer, such as a failed or cancelled decode, leaves the photo
    // without a fingerprint.
    if (answer.outcome != PictureOutcome::Answered) return std::nullopt;
    return answer.reply.fingerprint;
}

}  // namespace

std::vector<SimilarPhoto> SimilarPhotosOf(const std::vector<FileEntry>& files,
                                          const std::vector<PictureFingerprint>& fingerprints)
{
    std::unordered_map<std::string_view, uint32_t> shots;
    std::vector<SimilarPhoto> photos(files.size());
    for (std::size_t n = 0; n < files.size(); ++n) {
        photos[n].hashes = fingerprints[n].hashes;
        photos[n].format = FormatOf(files[n].path);
        if (photos[n].format == ShotFormat::Other) continue;
        // Shot numbers start at 1, in the order the stems are first met, so a RAW and a JPEG with
        // one stem share a number. Other formats keep 0, which IsOneShot never pairs. The keys
        // view the paths in files, which outlive the map.
        const auto [at, isNew] = shots.try_emplace(ShotName(files[n].path), static_cast<uint32_t>(shots.size() + 1));
        photos[n].shot = at->second;
    }
    return photos;
}

SimilarSearch FindSimilarPhotos(const std::vector<FileEntry>& files, DecoderPool& pool, const SimilarityOptions& options,
                                const std::atomic<bool>& stop, FingerprintMemory* memory, const SimilarSearchProgress& done)
{
    SimilarSearch search;
    search.fingerprints.resize(files.size());
    std::atomic<std::size_t> next{0}, finished{0}, decoded{0};
    auto work = [&] {
        // The shared counter hands out each index once, so every file is handled by a single
        // worker. A stop that has been set ends the claiming before the next file.
        for (std::size_t n = next++; n < files.size() && !stop.load(); n = next++) {
            std::optional<PictureFingerprint> fingerprint = memory ? memory->Recall(files[n]) : std::nullopt;
            if (!fingerprint) {
                fingerprint = Fingerprint(files[n], pool);
                if (fingerprint) ++decoded;
                if (fingerprint && memory) memory->Remember(files[n], *fingerprint);
            }
            if (fingerprint) search.fingerprints[n] = *fingerprint;
            const std::size_t count = ++finished;
            // The callback runs on the worker threads and may run on several at once; count is
            // this file's place in the order of completion.
            if (done) done(count, files.size());
        }
    };
    {
        // One asking thread a helper keeps every helper busy.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < std::max<std::size_t>(1, pool.HelperCount()); ++t) threads.emplace_back(work);
    }
    search.decoded = decoded;
    if (stop.load()) {
        search.stopped = true;
        return search;
    }
    // Only the photos with a fingerprint are grouped; members are numbered back to the input.
    std::vector<uint32_t> numbers;
    std::vector<FileEntry> readable;
    std::vector<PictureFingerprint> readableFingerprints;
    for (std::size_t n = 0; n < files.size(); ++n) {
        if (search.fingerprints[n].IsEmpty()) {
            ++search.failed;
            continue;
        }
        numbers.push_back(static_cast<uint32_t>(n));
        readable.push_back(files[n]);
        readableFingerprints.push_back(search.fingerprints[n]);
    }
    search.groups = GroupSimilarPhotos(SimilarPhotosOf(readable, readableFingerprints), options, &stop);
    for (SimilarGroup& group : search.groups) {
        for (SimilarMember& member : group) member.photo = numbers[member.photo];
    }
    // Grouping can be stopped part way, and it then returns no groups; the result is marked
    // stopped and keeps none.
    search.stopped = stop.load();
    if (search.stopped) search.groups.clear();
    return search;
}

}  // namespace tallowmere
