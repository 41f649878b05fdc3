#include "cache/ContentStore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "cache/CacheFolder.h"
#include "cache/EntryTable.h"
#include "cache/SqliteDatabase.h"
#include "scan/ScanOptions.h"

namespace tallowmere {

namespace {

// The file's layout. A file of another version is set aside, never converted.
constexpr int64_t kStoreVersion = 4;

// One row per folder: its path and one blob of its files' records, so that a scan reads and writes
// a few thousand rows rather than a row a file. A record is the file's key (device, inode and size
// as varints, the modification time and the change time's distance from it as zigzag varints), then
// four values, each a length byte and its bytes: the digests at Low, Moderate and High (the first
// chunk's 16 bytes, the deciding 32, or both, 48, in that order) and the picture's fingerprint (24
// bytes: its two hashes, its width and height, little-endian).
constexpr const char* kSchema =
    "CREATE TABLE folders(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE, count INTEGER NOT NULL, files BLOB);";

constexpr int kValues = 4;
constexpr std::size_t kMaxValue = 48;

// What a scan of similar photos loads in place of an accuracy's digests.
constexpr int kFingerprints = -1;

// Which of a record's values holds an accuracy's digests, or the fingerprints; -1: none (nothing is
// remembered at any other accuracy).
int ValueOfColumn(int accuracy)
{
    switch (accuracy) {
    case kAccuracyLow: return 0;
    case kAccuracyModerate: return 1;
    case kAccuracyHigh: return 2;
    case kFingerprints: return 3;
    default: return -1;
    }
}

constexpr std::size_t kFirstLength = sizeof(FirstChunkDigest::bytes);
constexpr std::size_t kDecidingLength = sizeof(DecidingDigest::bytes);
constexpr std::size_t kBothLength = kFirstLength + kDecidingLength;
constexpr std::size_t kFingerprintLength = 24;

constexpr uint32_t kNowhere = UINT32_MAX;

// A file as the store knows it, with the loaded value: digests at one accuracy, or a fingerprint.
struct Entry {
    ContentKey key;
    uint32_t folder = kNowhere;  // where the file is now (a folder id of this store in memory)
    uint32_t stored = kNowhere;  // the folder whose row holds the file's record in the file
    uint8_t length = 0;          // bytes of value in use; 0: nothing known
    bool isRemembered = false;   // told in this scan
    bool isSeen = false;         // among the files this scan collected
    bool isGone = false;         // to be left out of the file
    std::array<unsigned char, kBothLength> value{};
};

// A record of a folder's blob, read in place.
struct Record {
    ContentKey key;
    std::array<std::span<const unsigned char>, kValues> values;
};

void PutVarint(std::vector<unsigned char>& out, uint64_t value)
{
    for (; value >= 0x80; value >>= 7) out.push_back(static_cast<unsigned char>(value | 0x80));
    out.push_back(static_cast<unsigned char>(value));
}

uint64_t Zigzag(int64_t value) { return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63); }
int64_t Unzigzag(uint64_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

// Reads a folder's blob a record at a time; a blob that ends inside a record, or holds a value
// longer than any the store writes, is damage.
class RecordReader {
public:
    explicit RecordReader(std::span<const unsigned char> blob) : blob_(blob) {}

    bool Next(Record& record)
    {
        if (at_ == blob_.size()) return false;
        record.key.device = Varint();
        record.key.inode = Varint();
        record.key.size = Varint();
        record.key.modifiedNs = Unzigzag(Varint());
        record.key.changedNs = record.key.modifiedNs + Unzigzag(Varint());
        for (auto& value : record.values) {
            const std::size_t length = Byte();
            if (length > kMaxValue || length > blob_.size() - at_) throw SqliteFailure{SQLITE_CORRUPT};
            value = blob_.subspan(at_, length);
            at_ += length;
        }
        return true;
    }

private:
    unsigned char Byte()
    {
        if (at_ == blob_.size()) throw SqliteFailure{SQLITE_CORRUPT};
        return blob_[at_++];
    }
    uint64_t Varint()
    {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned char byte = Byte();
            value |= uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0) return value;
        }
        throw SqliteFailure{SQLITE_CORRUPT};
    }

    std::span<const unsigned char> blob_;
    std::size_t at_ = 0;
};

