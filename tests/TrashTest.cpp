// The desktop's Trash: home Trash in a fresh home, per-volume Trash folders, .trashinfo texts,
// unique names, and files that must stay where they are.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "fileops/DeleteFile.h"
#include "fileops/FileBatch.h"
#include "fileops/Trash.h"
#include "fileops/TrashInfo.h"
#include "support/FileOpsSupport.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::Exists;
using testing::ReadAll;
using testing::Scanned;
using testing::ScopedEnv;
using testing::TempTree;

// A fresh, empty home and no XDG_DATA_HOME, so the real Trash is never touched.
class TrashTest : public ::testing::Test {
protected:
    // Members are built in order: home comes from the tree, then the two variables use home, and
    // trashPath is the home Trash folder with a trailing slash.
    TempTree tree;
    std::string home = tree.Folder("home");
    // home ends with a slash and HOME is set without it, so "…/home/" becomes "…/home".
    ScopedEnv homeEnv{"HOME", home.substr(0, home.size() - 1)};
    // nullopt removes XDG_DATA_HOME for the test, so the home Trash falls back to HOME.
    ScopedEnv dataEnv{"XDG_DATA_HOME", std::nullopt};
    std::string trashPath = home + ".local/share/Trash/";
};

// lstat looks at a link itself rather than its target; the mask keeps the permission bits together
// with the setuid, setgid and sticky bits, so 0700 and 01777 can both be checked.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// "YYYY-MM-DDThh:mm:ss" and the closing line break.
bool IsDateTime(const std::string& text)
{
    // 'd' in the shape stands for any digit; every other character must match exactly, the closing
    // newline included.
    const std::string shape = "dddd-dd-ddTdd:dd:dd\n";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i];
        if (!ok) return false;
    }
    return true;
}

TEST_F(TrashTest, FileGoesToTheHomeTrashMadeInAFreshHome)
{
    const std::string file = tree.File("photos/IMG 1.jpg", "picture");
    // HomeTrashPath has no trailing slash, so it is compared with trashPath minus its last
    // character.
    ASSERT_EQ(Trash::HomeTrashPath(), trashPath.substr(0, trashPath.size() - 1));
    Trash trash;
    const FileOutcome outcome = SendToRecycleBin(Scanned(file), trash);

    ASSERT_EQ(outcome.status, FileStatus::Done);
    EXPECT_EQ(outcome.target, trashPath + "files/IMG 1.jpg");
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ReadAll(trashPath + "files/IMG 1.jpg"), "picture");
    // The Trash folder and its files and info folders are made with mode 0700.
    EXPECT_EQ(ModeOf(trashPath), 0700u);
    EXPECT_EQ(ModeOf(trashPath + "files"), 0700u);
    EXPECT_EQ(ModeOf(trashPath + "info"), 0700u);
    const std::string info = ReadAll(trashPath + "info/IMG 1.jpg.trashinfo");
    // The blank in "IMG 1.jpg" is kept in the file's name under files/ but is written as %20 in
    // the Path line.
    const std::string head = "[Trash Info]\nPath=" + tree.Root() + "photos/IMG%201.jpg\nDeletionDate=";
    ASSERT_EQ(info.substr(0, head.size()), head);
    EXPECT_TRUE(IsDateTime(info.substr(head.size()))) << info;
}

TEST_F(TrashTest, AbsoluteXdgDataHomeIsUsedAndARelativeOneIgnored)
{
    {
        // An absolute XDG_DATA_HOME moves the Trash to $XDG_DATA_HOME/Trash, and both of its
        // folders are made there.
        ScopedEnv data("XDG_DATA_HOME", tree.Root() + "data");
        EXPECT_EQ(Trash::HomeTrashPath(), tree.Root() + "data/Trash");
        const std::string file = tree.File("a.jpg", "a");
        Trash trash;
        EXPECT_EQ(trash.Send(Scanned(file)).status, FileStatus::Done);
        EXPECT_TRUE(Exists(tree.Root() + "data/Trash/files/a.jpg"));
        EXPECT_TRUE(Exists(tree.Root() + "data/Trash/info/a.jpg.trashinfo"));
    }
    // A relative value is ignored and the home Trash is used again.
    ScopedEnv relative("XDG_DATA_HOME", "data");
    EXPECT_EQ(Trash::HomeTrashPath(), trashPath.substr(0, trashPath.size() - 1));
}

