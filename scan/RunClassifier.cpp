#include "scan/RunClassifier.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "scan/FileReading.h"

namespace tallowmere {

namespace {

constexpr uint64_t kFirstChunk = 4096;              // enough to pass a photo's common header
constexpr uint64_t kChunkBudget = 32 * 1024 * 1024;  // bytes held for one group at a time
constexpr std::size_t kMaxKeptOpen = 256;           // files of one run kept open between reads

struct Member {
    std::size_t index;
    UniqueFd fd;
};

class Classifier {
public:
    Classifier(const std::vector<FileEntry>& files, std::size_t begin, std::size_t end, int accuracy,
               const std::atomic<bool>& cancel)
        : files_(files), layout_(files[begin].sngSize, accuracy), cancel_(cancel), keepOpen_(end - begin <= kMaxKeptOpen)
    {
        members_.reserve(end - begin);
        for (std::size_t k = begin; k < end; ++k) members_.push_back(Member{k, UniqueFd()});
    }

    std::vector<std::vector<std::size_t>> Run()
    {
        std::vector<Member*> all;
        for (Member& m : members_) all.push_back(&m);
        Refine(all, 0);
        return std::move(classes_);
    }

private:
    // Reads the next chunk of the group's signatures and splits the group by it.
    void Refine(const std::vector<Member*>& group, uint64_t offset)
    {
        if (cancel_.load(std::memory_order_relaxed)) return;
        const uint64_t remaining = layout_.Length() - offset;
        const uint64_t budget = std::max<uint64_t>(kFirstChunk, kChunkBudget / group.size());
        const uint64_t chunk = offset == 0 ? std::min(remaining, kFirstChunk) : std::min(remaining, budget);

        std::vector<unsigned char> bytes(group.size() * chunk);
        std::vector<Member*> readable;
        std::vector<const unsigned char*> chunks;
        for (Member* m : group) {
            unsigned char* out = bytes.data() + readable.size() * chunk;
            if (!ReadChunk(*m, offset, chunk, out)) continue;
            readable.push_back(m);
            chunks.push_back(out);
        }

        const bool isLast = offset + chunk == layout_.Length();
        for (std::vector<Member*>& part : Split(readable, chunks, chunk)) {
            if (part.size() < 2) {
                for (Member* m : part) m->fd.Reset();
            } else if (isLast) {
                Finish(part);
            } else {
                Refine(part, offset + chunk);
            }
        }
    }

    bool ReadChunk(Member& m, uint64_t offset, uint64_t length, unsigned char* out)
    {
        UniqueFd opened;
        if (!m.fd.IsOpen()) opened = OpenForComparison(files_[m.index].strPath.c_str());
        const int fd = m.fd.IsOpen() ? m.fd.Get() : opened.Get();
        if (fd < 0) return false;
        if (!ReadSignature(fd, layout_, offset, length, out, scratch_)) {
            m.fd.Reset();
            return false;
        }
        if (keepOpen_ && opened.IsOpen()) m.fd = std::move(opened);
        return true;
    }

    // Parts of equal chunks, each in rising file order, ordered by their first file.
    static std::vector<std::vector<Member*>> Split(const std::vector<Member*>& members,
                                                   const std::vector<const unsigned char*>& chunks, uint64_t length)
    {
        std::vector<std::pair<uint64_t, std::size_t>> keyed;
        keyed.reserve(members.size());
        for (std::size_t k = 0; k < members.size(); ++k) keyed.emplace_back(XXH3_64bits(chunks[k], length), k);
        std::sort(keyed.begin(), keyed.end());

        std::vector<std::vector<Member*>> parts;
        std::vector<std::size_t> partFirstChunk;  // chunk index of each part's first member
        for (std::size_t s = 0; s < keyed.size();) {
            std::size_t e = s;
            while (e < keyed.size() && keyed[e].first == keyed[s].first) ++e;
            const std::size_t firstPart = parts.size();
            for (std::size_t k = s; k < e; ++k) {
                const std::size_t c = keyed[k].second;
                std::size_t p = firstPart;
                while (p < parts.size() && std::memcmp(chunks[partFirstChunk[p]], chunks[c], length) != 0) ++p;
                if (p == parts.size()) {
                    parts.emplace_back();
                    partFirstChunk.push_back(c);
                }
                parts[p].push_back(members[c]);
            }
            s = e;
        }
        for (auto& part : parts) {
            std::sort(part.begin(), part.end(), [](const Member* a, const Member* b) { return a->index < b->index; });
        }
        std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.front()->index < b.front()->index; });
        return parts;
    }

    void Finish(const std::vector<Member*>& part)
    {
        std::vector<std::size_t> indexes;
        indexes.reserve(part.size());
        for (Member* m : part) {
            indexes.push_back(m->index);
            m->fd.Reset();
        }
        classes_.push_back(std::move(indexes));
    }

    const std::vector<FileEntry>& files_;
    SignatureLayout layout_;
    const std::atomic<bool>& cancel_;
    bool keepOpen_;
    std::vector<Member> members_;
    std::vector<std::vector<std::size_t>> classes_;
    std::vector<unsigned char> scratch_;
};

}  // namespace

std::vector<std::vector<std::size_t>> ClassifyRun(const std::vector<FileEntry>& files, std::size_t begin,
                                                  std::size_t end, int accuracy, const std::atomic<bool>& cancel)
{
    if (end - begin < 2 || files[begin].sngSize == 0) return {};
    auto classes = Classifier(files, begin, end, accuracy, cancel).Run();
    std::sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return classes;
}

}  // namespace tallowmere
