#pragma once
// The status text while the results list is built or exported: "Creating list - 42%".

#include <QString>

namespace tallowmere {

inline QString CreatingListText(long percent)
{
    return QStringLiteral("Creating list - %1%").arg(percent);
}

}  // namespace tallowmere
