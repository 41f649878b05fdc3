// Each picture is drawn once (seeded plasma, 640 x 480) and written in one format, then saved four
// times: the catalogue's first version, a byte copy of it, and two copies whose EXIF and XMP were
// rewritten (another date, camera model, rating). One picture in eight also gets a re-encoded copy,
// which shows nearly the same but is another picture. HEIC copies are encoded from JPEGs carrying
// the metadata, which heif-enc keeps as the Exif item.

#include "bench/MetadataPhotos.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "tests/support/PhotoFixtures.h"
#include "tests/support/RunProcess.h"

namespace tallowmere::bench {

namespace {

enum class Kind { Jpeg, Png, Heic };

// One placed file as the truth files record it; content and picture are numbers starting at 1,
// given out by PhotoTreeWriter.
struct Written {
    std::string relPath;
    uint64_t size = 0;
    std::string format;
    int64_t content = 0;  // equal for byte-identical files
    int64_t picture = 0;  // equal for files that show the same picture
};

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Creates the parent folders first and replaces any earlier file; throws if the bytes cannot be
// flushed.
void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The first element is the program and the rest its arguments, so command must not be empty; a
// non-zero exit throws with the program's error output.
void Run(const std::vector<std::string>& command)
{
    const auto result = testing::RunProcess(command.front(), {command.begin() + 1, command.end()});
    if (result.exitCode != 0) throw std::runtime_error(command.front() + " failed: " + result.err);
}

// Rating is version % 6, so versions 0, 1 and 2 differ in both rating and label.
std::string XmpPacket(int version)
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description xmp:Rating='" + std::to_string(version % 6) +
           "' xmp:Label='catalogue pass " + std::to_string(version) + "'/></rdf:RDF></x:xmpmeta>";
}

// Day is 10 + picture % 18 (10 to 27) and seconds are 10 + version, so picture 20 at version 1
// gets "2024:05:12 12:00:11"; the model and the flag also change with the version.
testing::ExifSpec Exif(int64_t picture, int version)
{
    const std::string second = std::to_string(10 + version);
    return {1, "Tallowmere", version == 0 ? "Bench Cam" : "Bench Cam rev " + std::to_string(version),
            "2024:05:" + std::to_string(10 + picture % 18) + " 12:00:" + second, std::to_string(version * 7), version % 2 == 1};
}

// A JPEG whose metadata is the given version: EXIF and XMP after its JFIF header.
std::string JpegVersion(const std::string& jpeg, int64_t picture, int version)
{
    // The explicit lengths keep the trailing NUL bytes of each segment's identifier, which a
    // string built from a C literal would drop.
    return testing::WithJpegSegments(
        jpeg, testing::JpegSegment(0xE1, std::string("Exif\0\0", 6) + testing::MakeExifBlock(Exif(picture, version))) +
                  testing::JpegSegment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + XmpPacket(version)));
}

std::string PngVersion(const std::string& png, int64_t picture, int version)
{
    // The explicit length keeps the NUL separators after the keyword, which a C literal would cut
    // off.
    return testing::WithPngChunks(png, testing::PngChunk("eXIf", testing::MakeExifBlock(Exif(picture, version))) +
                                       testing::PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + XmpPacket(version)));
}

// Meant for one Write call; it keeps a reference to the options, which must outlive it, and reuses
// fixed file names in work_ for every encoder run.
class PhotoTreeWriter {
public:
    PhotoTreeWriter(const TreeOptions& options, std::filesystem::path work) : options_(options), work_(std::move(work)) {}

    std::vector<Written> Write()
    {
        // One picture becomes four files, and every eighth a fifth, so a quarter of fileCount
        // pictures (at least one) are drawn; the size check runs only before each picture, so the
        // count can pass fileCount: fileCount 3 gives 1 picture and 4 files, fileCount 10 gives 2
        // pictures and 8 files.
        const int64_t pictures = std::max<int64_t>(1, options_.fileCount / 4);
        for (int64_t p = 0; p < pictures && static_cast<int64_t>(written_.size()) < options_.fileCount; ++p) WritePicture(p);
        return written_;
    }

private:
    void WritePicture(int64_t p)
    {
        // Kinds cycle Jpeg, Png, Heic with p, which relies on the order of the Kind values.
        const Kind kind = static_cast<Kind>(p % 3);
        const std::string base = (work_ / ("base" + std::to_string(p) + ".png")).string();
        // The seed mix gives each picture of a seed its own plasma, and leaving out the date and
        // time chunks keeps the base PNG's bytes the same from run to run.
        Run({"/usr/bin/convert", "-size", "640x480", "-seed", std::to_string(options_.seed * 7919 + p), "plasma:",
             "-define", "png:exclude-chunks=date,time", "png24:" + base});
        const std::string encoded = kind == Kind::Png ? ReadAll(base) : Encode(base, "jpg", "90");
        const int64_t picture = nextPicture_++;
        // Both version-0 copies have the same bytes and so the same content number; all four share
        // one picture number.
        for (int version : {0, 0, 1, 2}) Place(p, kind, Version(kind, encoded, p, version), picture);
        if (p % 8 == 7) {
            // PNG: the same pixels compressed another way, which is other picture data all the same.
            const std::string reencoded = kind == Kind::Png ? Encode(base, "png", "91") : Encode(base, "jpg", "85");
            // HEIC gets another quality here as well, so its re-encoded copy also differs from the
            // first version; Jpeg and Png ignore that argument.
            Place(p, kind, Version(kind, reencoded, p, 0, "60"), nextPicture_++);
        }
    }