void PutRecord(std::vector<unsigned char>& out, const ContentKey& key,
               const std::array<std::span<const unsigned char>, kValues>& values)
{
    PutVarint(out, key.device);
    PutVarint(out, key.inode);
    PutVarint(out, key.size);
    PutVarint(out, Zigzag(key.modifiedNs));
    PutVarint(out, Zigzag(key.changedNs - key.modifiedNs));  // mostly the same time, or close to it
    for (const auto& value : values) {
        out.push_back(static_cast<unsigned char>(value.size()));
        out.insert(out.end(), value.begin(), value.end());
    }
}

std::span<const unsigned char> AsBytes(const std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string_view FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash + 1);
}

// A value of another length than its kind has is not used.
void ReadValue(std::span<const unsigned char> blob, int accuracy, Entry& entry)
{
    const std::size_t length = blob.size();
    const bool isValid = accuracy == kFingerprints
                             ? length == kFingerprintLength
                             : length == kFirstLength || length == kDecidingLength || length == kBothLength;
    entry.length = isValid ? static_cast<uint8_t>(length) : 0;
    if (isValid) std::memcpy(entry.value.data(), blob.data(), length);
}

std::span<const unsigned char> ValueOf(const Entry& entry) { return {entry.value.data(), entry.length}; }

// Digests are 16 or 32 bytes, or both, so a fingerprint's 24 never reads as digests.
RecalledDigests DigestsOf(const Entry& entry)
{
    RecalledDigests digests;
    if (entry.length == kFirstLength || entry.length == kBothLength) {
        digests.firstChunk.emplace();
        std::memcpy(digests.firstChunk->bytes.data(), entry.value.data(), kFirstLength);
    }
    if (entry.length == kDecidingLength || entry.length == kBothLength) {
        digests.deciding.emplace();
        std::memcpy(digests.deciding->bytes.data(), entry.value.data() + entry.length - kDecidingLength, kDecidingLength);
    }
    return digests;
}

void SetDigests(Entry& entry, const RecalledDigests& digests)
{
    entry.length = 0;
    if (digests.firstChunk) {
        std::memcpy(entry.value.data(), digests.firstChunk->bytes.data(), kFirstLength);
        entry.length += kFirstLength;
    }
    if (digests.deciding) {
        std::memcpy(entry.value.data() + entry.length, digests.deciding->bytes.data(), kDecidingLength);
        entry.length += kDecidingLength;
    }
}

void PutLittleEndian(unsigned char* at, uint64_t value, std::size_t bytes)
{
    for (std::size_t k = 0; k < bytes; ++k) at[k] = static_cast<unsigned char>(value >> (8 * k));
}

uint64_t GetLittleEndian(const unsigned char* at, std::size_t bytes)
{
    uint64_t value = 0;
    for (std::size_t k = 0; k < bytes; ++k) value |= uint64_t{at[k]} << (8 * k);
    return value;
}

std::optional<KeptFingerprint> FingerprintOf(const Entry& entry)
{
    if (entry.length != kFingerprintLength) return std::nullopt;
    const unsigned char* const at = entry.value.data();
    return KeptFingerprint{GetLittleEndian(at, 8), GetLittleEndian(at + 8, 8), static_cast<uint32_t>(GetLittleEndian(at + 16, 4)),
                           static_cast<uint32_t>(GetLittleEndian(at + 20, 4))};
}

void SetFingerprint(Entry& entry, const KeptFingerprint& fingerprint)
{
    unsigned char* const at = entry.value.data();
    PutLittleEndian(at, fingerprint.frequency, 8);
    PutLittleEndian(at + 8, fingerprint.layout, 8);
    PutLittleEndian(at + 16, fingerprint.width, 4);
    PutLittleEndian(at + 20, fingerprint.height, 4);
    entry.length = kFingerprintLength;
}

// Moves a store that cannot be used out of the way, with its log, so that a fresh one takes its place.
void SetAside(const std::string& path)
{
    std::rename(path.c_str(), (path + ".set-aside").c_str());
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
}

}  // namespace

struct ContentStore::Impl {
    enum class State { Closed, Usable, Unusable };

    std::string folder;
    ContentStoreLimits limits;

    // Look-ups of a loaded store share it; loading, remembering and writing have it alone.
    mutable std::shared_mutex mutex;
    State state = State::Closed;
    bool isWritten = false;
    int accuracy = 0;
    int valueIndex = -1;  // the value of each record loaded; -1: keys only
    std::unique_ptr<SqliteDatabase> db;
    EntryTable<Entry> entries;
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, uint32_t, ViewHash, std::equal_to<>> folderIds;
    std::vector<std::string> folderPaths;  // by id
    std::vector<uint32_t> idOfWalkFolder;  // by the walk's folder number: the folder's id + 1, 0: not yet
    std::vector<bool> dirty;               // by folder id: its row must be written again

