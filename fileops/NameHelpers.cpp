#include "fileops/NameHelpers.h"

namespace tallowmere {

std::string GetFileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

std::string GetFolderPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetExtension(const std::string& text)
{
    // "." and the text after the last "."; a text without any "." is all of it: "abc" -> ".abc".
    const auto dot = text.rfind('.');
    return "." + (dot == std::string::npos ? text : text.substr(dot + 1));
}

std::string GetBaseName(const std::string& name)
{
    const auto slash = name.rfind('/');
    const std::string fileName = slash == std::string::npos ? name : name.substr(slash + 1);
    // A name without a "." has nothing to cut and stays whole.
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace tallowmere
