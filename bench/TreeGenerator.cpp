/*
 * Generates a seeded tree of photo-like files with planted copies, one-byte variants, odd names,
 * hidden and read-only files and symbolic links, plus a truth file that groups identical files.
 * TreePlanner draws every folder, content, file and link from one BenchRandom into a TreePlan
 * before the disk is touched. GenerateTree then creates folders, then files on up to four threads,
 * then links, and summarises and writes the truth file from the same plan. Files refer to contents
 * by index, and index 0 is the empty content. A nonzero flip marks the one byte inverted against
 * the content, so files are identical only when both content and flip match.
 */
#include "bench/TreeGenerator.h"
#include "bench/MetadataPhotos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "bench/BenchRandom.h"
#include "bench/PhotoContent.h"

namespace tallowmere::bench {

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr int kMaxDepth = 6;
// Sets the folder count: 10000 files give 10000 / 30 = 333 folders, counting the tree itself.
constexpr int64_t kFilesPerFolder = 30;
// Index of the size-0 entry that Plan pushes first into contents, so files using it are created
// empty.
constexpr uint32_t kZeroContent = 0;

struct FolderPlan {
    std::string relPath;  // "" for the tree itself, else ends with '/'
    // The tree is 0 and a child is one more than its parent; PlanFolders keeps it at or below
    // kMaxDepth.
    int depth = 0;
    // True when this folder or any folder above it begins with '.'; files inherit it.
    bool hidden = false;
};

// One distinct content; the format, seed and a file's flip are passed to FillContent to produce
// its bytes.
struct ContentPlan {
    ContentFormat format = ContentFormat::Jpeg;
    uint64_t seed = 0;
    uint64_t size = 0;
};

struct FilePlan {
    std::string relPath;
    uint32_t content = kZeroContent;
    // 0 for an exact copy of the content, else the 1-based position of the changed byte, at most
    // size.
    uint64_t flip = 0;
    bool hidden = false;
    bool readOnly = false;
};

struct LinkPlan {
    std::string relPath;
    // Stored as the link text, so a relative target resolves from the folder holding the link.
    std::string target;
};

struct TreePlan {
    std::vector<FolderPlan> folders;
    std::vector<ContentPlan> contents;
    std::vector<FilePlan> files;
    std::vector<LinkPlan> links;
};

std::string_view PickExtension(ContentFormat format, BenchRandom& random)
{
    // Repeats act as weights: four of the ten entries are ".jpg" and three are ".JPG".
    static constexpr std::string_view kJpeg[] = {".jpg", ".jpg", ".jpg", ".jpg", ".JPG", ".JPG", ".JPG",
                                                 ".jpeg", ".Jpeg", ".JPE"};
    static constexpr std::string_view kPng[] = {".png", ".PNG"};
    static constexpr std::string_view kTiff[] = {".tif", ".TIF", ".tiff", ".TIFF"};
    switch (format) {
    case ContentFormat::Jpeg: return kJpeg[random.Below(std::size(kJpeg))];
    case ContentFormat::Png: return kPng[random.Below(std::size(kPng))];
    case ContentFormat::Tiff: return kTiff[random.Below(std::size(kTiff))];
    case ContentFormat::CanonRaw: return ".CR2";
    case ContentFormat::Text: return ".txt";
    case ContentFormat::Sidecar: return ".xmp";
    }
    // Reached only for a value outside the listed enumerators.
    return ".jpg";
}

// Builds the whole plan from the seed before anything is written, so that writing can be
// spread over threads without changing the result.
class TreePlanner {
public:
    // Keeps a reference to options, so the TreeOptions must outlive the planner.
    explicit TreePlanner(const TreeOptions& options) : options_(options), random_(options.seed) {}

    // The steps share one generator, so reordering them changes every later draw and the whole
    // tree for a given seed. plan_ is moved out, so Plan is called once.
    TreePlan Plan()
    {
        plan_.contents.push_back({ContentFormat::Jpeg, 0, 0});  // kZeroContent
        PlanFolders();
        PlanPhotoSizes();
        while (Room()) PlanOneContent();
        PlanLinks();
        return std::move(plan_);
    }

private:
    // Copies and variants also stop here, so the last content may get fewer copies than drawn.
    bool Room() const { return static_cast<int64_t>(plan_.files.size()) < options_.fileCount; }

