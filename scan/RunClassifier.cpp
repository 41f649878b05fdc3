#include "scan/RunClassifier.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "scan/ContentMemory.h"
#include "scan/DescriptorShortage.h"
#include "scan/FileReading.h"
#include "scan/FolderHandles.h"
#include "scan/PictureReading.h"

namespace tallowmere {

namespace {

constexpr uint64_t kFirstChunk = 4096;               // enough to pass a photo's common header
constexpr uint64_t kChunkBudget = 32 * 1024 * 1024;  // bytes held for one group at a time
constexpr uint64_t kWholeFileLimit = 8 * 1024 * 1024;
constexpr std::size_t kMaxKeptOpen = 256;            // files of one batch kept open between reads
constexpr uint64_t kMaxSpan = 16 * 1024 * 1024;      // file bytes one chunk of one file may cover
constexpr std::size_t kFirstReadWindow = 64;         // first reads asked of the kernel before one is waited for
constexpr uint64_t kDenseStep = 16 * 1024;           // samples closer than this are read as one span
constexpr uint64_t kAskPiece = 1024 * 1024;          // file bytes asked of the disk per request
constexpr uint64_t kPage = 4096;
constexpr uint64_t kDigestStep = 64 * 1024;          // signature bytes read per step for a digest
constexpr std::size_t kFewMembers = 4;               // split by comparing alone, without hashing

struct Member {
    std::size_t index;
    UniqueFd fd;
    FileIdentity identity;  // the file the walk saw; every open must reach the same one
    bool isCold = false;    // its first bytes were not in memory: later reads are asked for early
    bool isRead = false;    // its first chunk is in
    const PictureData* picture = nullptr;  // compared on this picture data; null: on the whole file
    // With a memory of earlier scans: the file's key, what was recalled, and its first chunk's
    // digest (recalled, or worked out from the bytes read now).
    std::optional<ContentKey> key;
    std::optional<FirstChunkDigest> firstDigest;
    std::optional<DecidingDigest> deciding;  // the whole signature's digest, recalled or worked out now

    Member(std::size_t index, const FileIdentity& identity) : index(index), identity(identity) {}
};

// A member with the bytes it is told apart by.
struct Keyed {
    Member* member;
    const unsigned char* bytes;
};

// Parts of members with equal bytes, each in rising file order, ordered by their first file.
std::vector<std::vector<Keyed>> Split(const std::vector<Keyed>& members, uint64_t length)
{
    const auto byIndex = [](const Keyed& a, const Keyed& b) { return a.member->index < b.member->index; };
    // A few members are told apart by comparing each with the parts so far: no pass of hashing.
    if (members.size() <= kFewMembers) {
        std::vector<std::vector<Keyed>> parts;
        for (const Keyed& m : members) {
            std::size_t p = 0;
            while (p < parts.size() && std::memcmp(parts[p].front().bytes, m.bytes, length) != 0) ++p;
            if (p == parts.size()) parts.emplace_back();
            parts[p].push_back(m);
        }
        for (auto& part : parts) std::sort(part.begin(), part.end(), byIndex);
        std::sort(parts.begin(), parts.end(), [&](const auto& a, const auto& b) { return byIndex(a.front(), b.front()); });
        return parts;
    }
    std::vector<std::pair<uint64_t, std::size_t>> hashed;
    hashed.reserve(members.size());
    for (std::size_t k = 0; k < members.size(); ++k) hashed.emplace_back(XXH3_64bits(members[k].bytes, length), k);
    std::sort(hashed.begin(), hashed.end());

    std::vector<std::vector<Keyed>> parts;
    for (std::size_t s = 0; s < hashed.size();) {
        std::size_t e = s;
        while (e < hashed.size() && hashed[e].first == hashed[s].first) ++e;
        const std::size_t firstPart = parts.size();
        for (std::size_t k = s; k < e; ++k) {
            const Keyed& m = members[hashed[k].second];
            std::size_t p = firstPart;
            while (p < parts.size() && std::memcmp(parts[p].front().bytes, m.bytes, length) != 0) ++p;
            if (p == parts.size()) parts.emplace_back();
            parts[p].push_back(m);
        }
        s = e;
    }
    for (auto& part : parts) std::sort(part.begin(), part.end(), byIndex);
    std::sort(parts.begin(), parts.end(), [&](const auto& a, const auto& b) { return byIndex(a.front(), b.front()); });
    return parts;
}

// One run of the batch: its layout, its members and what its first chunk is.
struct RunPlan {
    RunPlan(uint64_t size, int accuracy, std::size_t firstMember, std::size_t count)
        : layout(size, accuracy), first(firstMember), count(count),
          firstEnd(std::max<uint64_t>(1, layout.CountBelow(kFirstChunk))), firstSpan(layout.FileOffset(firstEnd - 1) + 1)
    {
    }

