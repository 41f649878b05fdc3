#pragma once
// The key under which the memory of earlier scans keeps what it knows of a file, from the file's
// status now, for tests that look into the store.

#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "scan/ContentMemory.h"

namespace tallowmere::testing {

inline ContentKey KeyOfPath(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("no status: " + path);
    const auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; };
    return ContentKey{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
                      ns(st.st_mtim), ns(st.st_ctim)};
}

}  // namespace tallowmere::testing