    // Each folder's parent is drawn from folders already planned, so parents always come first in
    // the list, which WriteFolders relies on.
    void PlanFolders()
    {
        static constexpr std::string_view kNames[] = {"DCIM", "Camera", "Holiday", "Family", "Screenshots",
                                                      "Scans", "Wedding", "Export", "Edited", "Phone backup",
                                                      "100CANON", "Album", "Trip to the coast"};
        // Fewer than 60 files give a count of 1, so only the tree itself exists.
        const int64_t count = std::max<int64_t>(1, options_.fileCount / kFilesPerFolder);
        plan_.folders.push_back({"", 0, false});
        for (int64_t i = 1; i < count; ++i) {
            // Draws an index below i, i.e. one of the folders already planned.
            uint64_t parent = random_.Below(static_cast<uint64_t>(i));
            // A parent already at kMaxDepth is swapped for the tree, so a child's depth never
            // exceeds 6.
            if (plan_.folders[parent].depth >= kMaxDepth) parent = 0;
            std::string name;
            // Each of these two hidden names is planted once; with count 2 only ".hidden album"
            // appears, because i starts at 1.
            if (i == count / 3) {
                name = ".thumbnails";
            } else if (i == count / 2) {
                name = ".hidden album";
            } else if (i % 97 == 5) {
                name = "Bob's \"best\" album " + std::to_string(i);
            } else if (i % 97 == 50) {
                name = "\xC9t\xE9 latin-1 " + std::to_string(i);  // not valid UTF-8
            } else if (i % 97 == 70) {
                name = "\xC3\x9Cnic\xC3\xB8" "de \xC3\x85lbum " + std::to_string(i);
            } else if (i % 97 == 80) {
                name = "Folder " + std::to_string(i) + ".JPG";  // a folder that looks like a photo
            } else if (random_.PerMille(300)) {
                // Month is drawn from 10 up and day from 10 up, so both fields always have two
                // digits without padding.
                const uint64_t year = 2005 + random_.Below(20);
                const uint64_t month = 10 + random_.Below(3);
                const uint64_t day = 10 + random_.Below(19);
                name = std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
                       std::to_string(i);
            } else {
                name = std::string(kNames[random_.Below(std::size(kNames))]) + " " + std::to_string(i);
            }
            const FolderPlan& up = plan_.folders[parent];
            // name is never empty, so front() is valid; the path ends in '/' for the next child or
            // file to append to.
            plan_.folders.push_back({up.relPath + name + "/", up.depth + 1, up.hidden || name.front() == '.'});
        }
    }

    // Small photos draw from a limited set of sizes so that most sizes are shared by dozens of files.
    void PlanPhotoSizes()
    {
        // At least 16 sizes; 10000 files give 200 sizes, each shared by about 50 small photos.
        const uint64_t count = static_cast<uint64_t>(std::max<int64_t>(16, options_.fileCount / 50));
        for (uint64_t i = 0; i < count; ++i) smallSizes_.push_back(random_.Between(1 * kKiB, 64 * kKiB));
    }

    uint64_t DrawPhotoSize()
    {
        // Only Small, Large and Mixed reach here, because Photos trees are generated elsewhere;
        // Small never draws large sizes.
        const bool large = options_.kind == TreeKind::Large || (options_.kind == TreeKind::Mixed && random_.PerMille(150));
        if (large) return random_.Between(200 * kKiB, 6 * kMiB);
        return smallSizes_[random_.Below(smallSizes_.size())];
    }

    ContentFormat DrawFormat()
    {
        // Of the 1000 roll values, 820 give Jpeg, 80 Png, 40 Tiff, 20 CanonRaw, 15 Text and 25
        // Sidecar.
        const uint64_t roll = random_.Below(1000);
        if (roll < 820) return ContentFormat::Jpeg;
        if (roll < 900) return ContentFormat::Png;
        if (roll < 940) return ContentFormat::Tiff;
        if (roll < 960) return ContentFormat::CanonRaw;
        if (roll < 975) return ContentFormat::Text;
        return ContentFormat::Sidecar;
    }