TEST_F(TrashTest, NamesInTheTrashStayUnique)
{
    // A left-over .trashinfo without its file also holds its name.
    tree.File("home/.local/share/Trash/info/x(1).png.trashinfo", "stale");
    // The stale info holds "x(1).png", so the three x.png files get x.png, x(2).png and x(3).png,
    // and the stale file stays untouched.
    Trash trash;
    const std::string first = tree.File("a/x.png", "first");
    const std::string second = tree.File("b/x.png", "second");
    const std::string third = tree.File("c/x.png", "third");
    JobObserver observer;
    // One outcome per file, in the order given.
    const auto outcomes = SendFilesToTrash({Scanned(first), Scanned(second), Scanned(third)}, trash, observer);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].target, trashPath + "files/x.png");
    EXPECT_EQ(outcomes[1].target, trashPath + "files/x(2).png");
    EXPECT_EQ(outcomes[2].target, trashPath + "files/x(3).png");
    EXPECT_EQ(ReadAll(trashPath + "files/x(2).png"), "second");
    // The info for x(2).png records the second file's own path, so each name and its info stay
    // paired.
    EXPECT_NE(ReadAll(trashPath + "info/x(2).png.trashinfo").find("Path=" + tree.Root() + "b/x.png\n"),
              std::string::npos);
    EXPECT_EQ(ReadAll(trashPath + "info/x(1).png.trashinfo"), "stale");
}

TEST_F(TrashTest, OddNamesArriveExactlyAndArePercentEncoded)
{
    // The name has a leading dash, quotes, an apostrophe, a newline and two high bytes; it must
    // reach files/ byte for byte.
    const std::string name = std::string("-q \"it's\"\n\xff\xfe.jpg");
    const std::string file = tree.File(name, "odd");
    Trash trash;
    ASSERT_EQ(trash.Send(Scanned(file)).status, FileStatus::Done);
    EXPECT_EQ(ReadAll(trashPath + "files/" + name), "odd");
    const std::string info = ReadAll(trashPath + "info/" + name + ".trashinfo");
    // In the Path line the blank, quotes, newline and high bytes become %XX, while the apostrophe
    // stays as it is.
    EXPECT_NE(info.find("Path=" + tree.Root() + "-q%20%22it's%22%0A%FF%FE.jpg\n"), std::string::npos) << info;
}

TEST(TrashInfoTest, PercentEncoding)
{
    // Unreserved marks and the slash stay; '%' itself, reserved signs and the backslash become
    // %XX; a non-ASCII letter is encoded one %XX per byte of its UTF-8 form.
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b.jpg", "/a/b.jpg"},
        {"/a b/%.jpg", "/a%20b/%25.jpg"},
        {"/ü.jpg", "/%C3%BC.jpg"},
        {"/x#?&=+;,:@$[].jpg", "/x%23%3F%26%3D%2B%3B%2C%3A%40%24%5B%5D.jpg"},
        {"/-_.!~*'()", "/-_.!~*'()"},
        {"/\\", "/%5C"},
    };
    for (const auto& [path, encoded] : cases) EXPECT_EQ(PercentEncodePath(path), encoded) << path;
}

// The name is 254 characters, and with ".trashinfo" (10) its info file would need 264, over 255;
// the stem is cut to 241 so that 245 + 10 = 255.
TEST_F(TrashTest, ALongNameGetsAnInfoFileThatFits)
{
    const std::string name = std::string(250, 'n') + ".jpg";
    Trash trash;
    std::vector<std::string> kept;
    for (const char* folder : {"a/", "b/"}) {
        const FileOutcome outcome = trash.Send(Scanned(tree.File(folder + name, folder)));
        ASSERT_EQ(outcome.status, FileStatus::Done);
        kept.push_back(outcome.target.substr(outcome.target.rfind('/') + 1));
        EXPECT_LE(kept.back().size() + 10, 255u);
        EXPECT_TRUE(Exists(trashPath + "info/" + kept.back() + ".trashinfo"));
    }
    // The second file clashes with the first, so "(1)" is added and the stem shrinks by 3 to 238,
    // keeping the name at 245.
    EXPECT_EQ(kept[0], std::string(241, 'n') + ".jpg");
    EXPECT_EQ(kept[1], std::string(238, 'n') + "(1).jpg");
}

