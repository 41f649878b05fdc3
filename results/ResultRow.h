#pragma once
// One row of the results list and the list that holds them. A row keeps the data of its eight
// cells rather than their texts: the file name and folder are views into the full path, the group
// and byte count are numbers. Only the "Size" text is kept, as FormatSize made it at load.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/ScanTypes.h"

namespace tallowmere {

// The columns by position. "SizeByte", "Full Path" and "Managed" carry data and are not shown;
// "Match" is shown after "Size" when the scan looked for the same picture, and after a scan for
// similar photos "Similarity" and "Dimensions" follow it.
enum class ResultColumn : int {
    Check = 0,
    FileName = 1,
    Path = 2,
    Group = 3,
    Size = 4,
    SizeByte = 5,
    FullPath = 6,
    Managed = 7,
    Match = 8,
    Similarity = 9,
    Dimensions = 10,
};
inline constexpr int kResultColumnCount = 11;

struct ResultColumnInfo {
    const char* caption;
    int width;  // pixels; 0 for a data column
};
inline constexpr std::array<ResultColumnInfo, kResultColumnCount> kResultColumns = {{
    {" ", 20},
    {"File Name", 128},
    {"Path", 300},
    {"Group", 54},
    {"Size", 54},
    {"SizeByte", 0},
    {"Full Path", 0},
    {"Managed", 0},
    {"Match", 90},
    {"Similarity", 64},
    {"Dimensions", 88},
}};

// The two group bands: "white" for even group numbers, "blue" for odd ones.
enum class BandColour : uint8_t { White, Blue };

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
inline constexpr Rgb kBandWhiteRgb{255, 255, 255};    // &H00FFFFFF&
inline constexpr Rgb kBandBlueRgb{224, 237, 255};     // &H00FFEDE0&
inline constexpr Rgb kManagedTextRgb{120, 120, 120};  // grey of a struck-through row

// GroupRowColour: the band of a freshly loaded row of this group.
BandColour GroupRowColour(int64_t group);
Rgb BandRgb(BandColour band);

struct ResultRow {
    std::string fullPath;     // "Full Path", the exact bytes the scan found
    std::string sizeText;         // "Size", FormatSize of the byte count
    uint64_t size = 0;        // "SizeByte"
    int64_t group = 0;        // "Group"
    int64_t modifiedNs = 0;     // modification time the scan saw, ns since the epoch; 0 if unknown
    uint32_t rootLength = 0;  // leading bytes of the path that name its search root: no link below
    FileIdentity identity{};     // device and inode the scan saw; unknown when not recorded
    GroupMatch match = GroupMatch::Identical;  // "Match": whether the group's bytes are identical
    int similarity = 100;        // "Similarity": percent alike the group's first file; 100 when identical
    uint32_t width = 0;          // "Dimensions": the picture's size after orientation; 0 when unknown
    uint32_t height = 0;
    std::size_t nameStart = 0;   // where the file name starts in fullPath (past the last '/')
    BandColour visibleBand = BandColour::White;  // cells 0 to 4; ClearResolved repaints them
    BandColour dataBand = BandColour::White;     // cells 5 to 7; keep the colour of the load
    bool isChecked = false;      // the check box of cell 0
    bool isManaged = false;      // "Managed" is "Yes"; never goes back to "No"

    std::string_view FileName() const { return std::string_view(fullPath).substr(nameStart); }
    std::string_view FolderPath() const { return std::string_view(fullPath).substr(0, nameStart); }
    // Checked and unmanaged: what every count, sum and batch command works on.
    bool IsSelected() const { return isChecked && !isManaged; }
    BandColour Band(ResultColumn column) const
    {
        const bool isVisible = static_cast<int>(column) <= static_cast<int>(ResultColumn::Size) ||
                               static_cast<int>(column) >= static_cast<int>(ResultColumn::Match);
        return isVisible ? visibleBand : dataBand;
    }
};

// The text of one cell: "" for the check cell, the decimal group and byte count, "Yes" / "No",
// "Identical" / "Same picture" / "Similar", "93 %", "4000 x 3000" ("" when the size is unknown).
std::string CellText(const ResultRow& row, ResultColumn column);

// The results list: its rows in display order, the focused row (negative: none) and the accuracy
// of the scan that found them, at which a file touched since is compared again (0: unknown), and
// what that scan counted as a duplicate.
struct ResultList {
    std::vector<ResultRow> rows;
    int64_t focusedRow = -1;
    int accuracy = 0;
    MatchMode matchMode = MatchMode::Exact;

    bool HasFocusedRow() const { return focusedRow >= 0 && static_cast<uint64_t>(focusedRow) < rows.size(); }
};

// Original: the first unmanaged row of its group. Looks back over the row's group only.
bool IsOriginal(const ResultList& list, std::size_t position);

}  // namespace tallowmere