    SignatureLayout layout;
    std::size_t first;  // its first member in the batch
    std::size_t count;
    uint64_t firstEnd;   // signature bytes of the first chunk
    uint64_t firstSpan;  // the file bytes [0, firstSpan) that hold them
    std::unique_ptr<unsigned char[]> firstBytes;  // count * firstEnd signature bytes
    RunClasses classes;

    unsigned char* FirstBytesOf(std::size_t k) const { return firstBytes.get() + k * firstEnd; }
    // Whether signature bytes [begin, end) lie close enough to be read as one span of the file.
    bool IsDense(uint64_t begin, uint64_t end) const
    {
        return end <= layout.Contiguous() || !layout.IsSampled() || layout.Size() / layout.Depth() <= kDenseStep ||
               begin >= end;
    }
};

// A group of a run whose files agree so far and read on from offset.
struct Continuation {
    RunPlan* plan;
    std::vector<Keyed> members;
    uint64_t offset;
};

class BatchClassifier {
public:
    BatchClassifier(const std::vector<FileEntry>& files, std::span<const SizeRun> runs, int accuracy,
                    const std::atomic<bool>& cancel, FolderHandles& folders, DescriptorShortage& shortage,
                    ContentMemory* memory, const std::vector<PictureData>* pictures)
        : files_(files), accuracy_(accuracy), cancel_(cancel), folders_(folders), shortage_(shortage),
          memory_(pictures == nullptr ? memory : nullptr), pictures_(pictures)
    {
        std::size_t total = 0;
        for (const SizeRun& run : runs) total += run.end - run.begin;
        members_.reserve(total);
        plans_.reserve(runs.size());
        for (const SizeRun& run : runs) {
            plans_.emplace_back(LengthOf(run.begin), accuracy, members_.size(), run.end - run.begin);
            for (std::size_t k = run.begin; k < run.end; ++k) {
                members_.emplace_back(k, files[k].identity);
                if (pictures_ != nullptr) members_.back().picture = &(*pictures_)[k];
            }
        }
        keepOpen_ = total <= kMaxKeptOpen;
        if (memory_ != nullptr) Recall();
    }

    std::vector<RunClasses> Run()
    {
        ReadFirstChunks();
        if (IsCancelled()) return std::vector<RunClasses>(plans_.size());
        std::vector<Continuation> going;
        for (RunPlan& plan : plans_) SplitFirst(plan, going);
        for (const Continuation& group : going) AskEarly(*group.plan, group.members, group.offset);
        for (const Continuation& group : going) Continue(group);
        TellMemory();

        std::vector<RunClasses> classes;
        classes.reserve(plans_.size());
        for (RunPlan& plan : plans_) {
            std::sort(plan.classes.begin(), plan.classes.end(),
                      [](const auto& a, const auto& b) { return a.front() < b.front(); });
            classes.push_back(std::move(plan.classes));
        }
        return classes;
    }

private:
    bool IsCancelled() const { return cancel_.load(std::memory_order_relaxed); }

