/*
 * Finds the per-user data folder from the environment, falling back to the user database, and
 * creates a file's parent folder on demand.
 */
#include "fileops/DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace tallowmere {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    // A relative or empty HOME is ignored, as is a relative XDG_DATA_HOME below.
    if (home && home[0] == '/') return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

std::string DataHome()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return dataHome;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string DataFolderPath()
{
    const std::string dataHome = DataHome();
    return dataHome.empty() ? std::string() : dataHome + "/Tallowmere/";
}

int MakeFolderFor(const std::string& filePath)
{
    const std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
    if (folder.empty()) return ENOENT;
    std::error_code error;
    // Only a folder this call created gets mode 0700, and only the deepest one; an existing folder
    // keeps its mode.
    if (std::filesystem::create_directories(folder, error)) ::chmod(folder.c_str(), 0700);
    if (error) return error.value();
    return std::filesystem::is_directory(folder, error) ? 0 : ENOTDIR;
}

}  // namespace tallowmere
