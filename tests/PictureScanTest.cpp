// "Same picture, metadata may differ" through the whole scan: a folder where a catalogue rewrote
// the metadata of half of the copies, made at test time with the system's encoders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "match/PictureDataFinder.h"
#include "scan/DuplicateComparison.h"
#include "scan/FileCollection.h"
#include "scan/ContentMemory.h"
#include "scan/FolderHandles.h"
#include "scan/PictureDataSearch.h"
#include "scan/PictureDataSource.h"
#include "scan/RunScan.h"
#include "support/PhotoMaker.h"
#include "support/ChangingObserver.h"
#include "support/RecordingObserver.h"
#include "support/RunProcess.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::JpegWithMetadata;
using testing::kCatalogueA;
using testing::kCatalogueB;
using testing::TempTree;

// A group as the test reads it: its files and whether they are byte-identical.
using Group = std::pair<std::set<std::string>, GroupMatch>;

// Turns a scan's flat duplicate list into a set of groups, keyed by content rather than by group
// number, so two scans that number or order their groups differently still compare equal.
std::set<Group> GroupsOf(const std::vector<DuplicateEntry>& duplicates)
{
    std::map<int64_t, Group> groups;
    for (const DuplicateEntry& e : duplicates) {
        // The map's operator[] makes an empty group the first time a group number is seen.
        Group& group = groups[e.group];
        // An empty file set means this entry is the first of its group, so its match becomes the
        // group's match; every later entry of that group is checked against it on the next line.
        if (group.first.empty()) group.second = e.match;
        EXPECT_EQ(group.second, e.match) << "every file of a group carries its group's match";
        group.first.insert(e.path);
    }
    std::set<Group> out;
    // The group numbers are dropped here; only the file set and the match take part in the
    // comparison.
    for (auto& [number, group] : groups) out.insert(group);
    return out;
}

