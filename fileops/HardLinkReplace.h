#pragma once
// Replacing a duplicate by a hard link to its original, so that both names share one copy of the
// bytes. A small, checked sequence: both files are reached without following a link and checked
// against the scan; they must lie on one mount and hold the same bytes, compared in full right
// before; the link is made under a temporary name in the duplicate's folder and then exchanged
// with the duplicate's name, which is given up only when it still is the file compared. On any
// failure the duplicate stays exactly as it was and no temporary name is left behind.

#include "fileops/FileOutcome.h"

namespace tallowmere {

struct LinkReplacement {
    ScannedFile duplicate;  // replaced by the link; checked as a removal is
    ScannedFile original;   // the file the link leads to; stays as it is
};

// Done when the duplicate's name now leads to the original's file. Changed: a file is not as the
// scan saw it, or the two differ in a byte; Failed with EXDEV: another mount; ReadOnly: the
// duplicate's owner-write bit is clear.
FileOutcome ReplaceWithHardLink(const LinkReplacement& replacement);

}  // namespace tallowmere
