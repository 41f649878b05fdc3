// The memory of what scans read, against real files found by the real walk and a real store file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cache/CacheFolder.h"
#include "cache/ContentStore.h"
#include "scan/ContentDigest.h"
#include "scan/FileCollection.h"
#include "scan/RunScan.h"
#include "scan/ScanOptions.h"
#include "support/RecordingObserver.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::RecordingObserver;
using testing::TempTree;

// Everything the walk finds below root, as a scan collects it.
std::vector<FileEntry> Walk(const std::string& root)
{
    // Sets the walk to go down into subfolders, to include read-only files and to keep only names
    // matching *.jpg, so the tests place their photos under .jpg names.
    ScanParameters parameters;
    parameters.isCheckSubFolders = true;
    parameters.isSearchReadOnly = true;
    parameters.filePattern = "*.jpg";
    ScanControl control;
    RecordingObserver observer;
    ScanClock clock;
    std::vector<FileEntry> files;
    // The walk starts from the single root given and an empty second list, and appends each match
    // to files. The control, observer and clock are local and discarded once the walk returns.
    CollectFiles({FolderEntry{root, true}}, {}, parameters, control, observer, clock, files);
    return files;
}

// Looks for an exact path match, one entry at a time. It throws rather than returning nothing, so
// a test that names a file the walk did not collect fails at once. The reference points into files
// and is valid only while that vector lives unchanged.
const FileEntry& Named(const std::vector<FileEntry>& files, const std::string& path)
{
    for (const FileEntry& file : files) {
        if (file.path == path) return file;
    }
    throw std::runtime_error("not collected: " + path);
}