TEST_F(TrashTest, FilesThatChangedStayWhereTheyAreAndLeaveNoInfo)
{
    const std::string grown = tree.File("grown.jpg", "abc");
    // The scan records 3 bytes, then the file is rewritten with 4, so the size no longer matches.
    const ScannedFile grownScan = Scanned(grown);
    tree.File("grown.jpg", "abcd");

    const std::string touched = tree.File("touched.jpg", "abc");
    // The scan's modification time is moved by one nanosecond below, so it no longer matches the
    // file's.
    ScannedFile touchedScan = Scanned(touched);
    *touchedScan.modifiedNs += 1;

    const std::string target = tree.File("target.jpg", "abc");
    const std::string linked = tree.Path("linked.jpg");
    ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
    // Size 3 is the target's size, so only refusing the link itself can turn this into Changed.
    const ScannedFile linkedScan{linked, 3, std::nullopt};

    tree.File("real/inner.jpg", "abc");
    ASSERT_EQ(::symlink(tree.Path("real").c_str(), tree.Path("swapped").c_str()), 0);
    // "swapped" is a link to "real", so this path passes through a link on its way to the file.
    const ScannedFile throughLink{tree.Path("swapped/inner.jpg"), 3, std::nullopt};

    Trash trash;
    EXPECT_EQ(trash.Send(grownScan).status, FileStatus::Changed);
    EXPECT_EQ(trash.Send(touchedScan).status, FileStatus::Changed);
    EXPECT_EQ(trash.Send(linkedScan).status, FileStatus::Changed);
    EXPECT_EQ(trash.Send(throughLink).status, FileStatus::Changed);
    // A file that is gone is reported as Missing, not as Changed.
    EXPECT_EQ(trash.Send({tree.Path("gone.jpg"), 3, std::nullopt}).status, FileStatus::Missing);
    // Every refused file, and both the link and its target, stay in place, and no info file is
    // left behind.
    for (const auto& path : {grown, touched, target, linked, tree.Path("real/inner.jpg")}) EXPECT_TRUE(Exists(path));
    EXPECT_FALSE(Exists(trashPath + "info/grown.jpg.trashinfo"));
    EXPECT_FALSE(Exists(trashPath + "info/inner.jpg.trashinfo"));
}

TEST_F(TrashTest, ATrashThatIsALinkIsRefusedAndTheFileStays)
{
    const std::string elsewhere = tree.Folder("elsewhere");
    tree.Folder("home/.local/share");
    // The link stands where the home Trash folder would be; sending must refuse with NoTrash and
    // create nothing in the folder it points to.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (home + ".local/share/Trash").c_str()), 0);
    const std::string file = tree.File("keep.jpg", "keep");
    Trash trash;
    const FileOutcome outcome = trash.Send(Scanned(file));
    EXPECT_EQ(outcome.status, FileStatus::NoTrash);
    EXPECT_EQ(ReadAll(file), "keep");
    EXPECT_FALSE(Exists(elsewhere + "files"));
}