    // The one byte a near-duplicate changes: at the start, in the middle or at the end, on and
    // just beside positions that the sampling looks at.
    uint64_t DrawFlip(uint64_t size)
    {
        uint64_t position = 1;
        switch (random_.Below(6)) {
        case 0: position = random_.Between(1, std::min<uint64_t>(size, 48)); break;
        case 1: position = size / 2; break;
        case 2: position = size / 2 + 1; break;
        case 3: position = size; break;
        case 4: position = size - 1; break;
        // The max keeps the range valid when size is below 51: for size 20 it draws 51, which the
        // clamp below turns into 20.
        default: position = random_.Between(51, std::max<uint64_t>(51, std::min<uint64_t>(size, 30000))); break;
        }
        return std::clamp<uint64_t>(position, 1, size);
    }

    std::string BaseName()
    {
        // The counter rises on every call, so every base name carries a distinct number.
        const uint64_t number = ++nameCounter_;
        // Fixed remainders plant odd names: number 218 gives 218 % 211 = 7 and "Bob's "best" shot
        // 218".
        switch (number % 211) {
        case 7: return "Bob's \"best\" shot " + std::to_string(number);
        case 29: return "two  spaces " + std::to_string(number);
        case 53: return "\xC3\x89t\xC3\xA9 \xC3\xA0 la plage " + std::to_string(number);
        case 101: return "raw \xFF\xFE bytes " + std::to_string(number);  // not valid UTF-8
        case 149: return "tab\there " + std::to_string(number);
        default: break;
        }
        // Only the thousandth name holds a newline; 1000 % 211 is 156, so the switch above never
        // catches it first.
        if (number == 1000) return "new\nline " + std::to_string(number);
        std::string digits = std::to_string(number);
        // Pads to six digits, so 42 becomes IMG_000042; numbers of seven or more digits stay as
        // they are.
        if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
        return "IMG_" + digits;
    }

    uint64_t RandomFolder() { return random_.Below(plan_.folders.size()); }

    // Adds a file unless the count is reached; a taken name gets " (n)" appended.
    void AddFile(uint64_t folder, const std::string& base, std::string_view extension, uint32_t content,
                 uint64_t flip)
    {
        // Returns quietly, so callers add copies and variants without checking the count
        // themselves.
        if (!Room()) return;
        const FolderPlan& where = plan_.folders[folder];
        const bool hiddenName = random_.PerMille(10);
        std::string name = (hiddenName ? "." : "") + base;
        std::string relPath = where.relPath + name + std::string(extension);
        // insert fails on a path already planned, so a suffix goes before the extension:
        // "A/IMG_000012.jpg" taken becomes "A/IMG_000012 (1).jpg", then "(2)". Comparison is byte
        // for byte, so ".jpg" and ".JPG" do not clash.
        for (int n = 1; !usedPaths_.insert(relPath).second; ++n) {
            relPath = where.relPath + name + " (" + std::to_string(n) + ")" + std::string(extension);
        }
        // hiddenName was drawn before this statement, leaving the read-only draw as its only one.
        plan_.files.push_back({std::move(relPath), content, flip, where.hidden || hiddenName, random_.PerMille(20)});
    }

    // A copy lands in the same folder under another name, or elsewhere mostly under the same name.
    void AddCopy(uint64_t folder, const std::string& base, ContentFormat format, uint32_t content, uint64_t flip)
    {
        const bool sameFolder = random_.PerMille(300);
        if (sameFolder) {
            // Both copy names differ from base, and the extension is drawn again, so a copy may
            // change extension or case.
            const std::string copyName = random_.PerMille(500) ? "Copy of " + base : base + " - Copy";
            AddFile(folder, copyName, PickExtension(format, random_), content, flip);
            return;
        }
        // One draw per statement: the order in which arguments are evaluated is not fixed.
        const uint64_t elsewhere = RandomFolder();
        // Any clash with an existing name in that folder is settled by AddFile's numbered suffix.
        const std::string name = random_.PerMille(600) ? base : base + "-2";
        AddFile(elsewhere, name, PickExtension(format, random_), content, flip);
    }