// The photos folder: originals, copies of them whose metadata a catalogue rewrote, byte copies,
// and photos that only look like a copy (re-encoded, one pixel changed, turned by the orientation
// tag, another photo of the same size).
class PictureScanTest : public ::testing::Test {
protected:
    // Builds the photos folder once for every test in the suite; photos_ is heap-owned and freed
    // in TearDownTestSuite, and expected_ keeps the bytes of each photo so later tests can rebuild
    // a file exactly.
    static void SetUpTestSuite()
    {
        photos_ = new TempTree;
        // work holds the intermediate files PhotoMaker needs; only what is passed to `file` lands
        // in the photos folder.
        const TempTree work;
        testing::PhotoMaker make(work);
        const std::string png = make.Png("a.png", "red-blue");
        const std::string jpeg = make.Encoded("a.jpg", png, "90");
        const std::string jpegA = JpegWithMetadata(jpeg, kCatalogueA, "3");
        // Writes each photo to the folder and records its bytes under the same relative name in
        // expected_.
        const auto file = [](const std::string& name, const std::string& bytes) {
            expected_[name] = bytes;
            photos_->File(name, bytes);
        };
        file("jpeg/original.jpg", jpegA);
        // Same bytes as original.jpg: the only pair in this folder that an exact scan groups.
        file("jpeg/copy.jpg", jpegA);
        // The same encoded picture as jpegA with another catalogue's metadata, so only a picture
        // scan can pair it with the original.
        file("jpeg/rated.jpg", JpegWithMetadata(jpeg, kCatalogueB, "5 stars, checked"));
        // Encoded from the same PNG at quality 80 instead of 90, so its pixel data differs and the
        // expected groups leave it out.
        file("jpeg/re-encoded.jpg", JpegWithMetadata(make.Encoded("b.jpg", png, "80"), kCatalogueA, "3"));
        file("jpeg/one-pixel.jpg",
             JpegWithMetadata(make.Encoded("c.jpg", make.Png("c.png", "red-blue", true), "90"), kCatalogueA, "3"));
        // The same pixel data as jpeg, but orientation 6 turns how it is shown; the expected
        // groups leave it out.
        file("jpeg/turned.jpg", testing::WithExifOrientation(jpeg, 6));
        file("jpeg/other.jpg",
             JpegWithMetadata(make.Encoded("d.jpg", make.Png("d.png", "green-yellow"), "90"), kCatalogueA, "3"));

        file("png/original.png", png);
        // The std::string length of 15 keeps the NUL between the keyword and the text, which a
        // plain C string would end at.
        file("png/tagged.png", testing::WithPngChunks(png, testing::PngChunk("tEXt", std::string("Comment\0rated 5", 15)) +
                                                              testing::PngChunk("eXIf", testing::MakeExifBlock(kCatalogueA))));
        file("png/one-pixel.png", make.Png("e.png", "red-blue", true));

        // a.webp is only a source for the two WebP photos below; it is never put in the photos
        // folder itself.
        make.Made("a.webp", {"/usr/bin/cwebp", "-quiet", "-q", "80", work.Path("a.png"), "-o", "OUT"});
        // The Exif payload is prefixed with the six-byte Exif header; the explicit length keeps
        // its two NULs.
        const std::string exif = make.Saved("exif.bin", std::string("Exif\0\0", 6) + testing::MakeExifBlock(kCatalogueA));
        // Metadata rewritten in place, to the byte: both copies have one size.
        const testing::ExifSpec redated{1, "Tallowmere", "Fixture Cam", "2021:07:05 12:34:56", "123", false};
        const std::string dated = make.Saved("dated.bin", std::string("Exif\0\0", 6) + testing::MakeExifBlock(redated));
        // Both WebP photos are muxed from the same a.webp and differ only in the Exif chunk they
        // carry.
        file("webp/exif.webp", make.Made("e.webp", {"/usr/bin/webpmux", "-set", "exif", exif, work.Path("a.webp"), "-o", "OUT"}));
        file("webp/dated.webp", make.Made("f.webp", {"/usr/bin/webpmux", "-set", "exif", dated, work.Path("a.webp"), "-o", "OUT"}));

        // Saves the source JPEG under the name plus ".jpg" and encodes it to HEIC at the given
        // quality.
        const auto heic = [&](const std::string& name, const std::string& source, const std::string& quality) {
            return make.Made(name, {"/usr/bin/heif-enc", "-q", quality, make.Saved(name + ".jpg", source), "-o", "OUT"});
        };
        const std::string heicJpeg = make.Encoded("h.jpg", png, "95");
        // original.heic and exif.heic share quality 50 and differ in metadata only;
        // re-encoded.heic uses 60, so its pixels differ and it stays out of every group.
        file("heic/original.heic", heic("a.heic", JpegWithMetadata(heicJpeg, kCatalogueA, "3"), "50"));
        file("heic/exif.heic", heic("b.heic", JpegWithMetadata(heicJpeg, kCatalogueB, "5"), "50"));
        file("heic/re-encoded.heic", heic("c.heic", JpegWithMetadata(heicJpeg, kCatalogueA, "3"), "60"));

        // Both GIF files carry the very same bytes, so they are Identical in either match mode.
        const std::string gif = make.Made("a.gif", {"/usr/bin/convert", work.Path("a.png"), "OUT"});
        file("gif/a.gif", gif);
        file("gif/b.gif", gif);

        // Files no parser knows are compared whole.
        file("other/a.tif", testing::MakeTiffRaw(8, 4, {}, 0, 0, 1));
        file("other/b.tif", testing::MakeTiffRaw(8, 4, {}, 0, 0, 1));
    }
    static void TearDownTestSuite()
    {
        delete photos_;
        photos_ = nullptr;
    }

    // Absolute path of a photo, the form DuplicateEntry.path takes in the expected groups.
    static std::string P(const std::string& name) { return photos_->Path(name); }