    std::string Path() const { return folder + kContentStoreFile; }

    // What read takes from the entry of exactly this key in the store loaded with this column,
    // opening it on first use. read runs under the mutex: a Remember may move the entries.
    template <typename Value>
    Value Look(const ContentKey& key, int wanted, Value (*read)(const Entry&))
    {
        Value value{};
        Reading(wanted, [&] { value = ReadMatching(key, read); });
        return value;
    }

    // Runs read on the store loaded with this column under the lock, shared when the store is
    // open already; not at all when the store cannot serve this column.
    template <typename Read>
    void Reading(int wanted, const Read& read)
    {
        std::shared_lock shared(mutex);
        if (state == State::Usable) {
            if (accuracy == wanted) read();
            return;
        }
        shared.unlock();
        const std::lock_guard lock(mutex);
        if (EnsureOpen(wanted)) read();
    }

    // Called with the mutex held, shared or alone, on a usable store.
    template <typename Value>
    Value ReadMatching(const ContentKey& key, Value (*read)(const Entry&)) const
    {
        const Entry* const found = entries.Find(key.device, key.inode);
        return found == nullptr || found->key != key ? Value{} : read(*found);
    }

    // Runs change on the store loaded with this column, alone; running out of memory meanwhile
    // leaves the store unused for the rest of the scan.
    template <typename Change>
    void Tell(int wanted, Change change)
    {
        const std::lock_guard lock(mutex);
        if (!EnsureOpen(wanted)) return;
        try {
            change();
        } catch (const std::bad_alloc&) {
            Close();
            state = State::Unusable;
        }
    }

    // Opens and loads on first use; false when the store cannot serve this accuracy now.
    bool EnsureOpen(int wanted)
    {
        if (state == State::Usable) return wanted == accuracy;
        if (state == State::Unusable || ValueOfColumn(wanted) < 0) return false;
        return Open(wanted);
    }

    // Opens with the values of an accuracy, or with keys only (accuracy 0), enough to tidy up.
    bool Open(int wanted)
    {
        accuracy = wanted;
        valueIndex = ValueOfColumn(wanted);
        try {
            try {
                Load();
            } catch (const SqliteFailure& failure) {
                if (!failure.IsDamage()) throw;
                Close();
                SetAside(Path());
                Load();
            }
            state = State::Usable;
        } catch (...) {
            // Locked, read-only, out of space or memory, or damaged again: this scan goes without.
            Close();
            state = State::Unusable;
        }
        return state == State::Usable;
    }

    void Close()
    {
        db.reset();
        entries.Clear();
        folderIds = {};
        folderPaths = {};
        idOfWalkFolder = {};
        dirty = {};
    }

    void OpenFile()
    {
        if (!MakeCacheFolder(folder)) throw SqliteFailure{SQLITE_CANTOPEN};
        db = std::make_unique<SqliteDatabase>(Path());
        sqlite3_busy_timeout(db->Handle(), limits.busyTimeoutMs);
        // With the log, NORMAL keeps the file whole through a crash and only may lose the last
        // scan's write, which the next scan reads again; FULL would wait for the disk at every commit.
        db->Execute("PRAGMA synchronous = NORMAL");
        if (limits.maxPageCount > 0) db->Number("PRAGMA max_page_count = " + std::to_string(limits.maxPageCount));
        if (db->Number("PRAGMA user_version") == kStoreVersion) return;
        CreateSchema();
    }

    // An empty file gets the layout; any other file is not ours, or not of this version.
    void CreateSchema()
    {
        // Folder rows of a few kilobytes share large pages rather than taking a small one each; the
        // size takes effect only while the file is still empty.
        db->Execute("PRAGMA page_size = 32768");
        {
            SqliteTransaction transaction(*db);
            const int64_t version = db->Number("PRAGMA user_version");
            if (version == kStoreVersion) return;  // another scan made it meanwhile
            if (version != 0 || db->Number("SELECT count(*) FROM sqlite_schema") != 0) throw SqliteFailure{SQLITE_FORMAT};
            db->Execute(kSchema);
            db->Execute("PRAGMA user_version = " + std::to_string(kStoreVersion));
            transaction.Commit();
        }
        // The log lets a scan read while another writes; the setting stays with the file.
        db->Execute("PRAGMA journal_mode = WAL");
    }

