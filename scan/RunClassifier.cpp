#include "scan/RunClassifier.h"

#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "scan/DescriptorShortage.h"
#include "scan/FileReading.h"
#include "scan/FolderHandles.h"

namespace tallowmere {

namespace {

constexpr uint64_t kFirstChunk = 4096;               // enough to pass a photo's common header
constexpr uint64_t kChunkBudget = 32 * 1024 * 1024;  // bytes held for one group at a time
constexpr uint64_t kWholeFileLimit = 8 * 1024 * 1024;
constexpr std::size_t kMaxKeptOpen = 256;            // files of one run kept open between reads
constexpr uint64_t kMaxSpan = 16 * 1024 * 1024;      // file bytes one chunk of one file may cover

struct Member {
    std::size_t index;
    UniqueFd fd;
    FileIdentity identity;  // the file first opened; a reopen must reach the same one
};

// A member with the bytes it is told apart by.
struct Keyed {
    Member* member;
    const unsigned char* bytes;
};

// Parts of members with equal bytes, each in rising file order, ordered by their first file.
std::vector<std::vector<Keyed>> Split(const std::vector<Keyed>& members, uint64_t length)
{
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
    const auto byIndex = [](const Keyed& a, const Keyed& b) { return a.member->index < b.member->index; };
    for (auto& part : parts) std::sort(part.begin(), part.end(), byIndex);
    std::sort(parts.begin(), parts.end(), [&](const auto& a, const auto& b) { return byIndex(a.front(), b.front()); });
    return parts;
}

class Classifier {
public:
    Classifier(const std::vector<FileEntry>& files, std::size_t begin, std::size_t end, int accuracy,
               const std::atomic<bool>& cancel, FolderHandles& folders, DescriptorShortage& shortage)
        : files_(files), layout_(files[begin].size, accuracy), cancel_(cancel), folders_(folders), shortage_(shortage),
          keepOpen_(end - begin <= kMaxKeptOpen)
    {
        members_.reserve(end - begin);
        for (std::size_t k = begin; k < end; ++k) members_.push_back(Member{k, UniqueFd(), FileIdentity()});
    }

    std::vector<std::vector<std::size_t>> Run()
    {
        std::vector<Member*> all;
        for (Member& m : members_) all.push_back(&m);
        Refine(all, 0);
        return std::move(classes_);
    }

private:
    // Reads the next chunk of the group's deciding bytes and splits the group by it. The first
    // chunk is small, so that most files, which differ early, are dropped after one short read.
    void Refine(const std::vector<Member*>& group, uint64_t offset)
    {
        if (cancel_.load(std::memory_order_relaxed)) return;
        const uint64_t end = ChunkEnd(offset, group.size());
        const uint64_t chunk = end - offset;

        const auto bytes = std::make_unique_for_overwrite<unsigned char[]>(group.size() * chunk);
        std::vector<Keyed> readable;
        for (Member* m : group) {
            if (cancel_.load(std::memory_order_relaxed)) return;
            unsigned char* out = bytes.get() + readable.size() * chunk;
            if (ReadChunk(*m, offset, end, out)) readable.push_back(Keyed{m, out});
        }

        // The signature is only measured once the contiguous start is passed.
        const bool isLast = end >= layout_.Contiguous() && end == layout_.Length();
        for (const std::vector<Keyed>& part : Split(readable, chunk)) {
            if (part.size() < 2) {
                part.front().member->fd.Reset();
            } else if (isLast) {
                Finish(part);
            } else if (offset == 0 && FitsWholeFiles(part.size(), end)) {
                RefineByWholeFiles(part, end);
            } else {
                std::vector<Member*> next;
                for (const Keyed& k : part) next.push_back(k.member);
                Refine(next, end);
            }
        }
    }

    // The first chunk holds the deciding bytes of the file's first page; later chunks as much as
    // the memory budget allows for the group, and samples from at most kMaxSpan bytes of the file,
    // so that a stop is heard between chunks even when every file is read almost whole.
    uint64_t ChunkEnd(uint64_t offset, std::size_t count) const
    {
        if (offset == 0) return std::max<uint64_t>(1, layout_.CountBelow(kFirstChunk));
        const uint64_t budget = std::max<uint64_t>(kFirstChunk, kChunkBudget / count);
        if (offset + budget < layout_.Contiguous()) return offset + budget;
        return WithinSpan(offset, std::min(layout_.Length(), offset + budget));
    }

