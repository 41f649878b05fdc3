#include "results/ResultRow.h"

namespace tallowmere {

BandColour GroupRowColour(int64_t group)
{
    return group % 2 != 0 ? BandColour::Blue : BandColour::White;
}

Rgb BandRgb(BandColour band)
{
    return band == BandColour::Blue ? kBandBlueRgb : kBandWhiteRgb;
}

std::string CellText(const ResultRow& row, ResultColumn column)
{
    switch (column) {
    case ResultColumn::Check: return std::string();
    case ResultColumn::FileName: return std::string(row.FileName());
    case ResultColumn::Path: return std::string(row.FolderPath());
    case ResultColumn::Group: return std::to_string(row.group);
    case ResultColumn::Size: return row.sizeText;
    case ResultColumn::SizeByte: return std::to_string(row.size);
    case ResultColumn::FullPath: return row.fullPath;
    case ResultColumn::Managed: return row.isManaged ? "Yes" : "No";
    case ResultColumn::Match: return row.match == GroupMatch::SamePicture ? "Same picture" : "Identical";
    }
    return std::string();
}

bool IsOriginal(const ResultList& list, std::size_t position)
{
    if (position >= list.rows.size() || list.rows[position].isManaged) return false;
    const int64_t group = list.rows[position].group;
    for (std::size_t p = position; p > 0 && list.rows[p - 1].group == group; --p) {
        if (!list.rows[p - 1].isManaged) return false;
    }
    return true;
}

}  // namespace tallowmere
