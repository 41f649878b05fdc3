/*
 * Text gathers in a buffer that is written out at 64 KiB or on Flush; once a write fails, no later
 * write is tried.
 */
#include "app/OutputStream.h"

#include <unistd.h>

#include <cerrno>

namespace tallowmere {

OutputStream& OutputStream::operator<<(std::string_view text)
{
    buffer_.append(text);
    if (buffer_.size() >= kBuffer) Flush();
    return *this;
}

bool OutputStream::Flush()
{
    WriteOut(buffer_);
    buffer_.clear();
    return error_ == 0;
}

void OutputStream::WriteOut(std::string_view bytes)
{
    while (!bytes.empty() && error_ == 0) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno of its own, so it is kept as EIO.
            error_ = written < 0 ? errno : EIO;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace tallowmere