    // The bytes compared of file k: its picture data, or the whole file.
    uint64_t LengthOf(std::size_t k) const { return pictures_ != nullptr ? (*pictures_)[k].Length() : files_[k].size; }

    bool ReadMemberSignature(const Member& m, int fd, const SignatureLayout& layout, uint64_t begin, uint64_t end,
                             unsigned char* out)
    {
        if (m.picture != nullptr) return ReadPictureSignature(fd, *m.picture, layout, begin, end, out, scratch_);
        return ReadSignature(fd, layout, begin, end, out, scratch_);
    }

    // The first chunk of every file, a window at a time: each file is opened and its first bytes
    // taken when they are in memory; the others are asked of the disk together and then waited for.
    void ReadFirstChunks()
    {
        std::vector<std::pair<RunPlan*, std::size_t>> window;  // (run, member within it) still to read
        for (RunPlan& plan : plans_) {
            plan.firstBytes = std::make_unique_for_overwrite<unsigned char[]>(plan.count * plan.firstEnd);
            for (std::size_t k = 0; k < plan.count; ++k) {
                if (IsCancelled()) return;
                if (members_[plan.first + k].firstDigest) continue;  // known from an earlier scan
                if (!TryFirstChunkNow(plan, k)) window.emplace_back(&plan, k);
                if (window.size() >= kFirstReadWindow) ReadWaiting(window);
            }
        }
        ReadWaiting(window);
    }

    // Opens the file and takes its first chunk if no disk read is needed for it; otherwise asks
    // the kernel to start reading it and leaves it open. False when it still has to be read.
    bool TryFirstChunkNow(RunPlan& plan, std::size_t k)
    {
        Member& m = members_[plan.first + k];
        UniqueFd fd = OpenedOrOpen(m);
        if (!fd.IsOpen()) return true;  // unreadable: it stays out of every class
        if (m.picture != nullptr) {
            // Picture bytes lie in pieces of the file: they are asked of the disk and read in the window.
            m.isCold = true;
            AskForPicture(fd.Get(), *m.picture, 0, plan.firstSpan);
            m.fd = std::move(fd);
            return false;
        }
        const bool isContiguous = plan.firstSpan == plan.firstEnd;
        if (!isContiguous && scratch_.size() < plan.firstSpan) scratch_.resize(plan.firstSpan);
        unsigned char* raw = isContiguous ? plan.FirstBytesOf(k) : scratch_.data();
        iovec io{raw, plan.firstSpan};
        const ssize_t got = preadv2(fd.Get(), &io, 1, 0, RWF_NOWAIT);
        if (got == static_cast<ssize_t>(plan.firstSpan)) {
            if (!isContiguous) plan.layout.Gather(raw, 0, 0, plan.firstEnd, plan.FirstBytesOf(k));
            m.isRead = true;
            if (keepOpen_) m.fd = std::move(fd);
            return true;
        }
        m.isCold = true;
        posix_fadvise(fd.Get(), 0, static_cast<off_t>(plan.firstSpan), POSIX_FADV_WILLNEED);
        m.fd = std::move(fd);
        return false;
    }

    void ReadWaiting(std::vector<std::pair<RunPlan*, std::size_t>>& window)
    {
        for (const auto& [plan, k] : window) {
            if (IsCancelled()) return;
            Member& m = members_[plan->first + k];
            UniqueFd fd = OpenedOrOpen(m);
            m.isRead = fd.IsOpen() && ReadMemberSignature(m, fd.Get(), plan->layout, 0, plan->firstEnd, plan->FirstBytesOf(k));
            if (keepOpen_) m.fd = std::move(fd);
        }
        window.clear();
    }

