#pragma once
// A path or file name, kept as the bytes the file system gave, as text for the window. Bytes that
// are not UTF-8 show replacement characters; every operation goes on using the bytes.

#include <QString>
#include <string_view>

namespace tallowmere {

inline QString PathText(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace tallowmere
