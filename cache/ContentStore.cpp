#include "cache/ContentStore.h"

#include <unistd.h>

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
constexpr int64_t kStoreVersion = 3;

// One row per file. A file's digests at each accuracy are one blob in that accuracy's column: the
// first chunk's 16 bytes, the deciding 32, or both (48) in that order. A picture's fingerprint is
// a blob of 24 bytes: its two hashes and its width and height, little-endian. A rowid table with no
// index: rows are only ever read all at once, and appended rows fill their pages.
constexpr const char* kSchema =
    "CREATE TABLE folders(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE);"
    "CREATE TABLE files(folder INTEGER NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, modified INTEGER NOT NULL, changed INTEGER NOT NULL,"
    " low BLOB, moderate BLOB, high BLOB, fingerprint BLOB);";

// What a scan of similar photos loads in place of an accuracy's digests.
constexpr int kFingerprints = -1;

// The column of an accuracy, or of the fingerprints; nothing is remembered at any other.
const char* ColumnOf(int accuracy)
{
    switch (accuracy) {
    case kAccuracyLow: return "low";
    case kAccuracyModerate: return "moderate";
    case kAccuracyHigh: return "high";
    case kFingerprints: return "fingerprint";
    default: return nullptr;
    }
}

constexpr uint32_t kNewFolder = 1u << 31;  // folder ids below are stored, from here on only in memory

constexpr std::size_t kFirstLength = sizeof(FirstChunkDigest::bytes);
constexpr std::size_t kDecidingLength = sizeof(DecidingDigest::bytes);
constexpr std::size_t kBothLength = kFirstLength + kDecidingLength;
constexpr std::size_t kFingerprintLength = 24;

// The loaded column's blob of one file: digests at one accuracy, or a fingerprint.
struct Entry {
    ContentKey key;
    int64_t rowid = 0;       // 0: not in the file yet
    uint32_t folder = 0;
    uint8_t length = 0;         // bytes of value in use; 0: nothing known
    bool isRemembered = false;  // told in this scan
    bool isSeen = false;        // among the files this scan collected
    std::array<unsigned char, kBothLength> value{};
};

// A row of the file that is to go, deleted only while it still holds what was read.
struct StoredRow {
    int64_t rowid;
    ContentKey key;
};

std::span<const unsigned char> AsBytes(const std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string_view FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash + 1);
}

// A blob of another length than its column holds is not used.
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

// Binds the key to parameters first .. first + 4.
void BindKey(SqliteStatement& statement, int first, const ContentKey& key)
{
    statement.Bind(first, static_cast<int64_t>(key.device))
        .Bind(first + 1, static_cast<int64_t>(key.inode))
        .Bind(first + 2, static_cast<int64_t>(key.size))
        .Bind(first + 3, key.modifiedNs)
        .Bind(first + 4, key.changedNs);
}