    void SplitFirst(RunPlan& plan, std::vector<Continuation>& going)
    {
        if (memory_ != nullptr && RememberFirstChunks(plan)) {
            SplitByDigests(plan);
            return;
        }
        std::vector<Keyed> readable;
        for (std::size_t k = 0; k < plan.count; ++k) {
            Member& m = members_[plan.first + k];
            if (m.isRead) readable.push_back(Keyed{&m, plan.FirstBytesOf(k)});
        }
        for (std::vector<Keyed>& part : Split(readable, plan.firstEnd)) {
            if (part.size() < 2) {
                part.front().member->fd.Reset();
            } else if (IsLast(plan, plan.firstEnd)) {
                Finish(plan, part, DigestDeciding(part.front().bytes, plan.firstEnd));
            } else {
                going.push_back(Continuation{&plan, std::move(part), plan.firstEnd});
            }
        }
    }

    // --- With a memory of earlier scans ---

    // What is remembered of each file whose key is as it was: a file known to the first chunk is
    // not read for it, and one known to its whole signature is not read at all.
    void Recall()
    {
        std::vector<ContentKey> keys;
        std::vector<Member*> keyed;
        for (Member& m : members_) {
            m.key = ContentKeyOf(files_[m.index]);
            if (!m.key) continue;
            keys.push_back(*m.key);
            keyed.push_back(&m);
        }
        std::vector<RecalledDigests> recalled(keys.size());
        memory_->RecallAll(keys, accuracy_, recalled);
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            Member& m = *keyed[k];
            m.firstDigest = recalled[k].firstChunk;
            if (m.firstDigest) m.deciding = recalled[k].deciding;  // the first chunk's digest splits the run
        }
    }

    // What the batch worked out is told to the memory at its end, in one call.
    void Tell(const Member& m, const std::optional<FirstChunkDigest>& firstChunk, const std::optional<DecidingDigest>& deciding)
    {
        if (m.key) told_.push_back(ToldDigests{*m.key, FolderOf(m), firstChunk, deciding});
    }

    void TellMemory()
    {
        if (memory_ != nullptr && !told_.empty()) memory_->RememberAll(told_, accuracy_);
        told_.clear();
    }

    // Works out and remembers the first chunk's digest of each file read now. True when some file
    // of the run was recalled instead of read: the run is then told apart by digests alone.
    bool RememberFirstChunks(RunPlan& plan)
    {
        bool isAnyRecalled = false;
        for (std::size_t k = 0; k < plan.count; ++k) {
            Member& m = members_[plan.first + k];
            if (!m.isRead) {
                isAnyRecalled = isAnyRecalled || m.firstDigest.has_value();
                continue;
            }
            m.firstDigest = DigestFirstChunk(plan.FirstBytesOf(k), plan.firstEnd);
            Tell(m, m.firstDigest, std::nullopt);
        }
        return isAnyRecalled;
    }

    // A run with files known only by their digests: split by the first chunk's digest, then each
    // group by the digest of the whole signature, recalled or read now. A class is only ever
    // declared on the collision-resistant digest of the whole signature.
    void SplitByDigests(RunPlan& plan)
    {
        std::vector<Keyed> known;
        for (std::size_t k = 0; k < plan.count; ++k) {
            Member& m = members_[plan.first + k];
            if (m.firstDigest) known.push_back(Keyed{&m, m.firstDigest->bytes.data()});
        }
        for (const std::vector<Keyed>& part : Split(known, sizeof(FirstChunkDigest::bytes))) {
            if (part.size() < 2) {
                part.front().member->fd.Reset();
                continue;
            }
            std::vector<Keyed> decided;
            for (const Keyed& k : part) {
                if (IsCancelled()) return;
                if (!k.member->deciding) {
                    if (const auto digest = ReadDeciding(plan, *k.member)) RememberDeciding(*k.member, *digest);
                }
                k.member->fd.Reset();
                if (k.member->deciding) decided.push_back(Keyed{k.member, k.member->deciding->bytes.data()});
            }
            for (const std::vector<Keyed>& equal : Split(decided, sizeof(DecidingDigest::bytes))) {
                if (equal.size() >= 2) Finish(plan, equal, std::nullopt);
            }
        }
    }