    void PlanOneContent()
    {
        const uint64_t folder = RandomFolder();
        // A rare empty file: it uses kZeroContent and adds no contents entry.
        if (random_.PerMille(4)) {
            AddFile(folder, BaseName(), ".jpg", kZeroContent, 0);
            return;
        }
        const ContentFormat format = DrawFormat();
        const bool text = format == ContentFormat::Text || format == ContentFormat::Sidecar;
        // Text and sidecar files are sized 120 to 4000 bytes and never get one-byte variants.
        const uint64_t size = text ? random_.Between(120, 4000) : DrawPhotoSize();
        // Taken before the push, so it equals the new entry's position in contents.
        const auto content = static_cast<uint32_t>(plan_.contents.size());
        plan_.contents.push_back({format, random_.Next(), size});

        const std::string base = BaseName();
        AddFile(folder, base, PickExtension(format, random_), content, 0);
        // Copies share the content with flip 0, so they are byte-identical to the original.
        if (random_.PerMille(250)) {
            const uint64_t copies = random_.Between(1, 3);
            for (uint64_t i = 0; i < copies; ++i) AddCopy(folder, base, format, content, 0);
        }
        // Text returns here; other formats go on to variants only when this draw succeeds.
        if (text || !random_.PerMille(40)) return;
        const uint64_t variants = random_.Between(1, 2);
        for (uint64_t i = 0; i < variants; ++i) {
            // Each variant draws its own flip, so variants of one content differ from the original
            // and usually from each other.
            const uint64_t flip = DrawFlip(size);
            const std::string edited = base + " edited" + std::to_string(i + 1);
            const uint64_t where = random_.PerMille(500) ? folder : RandomFolder();
            AddFile(where, edited, PickExtension(format, random_), content, flip);
            // A copy of a variant keeps its flip, so it matches that variant rather than the
            // original.
            if (random_.PerMille(300)) AddCopy(where, edited, format, content, flip);
        }
    }

    // A link to a photo, a link to a missing file and a folder link that makes a loop.
    void PlanLinks()
    {
        // Picks the first planned file at the tree's top level with JPEG content; when none
        // exists, no photo link is made.
        const auto photo = std::find_if(plan_.files.begin(), plan_.files.end(), [&](const FilePlan& file) {
            return file.content != kZeroContent && plan_.contents[file.content].format == ContentFormat::Jpeg &&
                   file.relPath.find('/') == std::string::npos;
        });
        if (photo != plan_.files.end()) plan_.links.push_back({"link to a photo.jpg", photo->relPath});
        plan_.links.push_back({"dangling link.jpg", "no such photo.jpg"});
        // The last folder planned, which need not be the deepest.
        const FolderPlan& deep = plan_.folders.back();
        // ".." makes the link point back to its folder's parent, creating a loop; with only the
        // tree planned the link sits in the tree and points at "." instead.
        plan_.links.push_back({deep.relPath + "loop", deep.relPath.empty() ? "." : ".."});
    }

    const TreeOptions& options_;
    BenchRandom random_;
    TreePlan plan_;
    std::vector<uint64_t> smallSizes_;
    // Every file path planned so far, used by AddFile to keep paths unique.
    std::unordered_set<std::string> usedPaths_;
    uint64_t nameCounter_ = 0;
};

std::string ErrnoText(const std::string& what, const std::string& path)
{
    // Reads errno when called, so it must come right after the failing call.
    return what + " " + path + ": " + std::strerror(errno);
}

// Loops because write may write fewer bytes than asked; EINTR retries, while zero bytes written
// counts as failure.
void WriteAll(int fd, const uint8_t* data, std::size_t size, const std::string& path)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw std::runtime_error(ErrnoText("cannot write", path));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Closes the descriptor when it leaves scope, including on exceptions; copying is deleted so it is
// closed once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// buffer must hold at least content.size bytes; WriteFiles sizes it to the largest content.
void WriteFile(const std::string& root, const TreePlan& plan, const FilePlan& file, std::vector<uint8_t>& buffer)
{
    const ContentPlan& content = plan.contents[file.content];
    const std::string path = root + file.relPath;
    // O_EXCL makes creation fail when the path already exists, so nothing is overwritten.
    const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) throw std::runtime_error(ErrnoText("cannot create", path));
    // Content 0 and any other zero-size content leave the newly created file empty.
    if (content.size > 0) {
        const std::span<uint8_t> bytes(buffer.data(), content.size);
        FillContent(content.format, content.seed, file.flip, bytes);
        WriteAll(fd.get(), bytes.data(), bytes.size(), path);
    }
    // The mode change comes after the bytes are written through the same descriptor.
    if (file.readOnly && ::fchmod(fd.get(), 0444) != 0) throw std::runtime_error(ErrnoText("cannot chmod", path));
}

