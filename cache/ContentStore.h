#pragma once
// The memory of what scans read (digests of files, fingerprints of pictures), kept in an SQLite
// file in the cache folder. The file is opened and
// read whole on first use (one query into a hash map, so that a scan's lookups cost no I/O), and
// written once, in one transaction, when the scan finishes. A file that is damaged or of another
// version is set aside and started afresh; one that is locked, read-only or on a full disk is
// left alone for this scan. Either way the scan goes on as without a memory.

#include <cstdint>
#include <memory>
#include <string>

#include "scan/ContentMemory.h"

namespace tallowmere {

inline constexpr const char* kContentStoreFile = "contents.sqlite";

struct ContentStoreLimits {
    int busyTimeoutMs = 1500;  // how long a write waits for another scan's write to end
    int64_t maxPageCount = 0;  // 0: no limit besides the disk's
};

class ContentStore final : public ContentMemory {
public:
    // folder ends with '/' and is created (mode 0700) on first use.
    explicit ContentStore(std::string folder, ContentStoreLimits limits = {});
    ~ContentStore() override;
    ContentStore(const ContentStore&) = delete;
    ContentStore& operator=(const ContentStore&) = delete;

    void Prepare(int accuracy) override { Open(accuracy); }
    RecalledDigests Recall(const ContentKey& key, int accuracy) const override;
    void Remember(const ContentKey& key, const FileFolder& folder, int accuracy,
                  const std::optional<FirstChunkDigest>& firstChunk,
                  const std::optional<DecidingDigest>& deciding) override;
    void RecallAll(std::span<const ContentKey> keys, int accuracy, std::span<RecalledDigests> recalled) const override;
    void RememberAll(std::span<const ToldDigests> told, int accuracy) override;
    void PrepareFingerprints() override { OpenFingerprints(); }
    std::optional<KeptFingerprint> RecallFingerprint(const ContentKey& key) const override;
    void RememberFingerprint(const ContentKey& key, const FileFolder& folder, const KeptFingerprint& fingerprint) override;
    // Afterwards the store is closed and its memory given back; the next use opens it again.
    void Finish(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles) override;

    // Opens and reads the file now, for this accuracy or for fingerprints; true when the store can be
    // used. Recall and Remember do this themselves on first use. One scan uses one of them.
    bool Open(int accuracy);
    bool OpenFingerprints();
    // True when the last Finish wrote what the scan learnt.
    bool IsWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Empties the store in folder. False when it could not be emptied (another scan kept it locked).
bool ForgetContents(const std::string& folder, ContentStoreLimits limits = {});

}  // namespace tallowmere
