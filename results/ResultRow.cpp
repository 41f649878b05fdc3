/*
 * Turns a result row's stored data into the texts and band colours the list shows, and tells which
 * row of a group is its original. CellText reads the numbers and views kept on the row, so only
 * the size text is stored ready-made.
 */
#include "results/ResultRow.h"

namespace tallowmere {

BandColour GroupRowColour(int64_t group)
{
    // Testing for a non-zero remainder also treats negative odd groups as blue, since -3 % 2 is
    // -1.
    return group % 2 != 0 ? BandColour::Blue : BandColour::White;
}

Rgb BandRgb(BandColour band)
{
    return band == BandColour::Blue ? kBandBlueRgb : kBandWhiteRgb;
}

namespace {

const char* MatchText(GroupMatch match)
{
    switch (match) {
    case GroupMatch::SamePicture: return "Same picture";
    case GroupMatch::Similar: return "Similar";
    // Identical, and any value outside the enum, fall through to the text after the switch.
    case GroupMatch::Identical: break;
    }
    return "Identical";
}

std::string PixelSizeText(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0) return std::string();
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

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
    case ResultColumn::Match: return MatchText(row.match);
    // For example, a similarity of 93 reads "93 %".
    case ResultColumn::Similarity: return std::to_string(row.similarity) + " %";
    case ResultColumn::Dimensions: return PixelSizeText(row.width, row.height);
    }
    // A column value outside the enum gets an empty cell.
    return std::string();
}

// Walks back from the row while the previous row belongs to the same group; any earlier unmanaged
// row there means it is not the original. With one group at rows 0 (managed), 1 and 2, row 1 is
// the original and row 2 is not. This relies on a group's rows being consecutive.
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
