/*
 * Writes a buffer in full with write(2), retrying interrupted calls and moving past partial
 * writes.
 */
#include "fileops/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace tallowmere {

int WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write of zero bytes would loop forever, so it ends as EIO.
        if (written == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace tallowmere