    // A file that left its group after its first chunk: the next scan finds it in a group again
    // by its first chunk, so it is read to the end of its signature now, while it is at hand.
    void RememberAlone(const RunPlan& plan, Member& m)
    {
        if (memory_ == nullptr || m.deciding) return;
        if (const auto digest = ReadDeciding(plan, m)) RememberDeciding(m, *digest);
    }

    void RememberDeciding(Member& m, const DecidingDigest& digest)
    {
        m.deciding = digest;
        Tell(m, std::nullopt, digest);
    }

    // The digest of the file's whole signature, read a step at a time; nothing when it cannot be read.
    std::optional<DecidingDigest> ReadDeciding(const RunPlan& plan, Member& m)
    {
        UniqueFd fd = OpenedOrOpen(m);
        if (!fd.IsOpen()) return std::nullopt;
        DecidingDigester digester;
        std::vector<unsigned char> bytes;
        for (uint64_t begin = 0; begin < plan.layout.Length(); begin += kDigestStep) {
            if (IsCancelled()) return std::nullopt;
            const uint64_t end = std::min(plan.layout.Length(), begin + kDigestStep);
            bytes.resize(end - begin);
            if (!ReadMemberSignature(m, fd.Get(), plan.layout, begin, end, bytes.data())) return std::nullopt;
            digester.Add(bytes.data(), bytes.size());
        }
        return digester.Finish();
    }

    FileFolder FolderOf(const Member& m) const
    {
        const FileEntry& file = files_[m.index];
        return FileFolder(std::string_view(file.path).substr(0, file.path.rfind('/') + 1), file.folder);
    }

    // The signature is only measured once the contiguous start is passed.
    static bool IsLast(const RunPlan& plan, uint64_t end)
    {
        return end >= plan.layout.Contiguous() && end == plan.layout.Length();
    }

    void Continue(const Continuation& group)
    {
        if (IsCancelled()) return;
        const RunPlan& plan = *group.plan;
        if (FitsWholeFiles(plan, group.members.size(), group.offset)) {
            RefineByWholeFiles(*group.plan, group.members, group.offset);
            return;
        }
        std::vector<Member*> members;
        for (const Keyed& k : group.members) members.push_back(k.member);
        Refine(*group.plan, members, group.offset);
    }

    // The file bytes the group reads next, asked of the disk now for files that were not in
    // memory, so that their reads overlap with the other groups' work: a span in pieces (the
    // kernel reads ahead only so much per request), or the page of each sample far apart.
    void AskEarly(const RunPlan& plan, const std::vector<Keyed>& members, uint64_t offset) const
    {
        if (!keepOpen_) return;
        const bool isWhole = FitsWholeFiles(plan, members.size(), offset);
        const uint64_t end = isWhole ? plan.layout.Length() : ChunkEnd(plan, offset, members.size());
        for (const Keyed& k : members) {
            if (!k.member->isCold || !k.member->fd.IsOpen()) continue;
            const int fd = k.member->fd.Get();
            const PictureData* picture = k.member->picture;
            if (isWhole || plan.IsDense(offset, end)) {
                const uint64_t first = plan.layout.FileOffset(offset);
                const uint64_t last = isWhole ? plan.layout.Size() : plan.layout.FileOffset(end - 1) + 1;
                if (picture != nullptr) {
                    AskForPicture(fd, *picture, first, last);
                    continue;
                }
                for (uint64_t at = first; at < last; at += kAskPiece) AskFor(fd, at, std::min(kAskPiece, last - at));
                continue;
            }
            uint64_t asked = UINT64_MAX;
            for (uint64_t i = offset; i < end; ++i) {
                const uint64_t position = plan.layout.FileOffset(i);
                uint64_t at = position;
                if (picture != nullptr) {
                    at = UINT64_MAX;  // a byte of the prefix is in no page of the file
                    ForEachFileRange(*picture, position, position + 1, [&](uint64_t fileOffset, uint64_t) { at = fileOffset; });
                    if (at == UINT64_MAX) continue;
                }
                const uint64_t page = at / kPage;
                if (page != asked) AskFor(fd, page * kPage, kPage);
                asked = page;
            }
        }
    }