    void Load()
    {
        OpenFile();
        db->Execute("BEGIN");
        try {
            LoadFolders();
            db->Execute("COMMIT");
        } catch (...) {
            sqlite3_exec(db->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void LoadFolders()
    {
        // The files are counted first, so that the table is made once at its size; a count larger
        // than its blob can hold (a record takes at least 9 bytes) is not believed.
        entries.Reserve(static_cast<std::size_t>(std::max<int64_t>(
            0, db->Number("SELECT coalesce(sum(min(count, coalesce(length(files), 0) / 9)), 0) FROM folders"))));
        SqliteStatement query = db->Prepare("SELECT path, files FROM folders");
        while (query.Step()) {
            const std::span<const unsigned char> path = query.Blob(0);
            const uint32_t id = FolderId(std::string_view(reinterpret_cast<const char*>(path.data()), path.size()));
            RecordReader records(query.Blob(1));
            Record record;
            while (records.Next(record)) {
                Entry entry;
                entry.key = record.key;
                entry.folder = id;
                entry.stored = id;
                if (valueIndex >= 0) ReadValue(record.values[static_cast<std::size_t>(valueIndex)], accuracy, entry);
                // A file in two rows (two scans saw it in two folders): the first stands, and the
                // other row is written again without it.
                if (!entries.Insert(entry).second) MarkDirty(id);
            }
        }
    }

    void MarkDirty(uint32_t id)
    {
        if (id >= dirty.size()) dirty.resize(id + 1, false);
        dirty[id] = true;
    }

    uint32_t FolderId(std::string_view path)
    {
        if (const auto it = folderIds.find(path); it != folderIds.end()) return it->second;
        const auto id = static_cast<uint32_t>(folderPaths.size());
        folderPaths.emplace_back(path);
        folderIds.emplace(std::string(path), id);
        return id;
    }

    // The store's id of a folder of the walk, looked up by path once per scan.
    uint32_t FolderIdOf(const FileFolder& folder)
    {
        if (folder.number == 0) return FolderId(folder.path);
        if (folder.number >= idOfWalkFolder.size()) idOfWalkFolder.resize(folder.number + 1, 0);
        uint32_t& known = idOfWalkFolder[folder.number];
        if (known == 0) known = FolderId(folder.path) + 1;
        return known - 1;
    }

    // The entry of a file told now, in folder: one of an earlier key is replaced by an empty one.
    Entry& Told(const ContentKey& key, const FileFolder& folder)
    {
        Entry fresh;
        fresh.key = key;
        Entry& entry = *entries.Insert(fresh).first;
        if (entry.key != key) {
            // The file changed: its record, with every value of the old key, goes.
            if (entry.stored != kNowhere) MarkDirty(entry.stored);
            entry = Entry{};
            entry.key = key;
        }
        entry.folder = FolderIdOf(folder);
        entry.isRemembered = true;
        return entry;
    }

    void Remember(const ContentKey& key, const FileFolder& folder, const std::optional<FirstChunkDigest>& firstChunk,
                  const std::optional<DecidingDigest>& deciding)
    {
        Entry& entry = Told(key, folder);
        RecalledDigests digests = DigestsOf(entry);
        if (firstChunk) digests.firstChunk = firstChunk;
        if (deciding) digests.deciding = deciding;
        SetDigests(entry, digests);
    }

    // Works out in memory which folders' rows a scan changed: files told, gone, replaced or moved.
    void WorkOutChanges(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles)
    {
        std::unordered_set<uint32_t> walked;
        for (const std::string& path : walkedFolders) {
            if (const auto it = folderIds.find(path); it != folderIds.end()) walked.insert(it->second);
        }
        // The files seen: a stored entry with another key is gone; one seen in another folder moves.
        constexpr std::size_t kAhead = 8;
        for (std::size_t k = 0; k < seenFiles.size(); ++k) {
            if (k + 2 * kAhead < seenFiles.size()) {
                const FileIdentity& later = seenFiles[k + 2 * kAhead].identity;
                entries.FetchSlot(later.device, later.inode);
            }
            if (k + kAhead < seenFiles.size()) {
                const FileIdentity& next = seenFiles[k + kAhead].identity;
                entries.FetchEntry(next.device, next.inode);
            }
            const FileEntry& file = seenFiles[k];
            if (!file.identity.isKnown) continue;
            Entry* const found = entries.Find(file.identity.device, file.identity.inode);
            if (found == nullptr) continue;
            Entry& entry = *found;
            entry.isSeen = true;
            if (entry.isRemembered) continue;
            if (ContentKeyOf(file) != entry.key) {
                entry.isGone = true;
                continue;
            }
            entry.folder = FolderIdOf(FileFolder(FolderOf(file.path), file.folder));
        }
        for (Entry& entry : entries.All()) {
            if (!entry.isSeen && !entry.isRemembered && walked.contains(entry.folder)) entry.isGone = true;
            const bool isChanged = entry.isGone || entry.isRemembered || entry.folder != entry.stored;
            if (!isChanged) continue;
            if (entry.stored != kNowhere) MarkDirty(entry.stored);
            if (!entry.isGone) MarkDirty(entry.folder);
        }
    }

    // The records of the changed folders' rows as the file holds them now (another scan may have
    // written them since this one loaded), by device and inode: the values this scan did not load
    // come from them, also for a file that moved from one of these folders to another.
    class StoredRecords {
    public:
        StoredRecords(SqliteDatabase& db, const Impl& store)
        {
            SqliteStatement read = db.Prepare("SELECT files FROM folders WHERE path = ?");
            for (uint32_t id = 0; id < store.dirty.size(); ++id) {
                if (!store.dirty[id]) continue;
                read.Bind(1, AsBytes(store.folderPaths[id]));
                if (read.Step()) {
                    const std::span<const unsigned char> stored = read.Blob(0);
                    blobs_.emplace_back(stored.begin(), stored.end());
                }
                read.Reset();
            }
            for (const std::vector<unsigned char>& blob : blobs_) {
                RecordReader reader(blob);
                Record record;
                while (reader.Next(record)) records_.emplace(Hash(record.key), record);
            }
        }

        // The values stored for exactly this key, none where there are none.
        std::array<std::span<const unsigned char>, kValues> ValuesOf(const ContentKey& key) const
        {
            const auto [first, last] = records_.equal_range(Hash(key));
            for (auto it = first; it != last; ++it) {
                if (it->second.key == key) return it->second.values;
            }
            return {};
        }

    private:
        static uint64_t Hash(const ContentKey& key) { return key.device * 0x9E3779B97F4A7C15ULL ^ key.inode; }

        std::vector<std::vector<unsigned char>> blobs_;
        std::unordered_multimap<uint64_t, Record> records_;
    };

    // Writes the rows of the folders a scan changed in one transaction; a failure leaves the file as
    // it was. A rescan that changed nothing does not touch the file.
    void Write(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles)
    {
        WorkOutChanges(walkedFolders, seenFiles);
        if (std::find(dirty.begin(), dirty.end(), true) == dirty.end()) {
            isWritten = true;
            return;
        }
        std::vector<std::vector<const Entry*>> members(dirty.size());
        for (const Entry& entry : entries.All()) {
            if (!entry.isGone && entry.folder < dirty.size() && dirty[entry.folder]) members[entry.folder].push_back(&entry);
        }
        SqliteTransaction transaction(*db);
        const StoredRecords stored(*db, *this);
        SqliteStatement put = db->Prepare("INSERT INTO folders(path, count, files) VALUES(?, ?, ?)"
                                          " ON CONFLICT(path) DO UPDATE SET count = excluded.count, files = excluded.files");
        SqliteStatement remove = db->Prepare("DELETE FROM folders WHERE path = ?");
        std::vector<unsigned char> blob;
        for (uint32_t id = 0; id < members.size(); ++id) {
            if (!dirty[id]) continue;
            const std::vector<const Entry*>& files = members[id];
            const std::string& path = folderPaths[id];
            if (files.empty()) {
                remove.Bind(1, AsBytes(path)).Run();
                continue;
            }
            blob.clear();
            for (const Entry* entry : files) {
                std::array<std::span<const unsigned char>, kValues> values = stored.ValuesOf(entry->key);
                if (valueIndex >= 0) values[static_cast<std::size_t>(valueIndex)] = ValueOf(*entry);
                PutRecord(blob, entry->key, values);
            }
            put.Bind(1, AsBytes(path)).Bind(2, static_cast<int64_t>(files.size())).Bind(3, blob).Run();
        }
        transaction.Commit();
        isWritten = true;
        CompactIfSparse(static_cast<int64_t>(entries.All().size()));
    }

    // Rows deleted here and there leave pages half empty that appended rows never fill again.
    void CompactIfSparse(int64_t rows)
    {
        try {
            const int64_t bytes = db->Number("PRAGMA page_count") * db->Number("PRAGMA page_size");
            if (bytes > 64 * 1024 && bytes > rows * 200) db->Execute("VACUUM");
        } catch (const SqliteFailure&) {
            // Another scan is reading: the next one compacts.
        }
    }
};

ContentStore::ContentStore(std::string folder, ContentStoreLimits limits) : impl_(std::make_unique<Impl>())
{
    impl_->folder = std::move(folder);
    impl_->limits = limits;
}

ContentStore::~ContentStore() = default;

bool ContentStore::Open(int accuracy)
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->EnsureOpen(accuracy);
}

bool ContentStore::OpenFingerprints()
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->EnsureOpen(kFingerprints);
}

bool ContentStore::IsWritten() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->isWritten;
}

