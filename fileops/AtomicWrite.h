#pragma once
// Writing a file whole or not at all. The target must be a regular file or a name not yet taken;
// a folder, a FIFO or a device there is refused without being opened, so nothing blocks. The data
// goes to a new file beside the target (made with O_EXCL), is synced and then renamed over the
// target: a failure (a full disk, say) leaves the earlier file as it was and no partial file. A
// link at the target is followed, as a write through its path would: the file it names is replaced.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tallowmere {

// Writes parts, one after the other, as the whole content of the file at path; a file replaced
// keeps its permission bits. Returns 0, or the errno of the step that failed: EISDIR for a folder,
// EINVAL for anything else that is not a regular file, EACCES for a file the user may not write.
int WriteFileAtomically(const std::string& path, std::initializer_list<std::string_view> parts);

}  // namespace tallowmere
