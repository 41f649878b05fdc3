#pragma once
// A seeded generator of photo-like folder trees with planted duplicates and traps, and the
// truth file that lists every generated file with what it is a copy of.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tallowmere::bench {

// small: 1-64 KB photos, most sizes shared; large: 0.2-6 MB photos; mixed: mostly small, some large;
// photos: real JPEG, PNG and HEIC files with EXIF and XMP, and copies whose metadata differs.
enum class TreeKind { Small, Large, Mixed, Photos };

std::optional<TreeKind> ParseTreeKind(const std::string& text);
std::string TreeKindName(TreeKind kind);

struct TreeOptions {
    uint64_t seed = 1;
    TreeKind kind = TreeKind::Small;
    int64_t fileCount = 10000;          // regular files, links not counted
    std::filesystem::path outDir;       // must not exist yet, or be empty
    std::filesystem::path truthPath;    // empty: OUT_DIR/../<name of OUT_DIR>.truth
};

struct TreeSummary {
    int64_t files = 0;
    int64_t folders = 0;
    int64_t links = 0;
    int64_t duplicateSets = 0;          // contents with two or more identical files
    int64_t nearDuplicates = 0;         // files that differ from a content in one byte
    int64_t zeroByte = 0;
    int64_t hidden = 0;
    int64_t readOnly = 0;
    uint64_t bytes = 0;
    std::filesystem::path truthPath;
};

// Writes the tree and its truth file. Throws std::runtime_error when a file cannot be written.
TreeSummary GenerateTree(const TreeOptions& options);

// The truth file a options writes to.
std::filesystem::path TruthPathFor(const TreeOptions& options);

}  // namespace tallowmere::bench