    static void AskFor(int fd, uint64_t offset, uint64_t length)
    {
        posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
    }

    // The file ranges that hold picture bytes [begin, end), asked of the disk in pieces.
    static void AskForPicture(int fd, const PictureData& picture, uint64_t begin, uint64_t end)
    {
        ForEachFileRange(picture, begin, end, [fd](uint64_t offset, uint64_t length) {
            for (uint64_t at = 0; at < length; at += kAskPiece) AskFor(fd, offset + at, std::min(kAskPiece, length - at));
        });
    }

    // Reads the next chunk of the group's deciding bytes and splits the group by it.
    void Refine(RunPlan& plan, const std::vector<Member*>& group, uint64_t offset)
    {
        if (IsCancelled()) return;
        const uint64_t end = ChunkEnd(plan, offset, group.size());
        const uint64_t chunk = end - offset;

        const auto bytes = std::make_unique_for_overwrite<unsigned char[]>(group.size() * chunk);
        std::vector<Keyed> readable;
        for (Member* m : group) {
            if (IsCancelled()) return;
            unsigned char* out = bytes.get() + readable.size() * chunk;
            if (ReadChunk(plan, *m, offset, end, out)) readable.push_back(Keyed{m, out});
        }

        for (const std::vector<Keyed>& part : Split(readable, chunk)) {
            if (part.size() < 2) {
                RememberAlone(plan, *part.front().member);
                part.front().member->fd.Reset();
            } else if (IsLast(plan, end)) {
                Finish(plan, part, std::nullopt);
            } else {
                std::vector<Member*> next;
                for (const Keyed& k : part) next.push_back(k.member);
                AskEarly(plan, part, end);
                Refine(plan, next, end);
            }
        }
    }

    // Chunks after the first hold as much as the memory budget allows for the group, and samples
    // from at most kMaxSpan bytes of the file, so that a stop is heard between chunks even when
    // every file is read almost whole.
    static uint64_t ChunkEnd(const RunPlan& plan, uint64_t offset, std::size_t count)
    {
        const SignatureLayout& layout = plan.layout;
        const uint64_t budget = std::max<uint64_t>(kFirstChunk, kChunkBudget / count);
        if (offset + budget < layout.Contiguous()) return offset + budget;
        return WithinSpan(layout, offset, std::min(layout.Length(), offset + budget));
    }

