#include "fileops/DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tallowmere {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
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

std::string MakeDataFolder()
{
    const std::string dataHome = DataHome();
    if (dataHome.empty()) return {};
    const std::string folder = dataHome + "/Tallowmere";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return {};
    ::chmod(folder.c_str(), 0700);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return folder + "/";
}

}  // namespace tallowmere