RecalledDigests ContentStore::Recall(const ContentKey& key, int accuracy) const
{
    if (accuracy == kFingerprints) return {};
    return impl_->Look(key, accuracy, DigestsOf);
}

void ContentStore::RecallAll(std::span<const ContentKey> keys, int accuracy, std::span<RecalledDigests> recalled) const
{
    if (accuracy == kFingerprints) return;
    impl_->Reading(accuracy, [&] {
        for (std::size_t k = 0; k < keys.size(); ++k) recalled[k] = impl_->ReadMatching(keys[k], DigestsOf);
    });
}

void ContentStore::RememberAll(std::span<const ToldDigests> told, int accuracy)
{
    if (accuracy == kFingerprints) return;
    impl_->Tell(accuracy, [&] {
        for (const ToldDigests& t : told) impl_->Remember(t.key, t.folder, t.firstChunk, t.deciding);
    });
}

std::optional<KeptFingerprint> ContentStore::RecallFingerprint(const ContentKey& key) const
{
    return impl_->Look(key, kFingerprints, FingerprintOf);
}

void ContentStore::Remember(const ContentKey& key, const FileFolder& folder, int accuracy,
                            const std::optional<FirstChunkDigest>& firstChunk, const std::optional<DecidingDigest>& deciding)
{
    if (accuracy == kFingerprints) return;
    impl_->Tell(accuracy, [&] { impl_->Remember(key, folder, firstChunk, deciding); });
}

