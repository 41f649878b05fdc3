/*
 * Finds the user's cache folder from XDG_CACHE_HOME or HOME and creates it with owner-only
 * permissions. DefaultCacheFolder yields a path ending in '/', which MakeCacheFolder builds one
 * component at a time before checking that the result is a folder.
 */
#include "cache/CacheFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tallowmere {

namespace {

constexpr mode_t kPrivate = 0700;

// Gives an empty string for an unset or relative value, and otherwise the value with a trailing
// slash: HOME=/home/u gives "/home/u/".
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    std::string folder = value;
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string DefaultCacheFolder()
{
    if (std::string cache = AbsoluteVariable("XDG_CACHE_HOME"); !cache.empty()) return cache + "Tallowmere/";
    if (std::string home = AbsoluteVariable("HOME"); !home.empty()) return home + ".cache/Tallowmere/";
    return {};
}

bool MakeCacheFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/') return false;
    // Each pass makes the prefix before one slash, so "/a/b/" makes "/a" and then "/a/b". Parents
    // that already exist (EEXIST) are passed over.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), kPrivate) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    const std::string path = folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // What scans read says which photos a user has: others may not read it.
    if (st.st_uid == geteuid() && (st.st_mode & 07777) != kPrivate) chmod(path.c_str(), kPrivate);
    return true;
}

}  // namespace tallowmere