    // Scans the whole photos tree, subfolders included; the lower-case file names are found
    // through the upper-case patterns. Each setup gets its own PictureDataFinder, and setting
    // pictures to null leaves only byte comparison.
    static ScanSetup SetupFor(MatchMode mode, int accuracy)
    {
        ScanSetup setup;
        setup.lstFolders = {photos_->Root()};
        setup.isCheckSubFolders = true;
        setup.includeText = "*.JPG;*.PNG;*.WEBP;*.HEIC;*.GIF;*.TIF;";
        setup.options.sldMaxResults = 0;
        setup.options.chkCrashProtection = false;
        setup.options.matchMode = mode;
        ChooseAccuracy(setup.options, static_cast<Accuracy>(accuracy));
        setup.pictures = std::make_shared<PictureDataFinder>();
        return setup;
    }

    // Runs a full scan with fresh state and control; it requires at least one progress report,
    // whose last duplicate count must equal the number of duplicate entries.
    static std::set<Group> Scan(const ScanSetup& setup)
    {
        ScanParameters optionVariables;
        ScanState state;
        ScanControl control;
        testing::RecordingObserver observer;
        ScanClock clock;
        RunScan(setup, optionVariables, state, control, observer, clock);
        EXPECT_FALSE(control.isAborted);
        EXPECT_EQ(state.duplicates.size(), static_cast<std::size_t>(observer.progress.back().duplicates));
        return GroupsOf(state.duplicates);
    }

    static inline TempTree* photos_ = nullptr;
    static inline std::map<std::string, std::string> expected_;
};

TEST_F(PictureScanTest, SamePictureFindsEveryCopyAndTellsWhichDifferInMetadata)
{
    // The JPEG group is SamePicture although two of its members are byte copies: a group carries
    // one match, and any metadata difference makes it SamePicture. Re-encoded, one-pixel, turned
    // and other photos appear in no group.
    const std::set<Group> expected = {
        {{P("jpeg/original.jpg"), P("jpeg/copy.jpg"), P("jpeg/rated.jpg")}, GroupMatch::SamePicture},
        {{P("png/original.png"), P("png/tagged.png")}, GroupMatch::SamePicture},
        {{P("webp/exif.webp"), P("webp/dated.webp")}, GroupMatch::SamePicture},
        {{P("heic/original.heic"), P("heic/exif.heic")}, GroupMatch::SamePicture},
        {{P("gif/a.gif"), P("gif/b.gif")}, GroupMatch::Identical},
        {{P("other/a.tif"), P("other/b.tif")}, GroupMatch::Identical},
    };
    EXPECT_EQ(Scan(SetupFor(MatchMode::Picture, kAccuracyHigh)), expected);
    // A picture smaller than the accuracy value is compared whole at every setting.
    EXPECT_EQ(Scan(SetupFor(MatchMode::Picture, kAccuracyModerate)), expected);
}

// A memory of earlier scans that counts every use: it knows digests of whole files only.
class CountedMemory final : public ContentMemory {
public:
    // Every method only counts its call. Recall and RecallFingerprint give back nothing, so the
    // scan must compute every digest itself; uses is atomic and mutable because const methods
    // raise it, possibly from several threads.
    void Prepare(int) override { ++uses; }
    RecalledDigests Recall(const ContentKey&, int) const override
    {
        ++uses;
        return {};
    }
    void Remember(const ContentKey&, const FileFolder&, int, const std::optional<FirstChunkDigest>&,
                  const std::optional<DecidingDigest>&) override
    {
        ++uses;
    }
    void PrepareFingerprints() override { ++uses; }
    std::optional<KeptFingerprint> RecallFingerprint(const ContentKey&) const override
    {
        ++uses;
        return std::nullopt;
    }
    void RememberFingerprint(const ContentKey&, const FileFolder&, const KeptFingerprint&) override { ++uses; }
    void Finish(const std::vector<std::string>&, const std::vector<FileEntry>&) override { ++uses; }
    mutable std::atomic<int> uses{0};
};