void ContentStore::RememberFingerprint(const ContentKey& key, const FileFolder& folder, const KeptFingerprint& fingerprint)
{
    if (fingerprint.width == 0 || fingerprint.height == 0) return;
    impl_->Tell(kFingerprints, [&] { SetFingerprint(impl_->Told(key, folder), fingerprint); });
}

void ContentStore::Finish(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->isWritten = false;
    // A scan that asked nothing (every size was unique, say) still drops the entries of gone files.
    if (impl_->state == Impl::State::Closed) impl_->Open(0);
    if (impl_->state == Impl::State::Usable) {
        try {
            impl_->Write(walkedFolders, seenFiles);
        } catch (...) {
            // Locked by another scan for too long, read-only, or the disk is full: nothing is written.
        }
    }
    impl_->Close();
    impl_->state = Impl::State::Closed;
}

bool ForgetContents(const std::string& folder, ContentStoreLimits limits)
{
    const std::string path = folder + kContentStoreFile;
    if (access(path.c_str(), F_OK) != 0) return true;
    try {
        SqliteDatabase db(path);
        sqlite3_busy_timeout(db.Handle(), limits.busyTimeoutMs);
        if (db.Number("PRAGMA user_version") != kStoreVersion) throw SqliteFailure{SQLITE_FORMAT};
        {
            SqliteTransaction transaction(db);
            db.Execute("DELETE FROM folders");
            transaction.Commit();
        }
        try {
            db.Execute("VACUUM");
        } catch (const SqliteFailure&) {
            // Emptied all the same; another scan is reading it.
        }
        return true;
    } catch (const SqliteFailure& failure) {
        if (!failure.IsDamage()) return false;
    }
    // Not a store of this version: nothing in it can be used, so it goes.
    SetAside(path);
    return true;
}

}  // namespace tallowmere
