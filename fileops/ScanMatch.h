#pragma once
// Before a command removes a listed file (delete, Trash, move): is it still the file the scan
// compared? A file whose identity and size are as the scan saw them but whose modification time
// moved may only have been touched. It is compared again, at the scan's accuracy and through the
// scan's own open, with a member of its group that is unchanged; when they still agree, the file
// is pinned to what was compared (its modification and status-change time now), so that a write
// after the comparison makes the removal refuse it.

#include <functional>
#include <vector>

#include "fileops/FileOutcome.h"

namespace tallowmere {

enum class ScanMatch {
    Same,       // the file as the scan saw it, or touched with its deciding bytes as they were: go on
    Changed,    // another file at the path, another size or type, or other bytes: leave it
    Unreached,  // no file to judge (gone, a link on the way, refused); the removal fails on its own
};

// The other members of the file's group, those that stay first; asked only for a touched file.
using GroupMembers = std::function<std::vector<ScannedFile>()>;

// A member serves only while it is present and unchanged (identity, size, modification time); with
// none, a touched file counts as Changed. accuracy 0 (unknown) leaves every touched file Changed.
ScanMatch MatchScan(ScannedFile& file, const GroupMembers& others, int accuracy);

}  // namespace tallowmere