TEST_F(PictureScanTest, SamePictureLeavesTheMemoryOfByteDigestsAlone)
{
    const auto memory = std::make_shared<CountedMemory>();
    ScanSetup setup = SetupFor(MatchMode::Picture, kAccuracyHigh);
    setup.memory = memory;
    // The same six groups as the first test; the memory does not change what a picture scan finds.
    EXPECT_EQ(Scan(setup).size(), 6U);
    // Zero means a picture scan made no call at all, not even Prepare or Finish.
    EXPECT_EQ(memory->uses.load(), 0);
    // A byte scan uses it.
    setup.options.matchMode = MatchMode::Exact;
    // The same setup object is reused with only the match mode changed, so the memory is the only
    // thing that differs in use.
    Scan(setup);
    EXPECT_GT(memory->uses.load(), 0);
}

TEST_F(PictureScanTest, ByteCopiesAloneAreIdenticalInEitherMode)
{
    const std::set<Group> copies = {
        {{P("jpeg/original.jpg"), P("jpeg/copy.jpg")}, GroupMatch::Identical},
        {{P("gif/a.gif"), P("gif/b.gif")}, GroupMatch::Identical},
        {{P("other/a.tif"), P("other/b.tif")}, GroupMatch::Identical},
    };
    // In exact mode rated.jpg has other bytes than the original, so the JPEG group shrinks to the
    // two byte copies and the PNG, WebP and HEIC pairs vanish.
    EXPECT_EQ(Scan(SetupFor(MatchMode::Exact, kAccuracyHigh)), copies);

    // Without the parsers there is nothing but bytes to compare.
    ScanSetup withoutParsers = SetupFor(MatchMode::Picture, kAccuracyHigh);
    // With no parsers, picture mode finds exactly what an exact scan finds.
    withoutParsers.pictures = nullptr;
    EXPECT_EQ(Scan(withoutParsers), copies);
}