// Keeps the path up to and including its last slash, so "/t/photos/a.jpg" gives "/t/photos/", the
// same form the tests pass to Finish as walked folders. A path with no slash gives an empty
// string, because npos + 1 wraps to 0.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Distinct digests for distinct seeds.
FirstChunkDigest First(int seed)
{
    // The "first " prefix keeps a seed's first-chunk input apart from its deciding input, which
    // uses "deciding ".
    const std::string text = "first " + std::to_string(seed);
    return DigestFirstChunk(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}
DecidingDigest Deciding(int seed)
{
    const std::string text = "deciding " + std::to_string(seed);
    return DigestDeciding(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// One scan's use of the store: everything walked is remembered with the digests of its seed.
void RememberAll(ContentStore& store, const std::vector<FileEntry>& files, int accuracy = kAccuracyHigh, int seed = 1)
{
    // Each walked file is assumed to have a content key, since the optional is dereferenced
    // unchecked. Its folder is stored as its parent path with a trailing slash.
    for (const FileEntry& file : files) {
        store.Remember(*ContentKeyOf(file), FolderOf(file.path), accuracy, First(seed), Deciding(seed));
    }
}

bool IsRecalled(ContentStore& store, const FileEntry& file, int accuracy = kAccuracyHigh)
{
    // Only the deciding digest counts, so an entry holding just a first-chunk digest reads as not
    // recalled.
    return store.Recall(*ContentKeyOf(file), accuracy).deciding.has_value();
}

// A fresh store object on the same folder, as the next scan opens it.
bool IsRecalledLater(const std::string& folder, const FileEntry& file, int accuracy = kAccuracyHigh)
{
    // A new object sees only what an earlier Finish wrote to disk, not what another live object
    // still holds in memory.
    ContentStore store(folder);
    return IsRecalled(store, file, accuracy);
}

// A connection of the test's own to the store file.
class RawStore {
public:
    // sqlite3_open creates the file when it is absent. The spoilers use this after removing the
    // store to build another database at the same path.
    explicit RawStore(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open " + path);
    }
    ~RawStore() { sqlite3_close(db_); }
    // Returns the SQLite result code unchecked. Most callers ignore it, and the locking test
    // compares it to SQLITE_OK.
    int Execute(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // The first column of the first row of a query; -1 when there is none.
    int64_t Count(const std::string& sql)
    {
        // The value stays -1 when preparing fails or no row comes back. sqlite3_finalize on a null
        // statement does nothing, so it runs on every path.
        sqlite3_stmt* statement = nullptr;
        int64_t value = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

// The members are built in the order they are declared, so tree exists before photos and cache are
// derived from it. photos is created on disk. cache is only a path that the store is left to
// create.
struct StoreFixture : ::testing::Test {
    TempTree tree;
    std::string photos = tree.Folder("photos");
    std::string cache = tree.Root() + "cache/";
    std::string StoreFile() const { return cache + kContentStoreFile; }

    // Plays one whole scan at high accuracy with seed 1. It returns its input, so a test can write
    // ScanOnce(Walk(photos)).
    std::vector<FileEntry> ScanOnce(const std::vector<FileEntry>& files)
    {
        ContentStore store(cache);
        RememberAll(store, files);
        // The empty list names no walked folder, so this call drops no entry of a vanished file.
        // The gone-files test depends on this.
        store.Finish({}, files);
        EXPECT_TRUE(store.IsWritten());
        return files;
    }
};

// --- Round trip ------------------------------------------------------------------------------------

TEST_F(StoreFixture, RecallsWhatAnEarlierScanRememberedAtItsAccuracy)
{
    tree.File("photos/a.jpg", "aaaa");
    tree.File("photos/b.jpg", "bbbb");
    const std::vector<FileEntry> files = Walk(photos);
    const FileEntry& a = Named(files, photos + "a.jpg");
    const FileEntry& b = Named(files, photos + "b.jpg");
    {
        ContentStore store(cache);
        store.Remember(*ContentKeyOf(a), photos, kAccuracyHigh, First(1), Deciding(1));
        // b gets only a first-chunk digest, which lets the later Remember show that a deciding
        // digest is merged in rather than replacing the entry.
        store.Remember(*ContentKeyOf(b), photos, kAccuracyHigh, First(2), std::nullopt);
        // A Recall made before Finish answers from what this object was told, not from disk.
        EXPECT_EQ(store.Recall(*ContentKeyOf(a), kAccuracyHigh).deciding, Deciding(1));  // before it is written
        store.Finish({photos}, files);
        ASSERT_TRUE(store.IsWritten());
    }
    {
        // Each block closes its store before the next opens, so every Recall here reads what the
        // previous Finish wrote.
        ContentStore store(cache);
        const RecalledDigests ra = store.Recall(*ContentKeyOf(a), kAccuracyHigh);
        EXPECT_EQ(ra.firstChunk, First(1));
        EXPECT_EQ(ra.deciding, Deciding(1));
        const RecalledDigests rb = store.Recall(*ContentKeyOf(b), kAccuracyHigh);
        EXPECT_EQ(rb.firstChunk, First(2));
        EXPECT_FALSE(rb.deciding);
        // The deciding digest learnt later joins the first chunk's.
        store.Remember(*ContentKeyOf(b), photos, kAccuracyHigh, std::nullopt, Deciding(2));
        store.Finish({photos}, files);
    }
    ContentStore store(cache);
    EXPECT_EQ(store.Recall(*ContentKeyOf(b), kAccuracyHigh).firstChunk, First(2));
    EXPECT_EQ(store.Recall(*ContentKeyOf(b), kAccuracyHigh).deciding, Deciding(2));
    // Another accuracy's signature is other bytes: nothing is known of it.
    ContentStore low(cache);
    // Seed 1 was stored under kAccuracyHigh only, so both slots are empty at kAccuracyLow.
    EXPECT_FALSE(low.Recall(*ContentKeyOf(a), kAccuracyLow).firstChunk);
    EXPECT_FALSE(low.Recall(*ContentKeyOf(a), kAccuracyLow).deciding);
}

TEST_F(StoreFixture, AccuraciesKeepTheirOwnDigestsOfOneFile)
{
    tree.File("photos/a.jpg", "aaaa");
    const std::vector<FileEntry> files = Walk(photos);
    for (const int accuracy : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
        ContentStore store(cache);
        // The accuracy constant doubles as the seed, so each level stores its own digests. A level
        // that read another level's slot would get the wrong value.
        RememberAll(store, files, accuracy, accuracy);
        store.Finish({photos}, files);
    }
    for (const int accuracy : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
        ContentStore store(cache);
        EXPECT_EQ(store.Recall(*ContentKeyOf(files[0]), accuracy).deciding, Deciding(accuracy)) << accuracy;
    }
}

// A picture's fingerprint sits beside the file's digests: a scan for similar photos and one for
// copies each keep what the other learnt, and a picture that could not be read is not kept.
TEST_F(StoreFixture, FingerprintsAreKeptBesideDigestsUnderTheSameKey)
{
    tree.File("photos/a.jpg", "aaaa");
    tree.File("photos/b.jpg", "bbbb");
    const std::vector<FileEntry> files = Walk(photos);
    const ContentKey a = *ContentKeyOf(Named(files, photos + "a.jpg"));
    const ContentKey b = *ContentKeyOf(Named(files, photos + "b.jpg"));
    // Any two distinct 64-bit values and non-zero last fields will do. The test only checks that
    // this exact value comes back.
    const KeptFingerprint print{0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL, 4000, 3000};
    ScanOnce(files);
    {
        ContentStore store(cache);
        store.RememberFingerprint(a, photos, print);
        // Zero in the last two fields is what this test treats as unread. The next block expects
        // nothing to be kept for b.
        store.RememberFingerprint(b, photos, KeptFingerprint{1, 2, 0, 0});  // not read
        EXPECT_EQ(store.RecallFingerprint(a), print);  // before it is written
        // ScanOnce wrote digests for a, but a store used only for fingerprints does not load them.
        // The checks after the second block show that this Finish still kept them on disk.
        EXPECT_FALSE(store.Recall(a, kAccuracyHigh).deciding) << "one scan asks for one kind";
        store.Finish({photos}, files);
        ASSERT_TRUE(store.IsWritten());
    }
    {
        ContentStore store(cache);
        EXPECT_EQ(store.RecallFingerprint(a), print);
        EXPECT_FALSE(store.RecallFingerprint(b));
        ContentKey changed = a;
        // Changing the status-change time by one nanosecond makes another key, so the fingerprint
        // is tied to the whole key and not just to the file's identity.
        changed.changedNs += 1;
        EXPECT_FALSE(store.RecallFingerprint(changed));
    }
    EXPECT_TRUE(IsRecalledLater(cache, files[0]));
    EXPECT_TRUE(IsRecalledLater(cache, files[1]));
    // Writing the digests again must not drop the fingerprint stored beside them.
    ScanOnce(files);  // digests told again
    EXPECT_EQ(ContentStore(cache).RecallFingerprint(a), print);

    EXPECT_TRUE(ForgetContents(cache));
    // Forgetting clears fingerprints as well as digests.
    EXPECT_FALSE(ContentStore(cache).RecallFingerprint(a));
}

// A folder renamed between scans: a scan that loads one kind of value moves the files' records
// with every kind, the other scan's fingerprints as well as its own digests.
TEST_F(StoreFixture, AMovedFolderKeepsEveryKindOfValue)
{
    tree.File("photos/one/a.jpg", "aaaa");
    const KeptFingerprint print{0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL, 4000, 3000};
    const std::vector<FileEntry> before = ScanOnce(Walk(photos));
    {
        ContentStore store(cache);
        store.RememberFingerprint(*ContentKeyOf(before[0]), photos + "one/", print);
        // Both the root and its one/ subfolder are named as walked, and a.jpg's entry sits under
        // one/.
        store.Finish({photos, photos + "one/"}, before);
        ASSERT_TRUE(store.IsWritten());
    }
    std::filesystem::rename(photos + "one", photos + "two");
    const std::vector<FileEntry> after = Walk(photos);
    ASSERT_EQ(after.size(), 1U);
    // Renaming keeps the device and inode, so the key is unchanged and only the folder differs.
    ASSERT_EQ(ContentKeyOf(after[0]), ContentKeyOf(before[0]));
    {
        ContentStore store(cache);
        // This scan loads high-accuracy digests only. The checks that follow show that the
        // fingerprint, which it never loaded, still moves with the record.
        ASSERT_TRUE(store.Open(kAccuracyHigh));
        store.Finish({photos, photos + "two/"}, after);
        ASSERT_TRUE(store.IsWritten());
    }
    EXPECT_EQ(ContentStore(cache).RecallFingerprint(*ContentKeyOf(after[0])), print);
    EXPECT_TRUE(IsRecalledLater(cache, after[0]));
    // A single folder row remains after the move, so the record was moved and not copied beside
    // the old one/ row.
    EXPECT_EQ(RawStore(StoreFile()).Count("SELECT count(*) FROM folders"), 1);
}

// --- Keys: a changed file is read again, a moved one is not ------------------------------------

// Rewrites a file in place with other bytes of the same length and puts its old times back, as
// `touch -r` would: only the status-change time tells.
void RewriteKeepingTimes(const std::string& path, const std::string& content)
{
    // The old times are saved before the rewrite so they can be put back.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The pause lets the rewrite get a status-change time that differs from the first write's on
    // file systems with coarse timestamps.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock tick of the first write
    // The new content has the same length as the old, so size gives nothing away either.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    // utimensat puts back the access and modification times. The status-change time cannot be set,
    // so it still moves.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(StoreFixture, KeysTellChangedFilesFromMovedOnes)
{
    // Each case changes the file in one way and states whether the next scan should still recall
    // it.
    struct Case {
        const char* what;
        std::function<std::string(const TempTree&, const std::string&)> change;  // returns the file's new path
        bool isRecalled;
    };
    const std::vector<Case> cases = {
        {"untouched", [](const TempTree&, const std::string& path) { return path; }, true},
        {"rewritten in place, old times put back",
         [](const TempTree&, const std::string& path) {
             RewriteKeepingTimes(path, "zzzz");
             return path;
         },
         false},
        {"replaced by a copy with the same bytes and times (a new inode)",
         [](const TempTree& tree, const std::string& path) {
             const std::string copy = tree.Path("copy.tmp");
             // The copy gets a new inode. It is given the original's times and then renamed over
             // the original, so the path, bytes and modification time all match the file the scan
             // saw.
             std::filesystem::copy_file(path, copy);
             struct stat before {};
             ::stat(path.c_str(), &before);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
             std::filesystem::rename(copy, path);
             return path;
         },
         false},
        {"its folder moved elsewhere",
         [](const TempTree& tree, const std::string&) {
             tree.Folder("photos/archive");
             // A rename inside one file system keeps the inode, so the key holds while the path
             // changes.
             std::filesystem::rename(tree.Path("photos/2023"), tree.Path("photos/archive/2023"));
             return tree.Path("photos/archive/2023/a.jpg");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own tree, photos folder and cache, hiding the fixture's, so no case
        // sees another's store.
        const TempTree tree;
        const std::string photos = tree.Folder("photos");
        const std::string cache = tree.Root() + "cache/";
        const std::string a = tree.File("photos/2023/a.jpg", "aaaa");
        {
            ContentStore store(cache);
            const std::vector<FileEntry> files = Walk(photos);
            RememberAll(store, files);
            // photos/2023/ is listed because a.jpg's entry is filed under that folder.
            store.Finish({photos, photos + "2023/"}, files);
        }
        // The modification time is read before the change and checked afterwards, which proves
        // every case left it alone. Only the status-change time or the inode can tell the cases
        // apart.
        const int64_t modifiedNs = Walk(photos)[0].modifiedNs;
        const std::string moved = c.change(tree, a);
        const std::vector<FileEntry> now = Walk(photos);
        ASSERT_EQ(Named(now, moved).modifiedNs, modifiedNs);
        EXPECT_EQ(IsRecalledLater(cache, Named(now, moved)), c.isRecalled);
        // A scan that walks the old place and the new keeps a moved file's entry.
        {
            ContentStore store(cache);
            // No Remember is made here, so this Finish only reconciles stored entries with the
            // current walk. The same expectation must still hold after it.
            store.Finish({photos, photos + "2023/", photos + "archive/", photos + "archive/2023/"}, now);
        }
        EXPECT_EQ(IsRecalledLater(cache, Named(now, moved)), c.isRecalled);
    }
}

// --- Entries of files that are gone --------------------------------------------------------------

TEST_F(StoreFixture, EntriesOfGoneFilesAreDroppedOnlyInFoldersTheScanWalked)
{
    const std::string walked = tree.Folder("photos/walked");
    const std::string other = tree.Folder("photos/other");
    const std::string gone = tree.File("photos/walked/gone.jpg", "1111");
    tree.File("photos/walked/kept.jpg", "2222");
    const std::string away = tree.File("photos/other/away.jpg", "3333");
    // All three files are remembered first, under the folders walked/ and other/.
    const std::vector<FileEntry> before = ScanOnce(Walk(photos));
    ::unlink(gone.c_str());
    ::unlink(away.c_str());

    // The next scan walks only one of the two folders (say the other was excluded or unreachable).
    const std::vector<FileEntry> now = Walk(walked);
    {
        ContentStore store(cache);
        // Only walked/ is named, so entries filed under other/ are outside this scan's reach, even
        // though its files are gone.
        store.Finish({walked}, now);
        ASSERT_TRUE(store.IsWritten());
    }
    EXPECT_FALSE(IsRecalledLater(cache, Named(before, gone)));
    EXPECT_TRUE(IsRecalledLater(cache, Named(before, walked + "kept.jpg")));
    EXPECT_TRUE(IsRecalledLater(cache, Named(before, away)));  // its folder was not walked
}

// --- Stores that cannot be used -----------------------------------------------------------------

TEST_F(StoreFixture, ADamagedStoreOrOneOfAnotherVersionIsSetAsideAndStartedAfresh)
{
    tree.File("photos/a.jpg", "aaaa");
    const std::vector<FileEntry> files = Walk(photos);
    // Each spoiler damages a good store file in its own way. Opening the store must then recall
    // nothing, set the file aside and still write a new store.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> spoilers = {
        {"garbage bytes", [](const std::string& path) { std::ofstream(path, std::ios::trunc) << TempTree::Bytes(9000, 7); }},
        {"another version", [](const std::string& path) { RawStore(path).Execute("PRAGMA user_version = 99"); }},
        {"the layout before fingerprints were kept",
         [](const std::string& path) {
             std::filesystem::remove(path);
             // This builds tables without fingerprint columns and marks them with user_version 2.
             RawStore(path).Execute(
                 "CREATE TABLE folders(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE);"
                 "CREATE TABLE files(folder INTEGER NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
                 " size INTEGER NOT NULL, modified INTEGER NOT NULL, changed INTEGER NOT NULL,"
                 " low BLOB, moderate BLOB, high BLOB); PRAGMA user_version = 2");
         }},
        {"a folder's records cut short",
         [](const std::string& path) { RawStore(path).Execute("UPDATE folders SET files = substr(files, 1, length(files) - 5)"); }},
        {"a folder's record holding a value longer than any kept",
         [](const std::string& path) { RawStore(path).Execute("UPDATE folders SET files = x'010203040500003100'"); }},
        {"another program's database",
         [](const std::string& path) {
             std::filesystem::remove(path);
             RawStore(path).Execute("CREATE TABLE notes(text)");
         }},
    };
    for (const auto& [what, spoil] : spoilers) {
        SCOPED_TRACE(what);
        // The file left by the previous case is removed, so the existence check proves that this
        // case set its own file aside.
        std::filesystem::remove(StoreFile() + ".set-aside");  // each case sets its own aside
        // A good store is written before each spoiling, so the damage is done to a real store
        // file.
        ScanOnce(files);
        spoil(StoreFile());
        ContentStore store(cache);
        EXPECT_FALSE(IsRecalled(store, files[0]));
        EXPECT_TRUE(std::filesystem::exists(StoreFile() + ".set-aside"));
        RememberAll(store, files);
        store.Finish({photos}, files);
        EXPECT_TRUE(store.IsWritten());
        EXPECT_TRUE(IsRecalledLater(cache, files[0]));
    }
}

// A folder's count of files only sizes the table the store loads into; one beyond reason is not
// believed, and the records are read all the same.
TEST_F(StoreFixture, AFolderCountBeyondItsRecordsIsNotBelieved)
{
    tree.File("photos/a.jpg", "aaaa");
    const std::vector<FileEntry> files = ScanOnce(Walk(photos));
    // Only the count column is changed, to far more than the one record the folder holds.
    RawStore(StoreFile()).Execute("UPDATE folders SET count = 4000000000000000");
    ContentStore store(cache);
    EXPECT_TRUE(IsRecalled(store, files[0]));
}

TEST_F(StoreFixture, AStoreThatCannotBeCreatedRecallsNothingAndNeverFails)
{
    tree.File("photos/a.jpg", "aaaa");
    const std::vector<FileEntry> files = Walk(photos);
    // A folder cannot be made under a regular file, whoever runs the test.
    const std::string blocker = tree.File("not-a-folder", "x");  // even root cannot make a folder under a file
    ContentStore store(blocker + "/cache/");
    // Open reports failure. Remember, Recall and Finish after it must still return normally.
    EXPECT_FALSE(store.Open(kAccuracyHigh));
    RememberAll(store, files);
    EXPECT_FALSE(IsRecalled(store, files[0]));
    store.Finish({photos}, files);
    EXPECT_FALSE(store.IsWritten());
    // Forgetting a store that was never made counts as success.
    EXPECT_TRUE(ForgetContents(blocker + "/cache/"));  // nothing there to forget
}

TEST_F(StoreFixture, AStoreLockedByAnotherScanIsReadButNotWritten)
{
    tree.File("photos/a.jpg", "aaaa");
    const std::vector<FileEntry> files = ScanOnce(Walk(photos));
    tree.File("photos/b.jpg", "bbbb");
    const std::vector<FileEntry> more = Walk(photos);
    {
        RawStore other(StoreFile());
        // The exclusive transaction holds the lock for as long as other lives, which covers the
        // store's whole use.
        ASSERT_EQ(other.Execute("BEGIN EXCLUSIVE"), SQLITE_OK);
        ContentStore store(cache, ContentStoreLimits{100, 0});
        EXPECT_TRUE(IsRecalled(store, files[0]));
        // Seed 2 is used so that a write getting through would show up as a changed deciding
        // digest for a.
        RememberAll(store, more, kAccuracyHigh, 2);
        const auto start = std::chrono::steady_clock::now();
        store.Finish({photos}, more);
        EXPECT_FALSE(store.IsWritten());
        // Finish must give up within five seconds rather than wait for the lock.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // other has closed, which ends its transaction, so this reads the store as the first ScanOnce
    // left it.
    EXPECT_EQ(ContentStore(cache).Recall(*ContentKeyOf(files[0]), kAccuracyHigh).deciding, Deciding(1));
    EXPECT_FALSE(IsRecalledLater(cache, Named(more, photos + "b.jpg")));
}

TEST_F(StoreFixture, AFullDiskLeavesTheStoreAsItWas)
{
    tree.File("photos/a.jpg", "aaaa");
    const std::vector<FileEntry> files = ScanOnce(Walk(photos));
    // Many more files than the few pages the store may still grow by.
    std::vector<FileEntry> many = files;
    // The 5000 extra entries differ from a.jpg only by inode and path. Their paths are spread over
    // 50 made-up folders, more0/ to more49/, and none of these files exist on disk.
    for (uint64_t k = 1; k <= 5000; ++k) {
        FileEntry file = files[0];
        file.identity.inode += k;
        file.path = photos + "more" + std::to_string(k % 50) + "/f" + std::to_string(k) + ".jpg";
        many.push_back(file);
    }
    {
        // These limits are the ones under which the many entries do not fit. The checks that
        // follow expect no write and the earlier store left intact.
        ContentStore store(cache, ContentStoreLimits{100, 8});
        RememberAll(store, many, kAccuracyHigh, 3);
        store.Finish({photos}, many);
        EXPECT_FALSE(store.IsWritten());
    }
    EXPECT_EQ(ContentStore(cache).Recall(*ContentKeyOf(files[0]), kAccuracyHigh).deciding, Deciding(1));
    EXPECT_FALSE(IsRecalledLater(cache, many[1]));
}

TEST_F(StoreFixture, AScanWithAnUnusableStoreFindsTheSameGroups)
{
    tree.File("photos/a.jpg", "same bytes");
    tree.File("photos/b.jpg", "same bytes");
    tree.File("photos/c.jpg", "other byte");
    ScanSetup setup;
    setup.lstFolders = {photos};
    setup.includeText = "*.jpg;";
    // Each run puts its own memory into the shared setup and resets it afterwards, so the next run
    // starts with no memory from this one.
    const auto run = [&](std::shared_ptr<ContentMemory> memory) {
        setup.memory = std::move(memory);
        ScanParameters optionVariables;
        ScanState state;
        ScanControl control;
        RecordingObserver observer;
        ScanClock clock;
        RunScan(setup, optionVariables, state, control, observer, clock);
        setup.memory.reset();
        EXPECT_FALSE(control.isAborted);
        EXPECT_FALSE(state.parameters.memory);  // let go with the scan
        std::vector<std::string> paths;
        // Each duplicate is written as its group number and path, so comparing the lists checks
        // both the grouping and the order.
        for (const DuplicateEntry& e : state.duplicates) paths.push_back(std::to_string(e.group) + " " + e.path);
        return paths;
    };
    const std::vector<std::string> without = run(nullptr);
    // a.jpg and b.jpg have the same bytes and form one group of two. c.jpg has bytes of its own
    // and is not listed.
    ASSERT_EQ(without.size(), 2U);
    std::filesystem::create_directories(cache);
    // The cache folder is made first so that these garbage bytes land where the store will look
    // for its file.
    std::ofstream(StoreFile(), std::ios::trunc) << TempTree::Bytes(5000, 3);
    auto damaged = std::make_shared<ContentStore>(cache);
    EXPECT_EQ(run(damaged), without);
    // A use count of one means the scan kept no copy of the pointer after it finished.
    EXPECT_EQ(damaged.use_count(), 1);
    // A store under a regular file cannot be created at all, and it must still give the same
    // groups.
    EXPECT_EQ(run(std::make_shared<ContentStore>(tree.File("file", "x") + "/cache/")), without);
}

// --- Two scans at once, many threads, forgetting ---------------------------------------------

TEST_F(StoreFixture, TwoScansAtOnceBothKeepWhatTheyLearnt)
{
    tree.File("photos/one/a.jpg", "aaaa");
    tree.File("photos/two/b.jpg", "bbbb");
    tree.File("photos/both.jpg", "cccc");
    const std::vector<FileEntry> one = Walk(photos + "one");
    const std::vector<FileEntry> two = Walk(photos + "two");
    const std::vector<FileEntry> both = Walk(photos);
    ContentStore first(cache);
    ContentStore second(cache);
    // Both stores are open before either finishes, so neither store's Finish is preceded by the
    // other's write.
    ASSERT_TRUE(first.Open(kAccuracyHigh));
    ASSERT_TRUE(second.Open(kAccuracyHigh));
    RememberAll(first, one);
    // both.jpg is remembered by both scans, so the two writes overlap on one file's entry.
    RememberAll(first, {Named(both, photos + "both.jpg")});
    RememberAll(second, two);
    RememberAll(second, {Named(both, photos + "both.jpg")});
    // The second Finish runs on another thread while the first runs here, so the two writes happen
    // at the same time.
    std::thread other([&] { second.Finish({photos + "two/"}, two); });
    first.Finish({photos + "one/"}, one);
    other.join();
    EXPECT_TRUE(first.IsWritten());
    EXPECT_TRUE(second.IsWritten());
    // both holds all three files, each from a different scan's walk or from both.
    for (const FileEntry& file : both) EXPECT_TRUE(IsRecalledLater(cache, file)) << file.path;
    // The file both added is one entry again once a scan has been through.
    ScanOnce(both);
    ContentStore after(cache);
    for (const FileEntry& file : both) EXPECT_TRUE(IsRecalled(after, file)) << file.path;
}

TEST_F(StoreFixture, RecallAndRememberFromManyThreads)
{
    std::vector<FileEntry> files;
    for (uint64_t k = 0; k < 4000; ++k) {
        // Each k gets its own path and inode, so every key differs. The keys are built without any
        // walk, and no such files exist.
        files.push_back(FileEntry{photos + "f" + std::to_string(k) + ".jpg", 100 + k, 1, 0, 0, FileIdentity{1, k + 1, true}, 2});
    }
    ContentStore store(cache);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes k = t, t+4, t+8 and so on, so each key is handled by exactly one
            // thread. The Recall before each Remember must find nothing yet.
            for (std::size_t k = t; k < files.size(); k += 4) {
                const ContentKey key = *ContentKeyOf(files[k]);
                EXPECT_FALSE(store.Recall(key, kAccuracyModerate).deciding);
                store.Remember(key, photos, kAccuracyModerate, First(static_cast<int>(k)), Deciding(static_cast<int>(k)));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    store.Finish({photos}, files);
    ContentStore later(cache);
    // Every 97th entry is checked, that is k = 0, 97 and on up to 3977, 42 in all, each in a fresh
    // store after Finish.
    for (std::size_t k = 0; k < files.size(); k += 97) {
        EXPECT_EQ(later.Recall(*ContentKeyOf(files[k]), kAccuracyModerate).deciding, Deciding(static_cast<int>(k)));
    }
}

TEST_F(StoreFixture, ForgetEmptiesTheStore)
{
    tree.File("photos/a.jpg", "aaaa");
    const std::vector<FileEntry> files = ScanOnce(Walk(photos));
    ASSERT_TRUE(IsRecalledLater(cache, files[0]));
    EXPECT_TRUE(ForgetContents(cache));
    EXPECT_FALSE(IsRecalledLater(cache, files[0]));
    // Forgetting must leave the cache usable, so a later scan writes and recalls as before.
    ScanOnce(files);  // and it is used again afterwards
    EXPECT_TRUE(IsRecalledLater(cache, files[0]));
}

// --- The folder and the digests ----------------------------------------------------------------

TEST(CacheFolderTest, FollowsTheXdgCacheHomeAndKeepsOthersOut)
{
    const TempTree tree;
    // The value is copied at once, because setenv may invalidate a pointer returned by getenv.
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    const std::string saved = savedXdg ? savedXdg : "";
    ::setenv("XDG_CACHE_HOME", tree.Path("xdg").c_str(), 1);
    EXPECT_EQ(DefaultCacheFolder(), tree.Path("xdg") + "/Tallowmere/");
    ::setenv("XDG_CACHE_HOME", "relative/path", 1);  // not absolute: ignored
    const char* home = std::getenv("HOME");
    // The fallback under $HOME is checked only when HOME is set to an absolute path. The slash is
    // added only when HOME lacks one at its end, which keeps the expected path free of a double
    // slash.
    if (home != nullptr && home[0] == '/') {
        const std::string slash = std::string(home).back() == '/' ? "" : "/";
        EXPECT_EQ(DefaultCacheFolder(), home + slash + ".cache/Tallowmere/");
    }
    // The caller's XDG_CACHE_HOME is restored, or removed if it was unset, so later tests see the
    // environment as it was.
    if (savedXdg) {
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }

    const std::string folder = tree.Path("new/deeper/Tallowmere/");
    // The folder is three levels deep and none of them exist yet, so the missing parents must be
    // created too.
    ASSERT_TRUE(MakeCacheFolder(folder));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(MakeCacheFolder(folder));
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U);
}

TEST(ContentDigestTest, DecidingDigestIsBlake3WhetherReadWholeOrInChunks)
{
    const std::string abc = "abc";
    const DecidingDigest whole = DigestDeciding(reinterpret_cast<const unsigned char*>(abc.data()), abc.size());
    const unsigned char expected[] = {0x64, 0x37, 0xb3, 0xac, 0x38, 0x46, 0x51, 0x33, 0xff, 0xb6, 0x3b,
                                      0x75, 0x27, 0x3a, 0x8d, 0xb5, 0x48, 0xc5, 0x58, 0x46, 0x5d, 0x79,
                                      0xdb, 0x03, 0xfd, 0x35, 0x9c, 0x6c, 0xd5, 0xbd, 0x9d, 0x85};
    // The digest of "abc" must equal this fixed 32-byte value.
    EXPECT_TRUE(std::equal(whole.bytes.begin(), whole.bytes.end(), expected));

    const std::string bytes = TempTree::Bytes(100000, 5);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    DecidingDigester digester;
    // The 4096-byte split feeds the input in two parts of unequal size. The result must still
    // equal the digest of the whole buffer.
    digester.Add(data, 4096);
    digester.Add(data + 4096, bytes.size() - 4096);
    EXPECT_EQ(digester.Finish(), DigestDeciding(data, bytes.size()));
    digester.Add(data, 10);  // starts over after Finish
    EXPECT_EQ(digester.Finish(), DigestDeciding(data, 10));
    // A first-chunk digest must change when its input shifts by one byte, and stay the same for
    // the same bytes.
    EXPECT_NE(DigestFirstChunk(data, 4096), DigestFirstChunk(data + 1, 4096));
    EXPECT_EQ(DigestFirstChunk(data, 4096), DigestFirstChunk(data, 4096));
}

}  // namespace
}  // namespace tallowmere
