#pragma once

namespace tallowmere {

// Raises the soft limit of open files to the hard limit: a scan keeps files and folders open
// on several threads at once.
void RaiseOpenFileLimit();

}  // namespace tallowmere