TEST_F(PictureScanTest, CommandLineSaysHowEachGroupMatches)
{
    // Runs the scan program on the jpeg folder only, without its cache, asking for JSON output.
    const testing::ProcessResult r =
        testing::RunProcess(TALLOWMERE_SCAN_EXE, {"--json", "--no-cache", "--match", "picture", "--accuracy", "high",
                                                  photos_->Path("jpeg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"match\": \"same picture\""), std::string::npos) << r.out;
    // The jpeg folder's only group is the three-file SamePicture group, so "identical" must not
    // appear anywhere in the output.
    EXPECT_EQ(r.out.find("\"match\": \"identical\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rated.jpg"), std::string::npos) << r.out;
}

// --- Files that change between the walk and the comparison ------------------------------------

std::set<Group> PictureGroups(const std::string& root, const std::function<void()>& beforeComparison)
{
    // Runs the walk and the comparison as two separate calls so that beforeComparison, called by
    // ChangingObserver, can change the folder between them.
    ScanParameters parameters;
    parameters.filePattern = "*.jpg";
    parameters.accuracy = kAccuracyHigh;
    parameters.isCrashProtection = false;
    parameters.matchMode = MatchMode::Picture;
    parameters.pictures = std::make_shared<PictureDataFinder>();
    testing::ChangingObserver observer;
    observer.beforeComparison = beforeComparison;
    ScanControl control;
    ScanClock clock;
    std::vector<FileEntry> files;
    std::vector<DuplicateEntry> duplicates;
    // The walk records each file as it is at this moment; anything done by beforeComparison
    // happens after it.
    CollectFiles({FolderEntry{root, true}}, {}, parameters, control, observer, clock, files);
    FindDuplicates(files, parameters, control, observer, clock, duplicates);
    return GroupsOf(duplicates);
}

TEST_F(PictureScanTest, AFileReplacedAfterTheWalkIsNeitherFollowedNorWaitedOn)
{
    const TempTree tree;
    const std::string original = tree.File("original.jpg", expected_["jpeg/original.jpg"]);
    const std::string rated = tree.File("rated.jpg", expected_["jpeg/rated.jpg"]);
    const std::string copy = tree.File("copy.jpg", expected_["jpeg/original.jpg"]);
    // The baseline with nothing changed: all three photos form one SamePicture group.
    ASSERT_EQ(PictureGroups(tree.Root(), {}), (std::set<Group>{{{original, rated, copy}, GroupMatch::SamePicture}}));

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // Each change replaces rated.jpg after the walk: with a symlink to original.jpg, or with a
    // FIFO, which a reader opening it would wait on forever with no writer.
    const Change changes[] = {
        {"a link to its twin", [&] { ::unlink(rated.c_str()), ::symlink(original.c_str(), rated.c_str()); }},
        {"a FIFO", [&] { ::unlink(rated.c_str()), ::mkfifo(rated.c_str(), 0644); }},
    };
    for (const Change& change : changes) {
        // rated.jpg drops out, and the two byte copies left make the group Identical.
        EXPECT_EQ(PictureGroups(tree.Root(), change.make), (std::set<Group>{{{original, copy}, GroupMatch::Identical}}))
            << change.what;
        ::unlink(rated.c_str());
        tree.File("rated.jpg", expected_["jpeg/rated.jpg"]);
    }
}

TEST(PictureDataSearchTest, EndsWhenWorkersEndBeforeTheLastHasStarted)
{
    // Empty files need no open: the first workers are done before the others start.
    const std::vector<FileEntry> files(20 * 64);
    const PictureDataFinder finder;
    for (int k = 0; k < 200; ++k) {
        // Fresh handles and a fresh search each round; 200 rounds give a race between early and
        // late workers many chances to show.
        FolderHandles folders(16);
        PictureDataSearch search(files, finder, folders, 16);
        // A 10-second limit turns a hang into a failure instead of a stuck run.
        ASSERT_TRUE(search.WaitDone(std::chrono::seconds(10))) << "round " << k;
        // Take gives one result per file, in number the same as the input.
        EXPECT_EQ(search.Take().size(), files.size());
    }
}

// Picture data found slowly, a file at a time, counting the files it was asked for.
class SlowPictures final : public PictureDataSource {
public:
    // Each file costs 20 ms, so 400 files asked one after another would take 8 seconds; the answer
    // covers the whole file as the picture.
    PictureData Find(int, uint64_t size) const override
    {
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return WholeFilePicture(size);
    }
    mutable std::atomic<int> asked{0};
};

TEST(PictureScanStopTest, AStopIsHeardWhileThePictureDataIsFound)
{
    const TempTree tree;
    constexpr int kFiles = 400;
    // 400 files in one folder; the walk must find every one, as checked below.
    for (int k = 0; k < kFiles; ++k) tree.File(std::to_string(k) + ".jpg", TempTree::Bytes(100 + k, k));
    const auto pictures = std::make_shared<SlowPictures>();
    ScanParameters parameters;
    parameters.filePattern = "*.jpg";
    parameters.accuracy = kAccuracyHigh;
    parameters.isCrashProtection = false;
    parameters.matchMode = MatchMode::Picture;
    parameters.pictures = pictures;
    ScanControl control;
    testing::ChangingObserver observer;
    // The stop is asked for after the walk and before any picture data is found.
    observer.beforeComparison = [&] { control.isStopRequested = true; };
    ScanClock clock;
    std::vector<FileEntry> files;
    std::vector<DuplicateEntry> duplicates;
    CollectFiles({FolderEntry{tree.Root(), true}}, {}, parameters, control, observer, clock, files);
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kFiles));
    FindDuplicates(files, parameters, control, observer, clock, duplicates);
    EXPECT_EQ(observer.prompts, 1);
    // A stopped comparison reports no groups at all.
    EXPECT_TRUE(duplicates.empty());
    // The workers end between two files: most files were never asked for.
    EXPECT_LT(pictures->asked.load(), kFiles / 2);
}

}  // namespace
}  // namespace tallowmere
