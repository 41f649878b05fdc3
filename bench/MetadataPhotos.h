#pragma once
// A tree of real-structured photos for the "Same picture" comparison: JPEG, PNG and HEIC files
// made by the encoders, each with EXIF and XMP, with byte copies and copies whose metadata a
// catalogue rewrote. Two truth files: the usual one (files of one content are byte-identical) and
// NAME.pictures, which says which files show the same picture.

#include "bench/TreeGenerator.h"

namespace tallowmere::bench {

// Writes the tree of options.kind Photos; needs ImageMagick's convert and heif-enc.
TreeSummary GenerateMetadataPhotoTree(const TreeOptions& options);

// Where the picture truth of a tree goes: beside its truth file, ending in ".pictures".
std::filesystem::path PictureTruthPathFor(const TreeOptions& options);

}  // namespace tallowmere::bench