void WriteFiles(const std::string& root, const TreePlan& plan)
{
    // Starts at 1 so the buffer is never empty, even when every content is empty.
    uint64_t largest = 1;
    for (const ContentPlan& content : plan.contents) largest = std::max(largest, content.size);

    // hardware_concurrency may report 0, which the clamp raises to 1; at most four threads run.
    const unsigned threadCount = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::mutex errorMutex;
    std::string firstError;
    const auto work = [&](unsigned part) {
        std::vector<uint8_t> buffer(largest);
        try {
            // Strided split: with four threads, thread 1 writes files 1, 5, 9 and so on. Folders
            // already exist, so threads only create files.
            for (std::size_t i = part; i < plan.files.size(); i += threadCount) {
                WriteFile(root, plan, plan.files[i], buffer);
            }
        } catch (const std::exception& error) {
            const std::lock_guard lock(errorMutex);
            if (firstError.empty()) firstError = error.what();
        }
    };
    std::vector<std::jthread> threads;
    for (unsigned part = 0; part < threadCount; ++part) threads.emplace_back(work, part);
    // Clearing joins every jthread, so firstError is read only after all writers have finished.
    threads.clear();
    if (!firstError.empty()) throw std::runtime_error(firstError);
}

// Creates folders in plan order, which puts each parent before its children.
void WriteFolders(const std::string& root, const TreePlan& plan)
{
    for (const FolderPlan& folder : plan.folders) {
        const std::string path = root + folder.relPath;
        // The tree itself was already made by create_directories, so EEXIST is accepted only for
        // it.
        if (::mkdir(path.c_str(), 0755) != 0 && !(folder.relPath.empty() && errno == EEXIST)) {
            throw std::runtime_error(ErrnoText("cannot create folder", path));
        }
    }
}

// symlink fails when the link path already exists.
void WriteLinks(const std::string& root, const TreePlan& plan)
{
    for (const LinkPlan& link : plan.links) {
        const std::string path = root + link.relPath;
        if (::symlink(link.target.c_str(), path.c_str()) != 0) throw std::runtime_error(ErrnoText("cannot link", path));
    }
}

// Bytes outside printable ASCII, and '%', as %XX, so every path stays on one line.
std::string EscapePath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            text += c;
            continue;
        }
        text += '%';
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

std::string FormatName(ContentFormat format)
{
    switch (format) {
    case ContentFormat::Jpeg: return "jpeg";
    case ContentFormat::Png: return "png";
    case ContentFormat::Tiff: return "tiff";
    case ContentFormat::CanonRaw: return "cr2";
    case ContentFormat::Text: return "text";
    case ContentFormat::Sidecar: return "xmp";
    }
    return "?";
}

std::string_view FlagsText(const FilePlan& file)
{
    if (file.hidden && file.readOnly) return "HR";
    if (file.hidden) return "H";
    if (file.readOnly) return "R";
    return "-";
}

// Sorting by content, flip and path puts identical files on adjacent lines and makes the order
// independent of the thread schedule.
void WriteTruth(const std::filesystem::path& truthPath, const TreeOptions& options, const TreePlan& plan)
{
    std::vector<const FilePlan*> order;
    order.reserve(plan.files.size());
    for (const FilePlan& file : plan.files) order.push_back(&file);
    std::sort(order.begin(), order.end(), [](const FilePlan* a, const FilePlan* b) {
        return std::tie(a->content, a->flip, a->relPath) < std::tie(b->content, b->flip, b->relPath);
    });

    std::ofstream out(truthPath, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + truthPath.string());
    out << "# tallowmere-gentree truth: seed=" << options.seed << " kind=" << TreeKindName(options.kind)
        << " files=" << plan.files.size() << "\n"
        << "# content<TAB>flip<TAB>size<TAB>format<TAB>flags<TAB>path\n"
        << "# content: files with equal content and flip are identical; content 0 is the empty file, '-' a link\n"
        << "# flip: 0, or the 1-based position of the one byte inverted against the content\n"
        << "# flags: H hidden (the name or a folder begins with '.'), R read-only, L symbolic link, - none\n"
        << "# path: relative to the tree; bytes outside '!'..'~' and '%' written as %XX\n";
    for (const FilePlan* file : order) {
        const ContentPlan& content = plan.contents[file->content];
        out << file->content << '\t' << file->flip << '\t' << content.size << '\t' << FormatName(content.format)
            << '\t' << FlagsText(*file) << '\t' << EscapePath(file->relPath) << '\n';
    }
    // Links follow all files, with '-' as content and size 0.
    for (const LinkPlan& link : plan.links) out << "-\t0\t0\tlink\tL\t" << EscapePath(link.relPath) << '\n';
    // Checks the flush so a failed write of any line is reported.
    if (!out.flush()) throw std::runtime_error("cannot write " + truthPath.string());
}