    std::string Encode(const std::string& from, const std::string& extension, const std::string& quality)
    {
        const std::string out = (work_ / ("encoded." + extension)).string();
        Run({"/usr/bin/convert", from, "-quality", quality, out});
        return ReadAll(out);
    }

    // The file bytes of one metadata version; the same version of one picture gives the same bytes.
    // encoded: the PNG for a PNG, else the JPEG (a HEIC is encoded from it).
    std::string Version(Kind kind, const std::string& encoded, int64_t p, int version,
                        const std::string& heicQuality = "50")
    {
        if (kind == Kind::Png) return PngVersion(encoded, p, version);
        const std::string withMetadata = JpegVersion(encoded, p, version);
        if (kind == Kind::Jpeg) return withMetadata;
        // The key holds everything the HEIC depends on, so the second version-0 copy returns the
        // stored bytes and heif-enc runs once for it.
        const auto key = std::make_tuple(p, version, heicQuality, withMetadata.size());
        if (const auto known = heic_.find(key); known != heic_.end()) return known->second;
        const std::filesystem::path source = work_ / "source.jpg";
        const std::filesystem::path out = work_ / "out.heic";
        WriteAll(source, withMetadata);
        Run({"/usr/bin/heif-enc", "-q", heicQuality, source.string(), "-o", out.string()});
        return heic_[key] = ReadAll(out);
    }

    void Place(int64_t p, Kind kind, const std::string& bytes, int64_t picture)
    {
        // Indexed by the Kind value, so this order must match the enum.
        static const char* const kExtensions[] = {"jpg", "png", "heic"};
        const std::string extension = kExtensions[static_cast<int>(kind)];
        // written_.size() spreads files over album0 to album6 and, used again in the name, keeps
        // every path unique.
        const std::string rel = "album" + std::to_string(written_.size() % 7) + "/IMG_" + std::to_string(p) + "_" +
                                std::to_string(written_.size()) + "." + extension;
        WriteAll(options_.outDir / rel, bytes);
        // The proposed number is computed before the insert, so new byte strings get 1, 2, 3 in
        // order, while repeated bytes keep the number they already have.
        auto [content, isNew] = contents_.try_emplace(bytes, static_cast<int64_t>(contents_.size()) + 1);
        (void)isNew;
        written_.push_back({rel, bytes.size(), extension, content->second, picture});
    }

    const TreeOptions& options_;
    std::filesystem::path work_;
    std::vector<Written> written_;
    std::map<std::string, int64_t> contents_;  // bytes to content number
    std::map<std::tuple<int64_t, int, std::string, std::size_t>, std::string> heic_;
    // Picture numbers start at 1 and grow by one for each base picture and each re-encoded copy.
    int64_t nextPicture_ = 1;
};

}  // namespace

std::filesystem::path PictureTruthPathFor(const TreeOptions& options)
{
    // Same folder and stem as the truth file, with its extension replaced.
    std::filesystem::path truth = TruthPathFor(options);
    return truth.replace_extension(".pictures");
}

TreeSummary GenerateMetadataPhotoTree(const TreeOptions& options)
{
    // Refuses to write over files already in outDir.
    if (std::filesystem::exists(options.outDir) && !std::filesystem::is_empty(options.outDir)) {
        throw std::runtime_error(options.outDir.string() + " exists and is not empty");
    }
    std::filesystem::create_directories(options.outDir);
    const std::filesystem::path work = options.outDir.lexically_normal().parent_path() /
                                       (".gentree-work-" + std::to_string(options.seed));
    std::filesystem::create_directories(work);
    std::vector<Written> files;
    // The work folder is removed on success and on any exception, which is then rethrown.
    try {
        files = PhotoTreeWriter(options, work).Write();
    } catch (...) {
        std::filesystem::remove_all(work);
        throw;
    }
    std::filesystem::remove_all(work);

    TreeSummary summary;
    summary.truthPath = TruthPathFor(options);
    std::ofstream truth(summary.truthPath, std::ios::binary | std::ios::trunc);
    // Every row has flip 0 and flags "-", since no byte of these files is inverted.
    truth << "# tallowmere-gentree truth: seed=" << options.seed << " kind=photos files=" << files.size() << "\n"
          << "# content<TAB>flip<TAB>size<TAB>format<TAB>flags<TAB>path\n"
          << "# content: files with equal content are identical; which show the same picture: "
          << PictureTruthPathFor(options).filename().string() << "\n";
    std::ofstream pictures(PictureTruthPathFor(options), std::ios::binary | std::ios::trunc);
    pictures << "# picture<TAB>content<TAB>path: files with equal picture show the same picture (their metadata may "
                "differ); equal content means identical bytes\n";
    std::map<int64_t, int64_t> perContent;
    for (const Written& file : files) {
        truth << file.content << "\t0\t" << file.size << '\t' << file.format << "\t-\t" << file.relPath << '\n';
        pictures << file.picture << '\t' << file.content << '\t' << file.relPath << '\n';
        summary.bytes += file.size;
        ++perContent[file.content];
    }
    if (!truth.flush() || !pictures.flush()) throw std::runtime_error("cannot write " + summary.truthPath.string());
    summary.files = static_cast<int64_t>(files.size());
    // The seven album folders from Place; fewer than seven files would fill fewer of them.
    summary.folders = 7;
    // A duplicate set is a content number shared by at least two files.
    for (const auto& [content, count] : perContent) summary.duplicateSets += count >= 2 ? 1 : 0;
    return summary;
}

}  // namespace tallowmere::bench