    // The largest end up to the given one whose bytes lie within kMaxSpan of the chunk's first byte.
    static uint64_t WithinSpan(const SignatureLayout& layout, uint64_t offset, uint64_t end)
    {
        const uint64_t limit = layout.FileOffset(offset) + kMaxSpan;
        uint64_t low = offset + 1;  // one byte always fits
        uint64_t high = end;
        while (low < high) {
            const uint64_t middle = low + (high - low + 1) / 2;
            if (layout.FileOffset(middle - 1) < limit) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return low;
    }

    // Whole files are worth reading after the first chunk when the samples cover most of them
    // anyway, the first chunk was the start of the file, and the group's files fit in memory.
    static bool FitsWholeFiles(const RunPlan& plan, std::size_t count, uint64_t offset)
    {
        const SignatureLayout& layout = plan.layout;
        const uint64_t size = layout.Size();
        const bool isAfterFirst = offset == plan.firstEnd;
        const bool startIsContiguous = plan.firstEnd <= layout.Contiguous();
        const bool samplesAreDense = !layout.IsSampled() || size / layout.Depth() <= 64;
        return isAfterFirst && startIsContiguous && samplesAreDense && size <= kWholeFileLimit &&
               count * size <= 2 * kChunkBudget;
    }

    // Reads the rest of each file, groups identical files, and then joins groups whose deciding
    // bytes agree. Identical files need no gathering of samples at all.
    void RefineByWholeFiles(RunPlan& plan, const std::vector<Keyed>& part, uint64_t start)
    {
        const SignatureLayout& layout = plan.layout;
        const uint64_t size = layout.Size();
        const auto content = std::make_unique_for_overwrite<unsigned char[]>(part.size() * size);
        std::vector<Keyed> readable;
        for (const Keyed& k : part) {
            if (IsCancelled()) return;
            unsigned char* file = content.get() + readable.size() * size;
            std::memcpy(file, k.bytes, start);
            const bool isRead = ReadWhole(plan, *k.member, start, file + start);
            k.member->fd.Reset();
            if (isRead) readable.push_back(Keyed{k.member, file});
        }
        std::vector<std::vector<Keyed>> identical = Split(readable, size);
        if (identical.size() == 1 || !layout.IsSampled()) {
            for (const auto& group : identical) Finish(plan, group, WholeFileDigest(plan, group));
            return;
        }

        // Different contents may still agree at every deciding position: groups join when every
        // byte in which their contents differ is one that no rule looks at.
        std::vector<std::vector<std::size_t>> joined;  // indexes into identical, in order
        for (std::size_t g = 0; g < identical.size(); ++g) {
            const unsigned char* content = identical[g].front().bytes;
            const auto agrees = [&](const std::vector<std::size_t>& join) {
                return AgreeAtDecidingBytes(layout, identical[join.front()].front().bytes, content);
            };
            const auto found = std::find_if(joined.begin(), joined.end(), agrees);
            if (found == joined.end()) {
                joined.push_back({g});
            } else {
                found->push_back(g);
            }
        }
        for (const std::vector<std::size_t>& join : joined) {
            std::vector<Keyed> members;
            for (const std::size_t g : join) members.insert(members.end(), identical[g].begin(), identical[g].end());
            std::sort(members.begin(), members.end(),
                      [](const Keyed& a, const Keyed& b) { return a.member->index < b.member->index; });
            Finish(plan, members, WholeFileDigest(plan, identical[join.front()]));
        }
    }

    // Whether two contents of the layout's size agree at every deciding byte, found from the bytes
    // in which they differ, a word at a time.
    static bool AgreeAtDecidingBytes(const SignatureLayout& layout, const unsigned char* a, const unsigned char* b)
    {
        const uint64_t size = layout.Size();
        uint64_t offset = 0;
        while (offset < size) {
            if (offset + 8 <= size) {
                uint64_t wa = 0;
                uint64_t wb = 0;
                std::memcpy(&wa, a + offset, 8);
                std::memcpy(&wb, b + offset, 8);
                if (wa == wb) {
                    offset += 8;
                    continue;
                }
            }
            const uint64_t end = std::min(size, offset + 8);
            for (; offset < end; ++offset) {
                if (a[offset] != b[offset] && layout.IsDeciding(offset)) return false;
            }
        }
        return true;
    }

    // The whole signature's digest of a class of identical files whose content is in memory; only
    // worked out when there is a memory to keep it, and only for a class.
    std::optional<DecidingDigest> WholeFileDigest(const RunPlan& plan, const std::vector<Keyed>& group) const
    {
        if (memory_ == nullptr) return std::nullopt;
        const SignatureLayout& layout = plan.layout;
        if (!layout.IsSampled()) return DigestDeciding(group.front().bytes, layout.Size());
        std::vector<unsigned char> signature(layout.Length());
        layout.GatherWhole(group.front().bytes, signature.data());
        return DigestDeciding(signature.data(), signature.size());
    }


    // A file that cannot be opened for want of a descriptor is not a file that differs: the batch
    // gives back the files it keeps open and the folder handles, keeps none open from now on, and
    // waits, holding no descriptor, for one that another worker gives back. A stop ends the wait;
    // the comparison fails when every reader has waited like this for a while.
    UniqueFd OpenedOrOpen(Member& m)
    {
        if (m.fd.IsOpen()) return std::move(m.fd);
        std::optional<DescriptorShortage::Wait> wait;
        while (true) {
            UniqueFd fd = folders_.Open(files_[m.index], m.identity);
            const int error = errno;
            if (fd.IsOpen() || (error != EMFILE && error != ENFILE)) return fd;
            if (IsCancelled()) return fd;
            if (!hasGivenBack_) {
                hasGivenBack_ = true;
                keepOpen_ = false;
                for (Member& other : members_) other.fd.Reset();
                folders_.GiveBack();
                continue;
            }
            if (!wait) wait.emplace(shortage_, files_[m.index].path, error);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool ReadChunk(const RunPlan& plan, Member& m, uint64_t begin, uint64_t end, unsigned char* out)
    {
        UniqueFd fd = OpenedOrOpen(m);
        if (!fd.IsOpen() || !ReadMemberSignature(m, fd.Get(), plan.layout, begin, end, out)) return false;
        if (keepOpen_) m.fd = std::move(fd);
        return true;
    }

    bool ReadWhole(const RunPlan& plan, Member& m, uint64_t start, unsigned char* out)
    {
        const UniqueFd fd = OpenedOrOpen(m);
        if (!fd.IsOpen()) return false;
        if (m.picture != nullptr) return ReadPictureBytes(fd.Get(), *m.picture, start, plan.layout.Size(), out);
        return ReadFully(fd.Get(), out, plan.layout.Size() - start, start);
    }

    // Two paths of one file (a hard link, a folder reached twice) are one file, not two copies.
    // With a memory, the class's signature digest is remembered for every member; when it is not
    // given, it is read from the first member.
    void Finish(RunPlan& plan, const std::vector<Keyed>& part, std::optional<DecidingDigest> digest)
    {
        const auto isUndecided = [](const Keyed& k) { return !k.member->deciding; };
        if (memory_ != nullptr && std::any_of(part.begin(), part.end(), isUndecided)) {
            if (!digest) digest = part.front().member->deciding;
            if (!digest) digest = ReadDeciding(plan, *part.front().member);
            for (const Keyed& k : part) {
                if (digest && isUndecided(k)) RememberDeciding(*k.member, *digest);
            }
        }
        std::vector<std::size_t> indexes;
        std::set<std::pair<uint64_t, uint64_t>> seen;
        indexes.reserve(part.size());
        for (const Keyed& k : part) {
            k.member->fd.Reset();
            const FileIdentity& identity = k.member->identity;
            if (seen.emplace(identity.device, identity.inode).second) indexes.push_back(k.member->index);
        }
        if (indexes.size() >= 2) plan.classes.push_back(std::move(indexes));
    }

    const std::vector<FileEntry>& files_;
    const int accuracy_;
    const std::atomic<bool>& cancel_;
    FolderHandles& folders_;
    DescriptorShortage& shortage_;
    ContentMemory* const memory_;
    const std::vector<PictureData>* const pictures_;  // null: whole files are compared
    bool keepOpen_ = false;
    bool hasGivenBack_ = false;  // short of descriptors once: gave back what it kept
    std::vector<Member> members_;
    std::vector<ToldDigests> told_;  // for the memory, at the batch's end
    std::vector<RunPlan> plans_;
    std::vector<unsigned char> scratch_;
};

}  // namespace

std::vector<RunClasses> ClassifyRuns(const std::vector<FileEntry>& files, std::span<const SizeRun> runs, int accuracy,
                                     const std::atomic<bool>& cancel, FolderHandles& folders,
                                     DescriptorShortage& shortage, ContentMemory* memory,
                                     const std::vector<PictureData>* pictures)
{
    return BatchClassifier(files, runs, accuracy, cancel, folders, shortage, memory, pictures).Run();
}

}  // namespace tallowmere
