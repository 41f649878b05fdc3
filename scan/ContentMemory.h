#pragma once
// A memory of what earlier scans read: digests of a file's signature, or a picture's fingerprint,
// kept for as long as the file is in the state it was read in. The scan asks it before reading a
// file and tells it what it read; the programs choose the store (cache/ContentStore) and pass it in
// ScanParameters::memory.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan/ContentDigest.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

// A file in one state: same device and inode (so a renamed or moved file is the same file), and
// same size, modification time and status-change time. Rewriting a file changes its ctime even when
// its old modification time is put back, so a changed file never meets its old digests.
struct ContentKey {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const ContentKey&) const = default;
};

// The key of a collected file as the walk saw it; nothing when its identity is not known.
inline std::optional<ContentKey> ContentKeyOf(const FileEntry& file)
{
    if (!file.identity.isKnown) return std::nullopt;
    return ContentKey{file.identity.device, file.identity.inode, file.size, file.modifiedNs, file.changedNs};
}

// A picture's fingerprint as the memory keeps it: its two 64-bit perceptual hashes and its
// dimensions after orientation (both non-zero).
struct KeptFingerprint {
    uint64_t frequency = 0;
    uint64_t layout = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const KeptFingerprint&) const = default;
};

// The folder of a remembered file: its path up to and including the last '/', and the walk's number
// for it (FileEntry::folder; 0 when not known), which spares the memory a look-up by path.
struct FileFolder {
    std::string_view path;
    uint32_t number = 0;

    FileFolder(std::string_view folderPath, uint32_t walkNumber = 0) : path(folderPath), number(walkNumber) {}
    FileFolder(const std::string& folderPath, uint32_t walkNumber = 0) : path(folderPath), number(walkNumber) {}
};

// What is known of one file at one accuracy; either part may be missing.
struct RecalledDigests {
    std::optional<FirstChunkDigest> firstChunk;
    std::optional<DecidingDigest> deciding;
};

// Digests a scan read of one file, told to the memory with the others of a batch.
struct ToldDigests {
    ContentKey key;
    FileFolder folder;
    std::optional<FirstChunkDigest> firstChunk;
    std::optional<DecidingDigest> deciding;
};

// Every member may be called from several threads at once. A memory that cannot be used (damaged,
// locked, read-only, full) recalls nothing and forgets what it is told; it never fails the scan.
class ContentMemory {
public:
    virtual ~ContentMemory() = default;

    // Reads what is remembered for this accuracy now, so that the comparison's first look-ups do not
    // wait for it; called while the walk runs. Optional: the first Recall does it otherwise.
    virtual void Prepare(int accuracy) = 0;

    // The digests remembered for exactly this key at this accuracy.
    virtual RecalledDigests Recall(const ContentKey& key, int accuracy) const = 0;

    // Digests read now, for the file in folder. A digest left out keeps what was remembered for the
    // same key; a different key replaces the file's entry. Kept in memory until Finish.
    virtual void Remember(const ContentKey& key, const FileFolder& folder, int accuracy,
                          const std::optional<FirstChunkDigest>& firstChunk,
                          const std::optional<DecidingDigest>& deciding) = 0;

    // Recall and Remember for many files at once, as a batch of the comparison asks and tells, so
    // that a store takes its lock once for them all rather than once a file.
    virtual void RecallAll(std::span<const ContentKey> keys, int accuracy, std::span<RecalledDigests> recalled) const
    {
        for (std::size_t k = 0; k < keys.size(); ++k) recalled[k] = Recall(keys[k], accuracy);
    }
    virtual void RememberAll(std::span<const ToldDigests> told, int accuracy)
    {
        for (const ToldDigests& t : told) Remember(t.key, t.folder, accuracy, t.firstChunk, t.deciding);
    }

    // The same for a scan of similar photos, which asks for fingerprints instead of digests.
    virtual void PrepareFingerprints() {}

    // The fingerprint remembered for exactly this key.
    virtual std::optional<KeptFingerprint> RecallFingerprint(const ContentKey& /*key*/) const { return std::nullopt; }

    // A fingerprint made now, for the file in folder, as Remember keeps digests; only a fingerprint
    // that was made is told, so a picture that could not be read is tried again next time.
    virtual void RememberFingerprint(const ContentKey& /*key*/, const FileFolder& /*folder*/,
                                     const KeptFingerprint& /*fingerprint*/)
    {
    }

    // The end of a scan, in one write: what was remembered is stored, entries of files seen elsewhere
    // move with them, and entries in walkedFolders (each ending with '/') of files not among
    // seenFiles, or seen with another key, are dropped. Folders not walked keep their entries.
    virtual void Finish(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles) = 0;
};

}  // namespace tallowmere
