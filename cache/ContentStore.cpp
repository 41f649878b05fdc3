#include "cache/ContentStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "cache/CacheFolder.h"
#include "cache/EntryTable.h"
#include "cache/SqliteDatabase.h"
#include "scan/ScanOptions.h"

namespace tallowmere {

namespace {

// The file's layout. A file of another version is set aside, never converted.
constexpr int64_t kStoreVersion = 2;

// One row per file. A file's digests at each accuracy are one blob in that accuracy's column: the
// first chunk's 16 bytes, the deciding 32, or both (48) in that order. A rowid table with no index:
// rows are only ever read all at once, and appended rows fill their pages.
constexpr const char* kSchema =
    "CREATE TABLE folders(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE);"
    "CREATE TABLE files(folder INTEGER NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, modified INTEGER NOT NULL, changed INTEGER NOT NULL,"
    " low BLOB, moderate BLOB, high BLOB);";

// The column of an accuracy; nothing is remembered at any other.
const char* ColumnOf(int accuracy)
{
    switch (accuracy) {
    case kAccuracyLow: return "low";
    case kAccuracyModerate: return "moderate";
    case kAccuracyHigh: return "high";
    default: return nullptr;
    }
}

constexpr uint32_t kNewFolder = 1u << 31;  // folder ids below are stored, from here on only in memory

constexpr std::size_t kFirstLength = sizeof(FirstChunkDigest::bytes);
constexpr std::size_t kDecidingLength = sizeof(DecidingDigest::bytes);

struct Entry {
    ContentKey key;
    int64_t rowid = 0;       // 0: not in the file yet
    uint32_t folder = 0;
    bool hasFirstChunk = false;
    bool hasDeciding = false;
    bool isRemembered = false;  // told in this scan
    bool isSeen = false;        // among the files this scan collected
    FirstChunkDigest firstChunk;
    DecidingDigest deciding;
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

void ReadValue(std::span<const unsigned char> blob, Entry& entry)
{
    entry.hasFirstChunk = blob.size() == kFirstLength || blob.size() == kFirstLength + kDecidingLength;
    entry.hasDeciding = blob.size() == kDecidingLength || blob.size() == kFirstLength + kDecidingLength;
    if (entry.hasFirstChunk) std::memcpy(entry.firstChunk.bytes.data(), blob.data(), kFirstLength);
    if (entry.hasDeciding) std::memcpy(entry.deciding.bytes.data(), blob.data() + blob.size() - kDecidingLength, kDecidingLength);
}

std::vector<unsigned char> ValueOf(const Entry& entry)
{
    std::vector<unsigned char> value;
    if (entry.hasFirstChunk) value.insert(value.end(), entry.firstChunk.bytes.begin(), entry.firstChunk.bytes.end());
    if (entry.hasDeciding) value.insert(value.end(), entry.deciding.bytes.begin(), entry.deciding.bytes.end());
    return value;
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
            ReadValue(query.Blob(7), entry);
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

    void Remember(const ContentKey& key, const FileFolder& folder, const std::optional<FirstChunkDigest>& firstChunk,
                  const std::optional<DecidingDigest>& deciding)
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
        if (firstChunk) {
            entry.firstChunk = *firstChunk;
            entry.hasFirstChunk = true;
        }
        if (deciding) {
            entry.deciding = *deciding;
            entry.hasDeciding = true;
        }
    }

    // Writes the scan's changes in one transaction; a failure leaves the file as it was.
    void Write(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles)
    {
        std::unordered_set<uint32_t> walked;
        for (const std::string& path : walkedFolders) {
            if (const auto it = folderIds.find(path); it != folderIds.end()) walked.insert(it->second);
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
        bool isAnyGone = !obsolete.empty();
        const auto removeRow = [&](int64_t rowid, const ContentKey& key) {
            remove.Bind(1, rowid);
            BindKey(remove, 2, key);
            remove.Run();
        };

        for (const StoredRow& row : obsolete) removeRow(row.rowid, row.key);
        // The files seen: a stored entry with another key is gone; one seen in another folder moves.
        for (const FileEntry& file : seenFiles) {
            if (!file.identity.isKnown) continue;
            Entry* const found = entries.Find(file.identity.device, file.identity.inode);
            if (found == nullptr) continue;
            Entry& entry = *found;
            entry.isSeen = true;
            if (entry.isRemembered || entry.rowid == 0) continue;
            if (ContentKeyOf(file) != entry.key) {
                removeRow(entry.rowid, entry.key);
                entry.rowid = 0;
                isAnyGone = true;
                continue;
            }
            const uint32_t seenFolder = FolderIdOf(FileFolder(FolderOf(file.path), file.folder));
            if (seenFolder == entry.folder) continue;
            move.Bind(1, folders.Stored(seenFolder)).Bind(2, entry.rowid);
            BindKey(move, 3, entry.key);
            move.Run();
            entry.folder = seenFolder;
            isAnyGone = true;
        }
        for (Entry& entry : entries.All()) {
            if (entry.isRemembered && entry.rowid == 0) {
                insert.Bind(1, folders.Stored(entry.folder));
                BindKey(insert, 2, entry.key);
                insert.Bind(7, ValueOf(entry)).Run();
            } else if (entry.isRemembered) {
                update.Bind(1, folders.Stored(entry.folder)).Bind(2, ValueOf(entry)).Bind(3, entry.rowid);
                BindKey(update, 4, entry.key);
                update.Run();
            } else if (!entry.isSeen && entry.rowid != 0 && walked.contains(entry.folder)) {
                removeRow(entry.rowid, entry.key);
                entry.rowid = 0;
                isAnyGone = true;
            }
        }
        if (isAnyGone) db->Execute("DELETE FROM folders WHERE id NOT IN (SELECT folder FROM files)");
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

bool ContentStore::IsWritten() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->isWritten;
}

RecalledDigests ContentStore::Recall(const ContentKey& key, int accuracy) const
{
    std::shared_lock shared(impl_->mutex);
    if (impl_->state != Impl::State::Usable) {
        shared.unlock();
        const std::lock_guard lock(impl_->mutex);
        if (!impl_->EnsureOpen(accuracy)) return {};
        return Find(key);
    }
    if (impl_->accuracy != accuracy) return {};
    return Find(key);
}

// Called with the mutex held, shared or alone, on a usable store.
RecalledDigests ContentStore::Find(const ContentKey& key) const
{
    const Entry* const found = impl_->entries.Find(key.device, key.inode);
    if (found == nullptr || found->key != key) return {};
    const Entry& entry = *found;
    RecalledDigests recalled;
    if (entry.hasFirstChunk) recalled.firstChunk = entry.firstChunk;
    if (entry.hasDeciding) recalled.deciding = entry.deciding;
    return recalled;
}

void ContentStore::Remember(const ContentKey& key, const FileFolder& folder, int accuracy,
                            const std::optional<FirstChunkDigest>& firstChunk, const std::optional<DecidingDigest>& deciding)
{
    const std::lock_guard lock(impl_->mutex);
    if (!impl_->EnsureOpen(accuracy)) return;
    try {
        impl_->Remember(key, folder, firstChunk, deciding);
    } catch (const std::bad_alloc&) {
        impl_->Close();
        impl_->state = Impl::State::Unusable;
    }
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