    // The largest end up to the given one whose bytes lie within kMaxSpan of the chunk's first byte.
    uint64_t WithinSpan(uint64_t offset, uint64_t end) const
    {
        const uint64_t limit = layout_.FileOffset(offset) + kMaxSpan;
        uint64_t low = offset + 1;  // one byte always fits
        uint64_t high = end;
        while (low < high) {
            const uint64_t middle = low + (high - low + 1) / 2;
            if (layout_.FileOffset(middle - 1) < limit) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return low;
    }

    // Whole files are worth reading when the samples cover most of them anyway, the first chunk
    // was the start of the file, and the group's files fit in memory together.
    bool FitsWholeFiles(std::size_t count, uint64_t firstChunk) const
    {
        const uint64_t size = layout_.Size();
        const bool startIsContiguous = firstChunk <= layout_.Contiguous();
        const bool samplesAreDense = !layout_.IsSampled() || size / layout_.Depth() <= 64;
        return startIsContiguous && samplesAreDense && size <= kWholeFileLimit && count * size <= 2 * kChunkBudget;
    }

    // Reads the rest of each file, groups identical files, and then joins groups whose deciding
    // bytes agree. Identical files need no gathering of samples at all.
    void RefineByWholeFiles(const std::vector<Keyed>& part, uint64_t start)
    {
        if (cancel_.load(std::memory_order_relaxed)) return;
        const uint64_t size = layout_.Size();
        const auto content = std::make_unique_for_overwrite<unsigned char[]>(part.size() * size);
        std::vector<Keyed> readable;
        for (const Keyed& k : part) {
            if (cancel_.load(std::memory_order_relaxed)) return;
            unsigned char* file = content.get() + readable.size() * size;
            std::memcpy(file, k.bytes, start);
            const bool isRead = ReadWhole(*k.member, start, file + start);
            k.member->fd.Reset();
            if (isRead) readable.push_back(Keyed{k.member, file});
        }
        std::vector<std::vector<Keyed>> identical = Split(readable, size);
        if (identical.size() == 1 || !layout_.IsSampled()) {
            for (const auto& group : identical) Finish(group);
            return;
        }

        // Different contents may still agree at every deciding position.
        const uint64_t length = layout_.Length();
        const auto signatures = std::make_unique_for_overwrite<unsigned char[]>(identical.size() * length);
        std::vector<Keyed> representatives;
        for (std::size_t g = 0; g < identical.size(); ++g) {
            unsigned char* signature = signatures.get() + g * length;
            layout_.Gather(identical[g].front().bytes, 0, 0, length, signature);
            representatives.push_back(Keyed{identical[g].front().member, signature});
        }
        for (const auto& joined : Split(representatives, length)) {
            std::vector<Keyed> members;
            for (const Keyed& representative : joined) {
                const auto found = std::find_if(identical.begin(), identical.end(), [&](const auto& group) {
                    return group.front().member == representative.member;
                });
                members.insert(members.end(), found->begin(), found->end());
            }
            std::sort(members.begin(), members.end(),
                      [](const Keyed& a, const Keyed& b) { return a.member->index < b.member->index; });
            Finish(members);
        }
    }

    // A file that cannot be opened for want of a descriptor is not a file that differs: this run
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
            if (cancel_.load(std::memory_order_relaxed)) return fd;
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

    bool ReadChunk(Member& m, uint64_t begin, uint64_t end, unsigned char* out)
    {
        UniqueFd fd = OpenedOrOpen(m);
        if (!fd.IsOpen() || !ReadSignature(fd.Get(), layout_, begin, end, out, scratch_)) return false;
        if (keepOpen_) m.fd = std::move(fd);
        return true;
    }

    bool ReadWhole(Member& m, uint64_t start, unsigned char* out)
    {
        const UniqueFd fd = OpenedOrOpen(m);
        return fd.IsOpen() && ReadFully(fd.Get(), out, layout_.Size() - start, start);
    }

    // Two paths of one file (a hard link, a folder reached twice) are one file, not two copies.
    void Finish(const std::vector<Keyed>& part)
    {
        std::vector<std::size_t> indexes;
        std::set<std::pair<uint64_t, uint64_t>> seen;
        indexes.reserve(part.size());
        for (const Keyed& k : part) {
            k.member->fd.Reset();
            const FileIdentity& identity = k.member->identity;
            if (seen.emplace(identity.device, identity.inode).second) indexes.push_back(k.member->index);
        }
        if (indexes.size() >= 2) classes_.push_back(std::move(indexes));
    }

    const std::vector<FileEntry>& files_;
    SignatureLayout layout_;
    const std::atomic<bool>& cancel_;
    FolderHandles& folders_;
    DescriptorShortage& shortage_;
    bool keepOpen_;
    bool hasGivenBack_ = false;  // short of descriptors once: gave back what it kept
    std::vector<Member> members_;
    std::vector<std::vector<std::size_t>> classes_;
    std::vector<unsigned char> scratch_;
};

}  // namespace

std::vector<std::vector<std::size_t>> ClassifyRun(const std::vector<FileEntry>& files, std::size_t begin,
                                                  std::size_t end, int accuracy, const std::atomic<bool>& cancel,
                                                  FolderHandles& folders, DescriptorShortage& shortage)
{
    if (end - begin < 2 || files[begin].size == 0) return {};
    auto classes = Classifier(files, begin, end, accuracy, cancel, folders, shortage).Run();
    std::sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return classes;
}

}  // namespace tallowmere