constexpr const char* kKeyMatches = "device = ? AND inode = ? AND size = ? AND modified = ? AND changed = ?";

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
    const char* column = nullptr;
    std::unique_ptr<SqliteDatabase> db;
    EntryTable<Entry> entries;
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, uint32_t, ViewHash, std::equal_to<>> folderIds;
    std::vector<std::string> newFolders;  // id kNewFolder + k is newFolders[k]
    std::vector<uint32_t> idOfWalkFolder;  // by the walk's folder number: the folder's id + 1, 0: not yet
    std::vector<StoredRow> obsolete;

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
        if (state == State::Unusable || ColumnOf(wanted) == nullptr) return false;
        return Open(wanted);
    }

    // Opens with the values of an accuracy, or with keys only (accuracy 0), enough to tidy up.
    bool Open(int wanted)
    {
        accuracy = wanted;
        column = ColumnOf(wanted);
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
        newFolders = {};
        idOfWalkFolder = {};
        obsolete = {};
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
            LoadFiles();
            db->Execute("COMMIT");
        } catch (...) {
            sqlite3_exec(db->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void LoadFolders()
    {
        SqliteStatement query = db->Prepare("SELECT id, path FROM folders");
        while (query.Step()) {
            const std::span<const unsigned char> path = query.Blob(1);
            folderIds.emplace(std::string(reinterpret_cast<const char*>(path.data()), path.size()),
                              static_cast<uint32_t>(query.Int(0)));
        }
    }

    void LoadFiles()
    {
        entries.Reserve(static_cast<std::size_t>(db->Number("SELECT max(rowid) FROM files")));
        SqliteStatement query = db->Prepare(std::string("SELECT rowid, folder, device, inode, size, modified, changed, ") +
                                            (column ? column : "NULL") + " FROM files");
        while (query.Step()) {
            Entry entry;
            entry.rowid = query.Int(0);
            entry.folder = static_cast<uint32_t>(query.Int(1));
            entry.key = ContentKey{static_cast<uint64_t>(query.Int(2)), static_cast<uint64_t>(query.Int(3)),
                                   static_cast<uint64_t>(query.Int(4)), query.Int(5), query.Int(6)};
            ReadValue(query.Blob(7), accuracy, entry);
            const auto [found, isNew] = entries.Insert(entry);
            if (isNew) continue;
            // Two scans that finished at once may both have added the file: the later row stands.
            Entry& kept = *found;
            if (kept.rowid < entry.rowid) std::swap(kept, entry);
            obsolete.push_back(StoredRow{entry.rowid, entry.key});
        }
    }

    uint32_t FolderId(std::string_view path)
    {
        if (const auto it = folderIds.find(path); it != folderIds.end()) return it->second;
        const uint32_t id = kNewFolder + static_cast<uint32_t>(newFolders.size());
        newFolders.emplace_back(path);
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
            if (entry.rowid != 0) obsolete.push_back(StoredRow{entry.rowid, entry.key});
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

    // What a scan changed, worked out in memory before the file is touched.
    struct Changes {
        std::vector<StoredRow> removed;
        std::vector<Entry*> moved;    // rows whose folder is now entry->folder
        std::vector<Entry*> told;     // rows added or given new values
        bool IsEmpty() const { return removed.empty() && moved.empty() && told.empty(); }
    };

    Changes WorkOutChanges(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles)
    {
        std::unordered_set<uint32_t> walked;
        for (const std::string& path : walkedFolders) {
            if (const auto it = folderIds.find(path); it != folderIds.end()) walked.insert(it->second);
        }
        Changes changes;
        changes.removed = obsolete;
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
            if (entry.isRemembered || entry.rowid == 0) continue;
            if (ContentKeyOf(file) != entry.key) {
                changes.removed.push_back(StoredRow{entry.rowid, entry.key});
                entry.rowid = 0;
                continue;
            }
            const uint32_t seenFolder = FolderIdOf(FileFolder(FolderOf(file.path), file.folder));
            if (seenFolder == entry.folder) continue;
            entry.folder = seenFolder;
            changes.moved.push_back(&entry);
        }
        for (Entry& entry : entries.All()) {
            if (entry.isRemembered) {
                changes.told.push_back(&entry);
            } else if (!entry.isSeen && entry.rowid != 0 && walked.contains(entry.folder)) {
                changes.removed.push_back(StoredRow{entry.rowid, entry.key});
                entry.rowid = 0;
            }
        }
        return changes;
    }

    // Writes the scan's changes in one transaction; a failure leaves the file as it was. A rescan
    // that changed nothing does not touch the file.
    void Write(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles)
    {
        const Changes changes = WorkOutChanges(walkedFolders, seenFiles);
        if (changes.IsEmpty()) {
            isWritten = true;
            return;
        }
        SqliteTransaction transaction(*db);
        // Without an accuracy nothing was remembered, and the statements that write values never run.
        const std::string col = column ? column : "low";
        SqliteStatement remove = db->Prepare(std::string("DELETE FROM files WHERE rowid = ? AND ") + kKeyMatches);
        SqliteStatement insert = db->Prepare("INSERT INTO files(folder, device, inode, size, modified, changed, " + col +
                                             ") VALUES(?, ?, ?, ?, ?, ?, ?)");
        SqliteStatement update = db->Prepare("UPDATE files SET folder = ?, " + col + " = ? WHERE rowid = ? AND " + kKeyMatches);
        SqliteStatement move = db->Prepare(std::string("UPDATE files SET folder = ? WHERE rowid = ? AND ") + kKeyMatches);
        FolderResolver folders(*this);
        for (const StoredRow& row : changes.removed) {
            remove.Bind(1, row.rowid);
            BindKey(remove, 2, row.key);
            remove.Run();
        }
        for (const Entry* entry : changes.moved) {
            move.Bind(1, folders.Stored(entry->folder)).Bind(2, entry->rowid);
            BindKey(move, 3, entry->key);
            move.Run();
        }
        for (const Entry* entry : changes.told) {
            if (entry->rowid == 0) {
                insert.Bind(1, folders.Stored(entry->folder));
                BindKey(insert, 2, entry->key);
                insert.Bind(7, ValueOf(*entry)).Run();
                continue;
            }
            update.Bind(1, folders.Stored(entry->folder)).Bind(2, ValueOf(*entry)).Bind(3, entry->rowid);
            BindKey(update, 4, entry->key);
            update.Run();
        }
        if (!changes.removed.empty() || !changes.moved.empty()) {
            db->Execute("DELETE FROM folders WHERE id NOT IN (SELECT folder FROM files)");
        }
        transaction.Commit();
        isWritten = true;
        CompactIfSparse(StoredRows());
    }

    // The rows the file holds after a write, counted in memory rather than by a scan of the table.
    int64_t StoredRows()
    {
        int64_t rows = 0;
        for (const Entry& entry : entries.All()) rows += entry.isRemembered || entry.rowid != 0 ? 1 : 0;
        return rows;
    }

    // Folder ids in the file for ids in memory: a new folder is looked up (another scan may have added
    // it) or added, once.
    class FolderResolver {
    public:
        explicit FolderResolver(Impl& store)
            : store_(store), find_(store.db->Prepare("SELECT id FROM folders WHERE path = ?")),
              add_(store.db->Prepare("INSERT INTO folders(path) VALUES(?)"))
        {
        }

        int64_t Stored(uint32_t id)
        {
            if (id < kNewFolder) return id;
            if (const auto it = resolved_.find(id); it != resolved_.end()) return it->second;
            const std::string& path = store_.newFolders[id - kNewFolder];
            find_.Bind(1, AsBytes(path));
            int64_t stored = find_.Step() ? find_.Int(0) : 0;
            find_.Reset();
            if (stored == 0) {
                add_.Bind(1, AsBytes(path)).Run();
                stored = sqlite3_last_insert_rowid(store_.db->Handle());
            }
            resolved_.emplace(id, stored);
            return stored;
        }

    private:
        Impl& store_;
        SqliteStatement find_;
        SqliteStatement add_;
        std::unordered_map<uint32_t, int64_t> resolved_;
    };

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
            db.Execute("DELETE FROM files; DELETE FROM folders");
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