// Files on another file system go to that file system's own Trash folder, named relative to its top.
TEST_F(TrashTest, FilesOnAnotherFileSystemUseItsTopFolderTrash)
{
    const std::string volume = tree.Folder("volume");
    const std::string uid = std::to_string(::geteuid());
    // The lambda runs inside private mounts and returns "" when every check passes or a short
    // complaint otherwise; no value at all means no mount namespace is available.
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        // A failed tmpfs mount is returned as kNoMount and reported as the complaint.
        if (!testing::MountTmpfs(volume)) return testing::kNoMount;
        // No .Trash: $topdir/.Trash-$uid.
        const std::string file = tree.File("volume/sub/a b.jpg", "one");
        Trash trash;
        const FileOutcome outcome = trash.Send(Scanned(file));
        if (outcome.status != FileStatus::Done) return "plain volume: not done";
        if (outcome.target != volume + ".Trash-" + uid + "/files/a b.jpg") return "target " + outcome.target;
        if (ModeOf(volume + ".Trash-" + uid) != 0700) return "mode of .Trash-uid";
        const std::string info = ReadAll(volume + ".Trash-" + uid + "/info/a b.jpg.trashinfo");
        // On another file system the Path line is relative to the volume's top, with no leading
        // slash.
        if (info.find("\nPath=sub/a%20b.jpg\n") == std::string::npos) return "info: " + info;
        if (Exists(home + ".local/share/Trash/files/a b.jpg")) return "went home";

        // A sticky .Trash: $topdir/.Trash/$uid.
        ::mkdir((volume + ".Trash").c_str(), 0777);
        ::chmod((volume + ".Trash").c_str(), 01777);
        // Once a sticky, world-writable .Trash exists, a fresh Trash object uses the per-user
        // folder inside it.
        const std::string second = tree.File("volume/b.jpg", "two");
        Trash another;
        if (another.Send(Scanned(second)).target != volume + ".Trash/" + uid + "/files/b.jpg") return "sticky .Trash unused";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

// A search root named through a link to another file system (~/Pictures on a data disk): its files
// go to that file system's Trash, named relative to its top; below the root a link is still refused.
TEST_F(TrashTest, ARootLinkedToAnotherFileSystemUsesThatFileSystemsTrash)
{
    const std::string volume = tree.Folder("volume");
    const std::string uid = std::to_string(::geteuid());
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        if (!testing::MountTmpfs(volume)) return testing::kNoMount;
        // The Trash expected on the mounted volume: .Trash-uid at its top.
        const std::string trash = volume + ".Trash-" + uid + "/";
        tree.File("volume/photos/a.jpg", "a");
        tree.File("volume/b.jpg", "b");
        tree.File("volume/photos/real/c.jpg", "c");
        ::symlink((volume + "photos").c_str(), tree.Path("Pictures").c_str());
        ::symlink(volume.c_str(), tree.Path("Disk").c_str());
        ::symlink((volume + "photos/real").c_str(), (volume + "photos/inner").c_str());
        // The files as a scan of the linked roots lists them.
        const auto listed = [&](const std::string& root, const std::string& rest) {
            // rootLength is the length of the root as the scan named it through the link, so the
            // part after it is the path below the root.
            ScannedFile file = Scanned(tree.Path(root + "/" + rest));
            file.rootLength = tree.Path(root).size();
            return file;
        };

        Trash bin;
        // Pictures points at volume/photos, so a.jpg goes to the volume's Trash with Path
        // "photos/a.jpg" measured from the volume's top.
        const FileOutcome a = bin.Send(listed("Pictures", "a.jpg"));
        if (a.status != FileStatus::Done) return "root linked to a folder of the volume: not done";
        if (a.target != trash + "files/a.jpg") return "target " + a.target;
        if (ReadAll(trash + "files/a.jpg") != "a") return "a.jpg is not in the volume's Trash";
        if (ReadAll(trash + "info/a.jpg.trashinfo").find("\nPath=photos/a.jpg\n") == std::string::npos) return "info of a.jpg";
        // Disk points at the volume's top itself, so the Path is just "b.jpg".
        const FileOutcome b = bin.Send(listed("Disk", "b.jpg"));
        if (b.target != trash + "files/b.jpg") return "root linked to the volume's top: " + b.target;
        if (ReadAll(trash + "info/b.jpg.trashinfo").find("\nPath=b.jpg\n") == std::string::npos) return "info of b.jpg";
        // "inner" is a link below the root, so sending through it is refused and c.jpg stays where
        // it is.
        if (bin.Send(listed("Pictures", "inner/c.jpg")).status != FileStatus::Changed) return "a link below the root was followed";
        if (ReadAll(volume + "photos/real/c.jpg") != "c") return "c.jpg left its place";
        if (Exists(trashPath + "files/a.jpg") || Exists(trashPath + "files/b.jpg")) return "went home";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

TEST_F(TrashTest, ASharedTrashThatIsNotStickyOrIsALinkIsPassedOver)
{
    const std::string volume = tree.Folder("volume");
    const std::string uid = std::to_string(::geteuid());
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        if (!testing::MountTmpfs(volume)) return testing::kNoMount;
        ::mkdir((volume + ".Trash").c_str(), 0777);  // not sticky
        // The .Trash here is not sticky, so it is passed over for .Trash-uid, and no uid folder is
        // made inside it.
        const std::string file = tree.File("volume/a.jpg", "a");
        Trash trash;
        if (trash.Send(Scanned(file)).target != volume + ".Trash-" + uid + "/files/a.jpg") return "non-sticky used";
        if (Exists(volume + ".Trash/" + uid)) return "made a folder in a non-sticky .Trash";

        ::rmdir((volume + ".Trash").c_str());
        // The real folder is sticky, but .Trash is only a link to it, so .Trash-uid is used again.
        const std::string sticky = tree.Folder("volume/real");
        ::chmod(sticky.c_str(), 01777);
        ::symlink(sticky.c_str(), (volume + ".Trash").c_str());
        const std::string second = tree.File("volume/b.jpg", "b");
        Trash another;
        if (another.Send(Scanned(second)).target != volume + ".Trash-" + uid + "/files/b.jpg") return "linked .Trash used";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

}  // namespace
}  // namespace tallowmere
