/*
 * Stores and fetches fingerprints in the scan's content memory, keyed by each file's content key.
 * A file with no content key, or a fingerprint that is empty, is never stored and never recalled.
 */
#include "match/RememberedFingerprints.h"

#include <string_view>

namespace tallowmere {

std::optional<PictureFingerprint> RememberedFingerprints::Recall(const FileEntry& file)
{
    const std::optional<ContentKey> key = ContentKeyOf(file);
    if (!key) return std::nullopt;
    const std::optional<KeptFingerprint> kept = memory_.RecallFingerprint(*key);
    if (!kept) return std::nullopt;
    const PictureFingerprint fingerprint{{kept->frequency, kept->layout}, kept->width, kept->height};
    // A kept record whose values make an empty fingerprint counts as not remembered.
    if (fingerprint.IsEmpty()) return std::nullopt;
    return fingerprint;
}

void RememberedFingerprints::Remember(const FileEntry& file, const PictureFingerprint& fingerprint)
{
    const std::optional<ContentKey> key = ContentKeyOf(file);
    if (!key || fingerprint.IsEmpty()) return;
    const std::string_view path = file.path;
    const std::size_t slash = path.rfind('/');
    // "photos/a.jpg" gives the folder "photos/", slash included; a path without a slash gives an
    // empty folder.
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    memory_.RememberFingerprint(*key, FileFolder(folder, file.folder),
                                KeptFingerprint{fingerprint.hashes.frequency, fingerprint.hashes.layout, fingerprint.width,
                                                fingerprint.height});
}

}  // namespace tallowmere