TreeSummary Summarise(const TreePlan& plan)
{
    TreeSummary summary;
    summary.files = static_cast<int64_t>(plan.files.size());
    summary.folders = static_cast<int64_t>(plan.folders.size());
    summary.links = static_cast<int64_t>(plan.links.size());
    std::map<std::pair<uint32_t, uint64_t>, int64_t> copies;
    for (const FilePlan& file : plan.files) {
        const uint64_t size = plan.contents[file.content].size;
        summary.bytes += size;
        if (size == 0) ++summary.zeroByte;
        if (file.flip != 0) ++summary.nearDuplicates;
        if (file.hidden) ++summary.hidden;
        if (file.readOnly) ++summary.readOnly;
        // Empty files are left out of duplicate sets; the key is content plus flip.
        if (size > 0) ++copies[{file.content, file.flip}];
    }
    // Counts keys held by two or more files: content 7 with flip 0 in three files is one set,
    // while a lone variant is none.
    for (const auto& [key, count] : copies) summary.duplicateSets += count >= 2 ? 1 : 0;
    return summary;
}

}  // namespace

// Matches exact lowercase names only; anything else gives nullopt.
std::optional<TreeKind> ParseTreeKind(const std::string& text)
{
    if (text == "small") return TreeKind::Small;
    if (text == "large") return TreeKind::Large;
    if (text == "mixed") return TreeKind::Mixed;
    if (text == "photos") return TreeKind::Photos;
    return std::nullopt;
}

std::string TreeKindName(TreeKind kind)
{
    switch (kind) {
    case TreeKind::Small: return "small";
    case TreeKind::Large: return "large";
    case TreeKind::Mixed: return "mixed";
    case TreeKind::Photos: return "photos";
    }
    return "?";
}

// For "/tmp/tree/" the normalised path has no filename, so its parent "/tmp/tree" is used and the
// result is "/tmp/tree.truth".
std::filesystem::path TruthPathFor(const TreeOptions& options)
{
    if (!options.truthPath.empty()) return options.truthPath;
    std::filesystem::path dir = options.outDir.lexically_normal();
    if (!dir.has_filename()) dir = dir.parent_path();
    return dir.parent_path() / (dir.filename().string() + ".truth");
}

TreeSummary GenerateTree(const TreeOptions& options)
{
    // Photos trees are produced entirely by GenerateMetadataPhotoTree.
    if (options.kind == TreeKind::Photos) return GenerateMetadataPhotoTree(options);
    if (std::filesystem::exists(options.outDir) && !std::filesystem::is_empty(options.outDir)) {
        throw std::runtime_error(options.outDir.string() + " exists and is not empty");
    }
    // The plan is complete before anything is created on disk.
    const TreePlan plan = TreePlanner(options).Plan();
    std::filesystem::create_directories(options.outDir);
    // Appending "" ends root with a separator, so the plan's relative paths can be appended
    // directly.
    const std::string root = (options.outDir / "").string();
    WriteFolders(root, plan);
    WriteFiles(root, plan);
    WriteLinks(root, plan);

    // The summary is computed from the plan, not read back from the disk.
    TreeSummary summary = Summarise(plan);
    summary.truthPath = TruthPathFor(options);
    WriteTruth(summary.truthPath, options, plan);
    return summary;
}

}  // namespace tallowmere::bench
