// The order in which the duplicate groups are shown: group, folder, and the neighbour rule within
// one folder.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scan/DuplicateOrder.h"

namespace tallowmere {
namespace {

std::vector<std::string> OrderedPaths(const std::vector<DuplicateEntry>& list)
{
    std::vector<std::string> paths;
    for (const std::size_t i : OrderDuplicateList(list)) paths.push_back(list[i].path);
    return paths;
}

DuplicateEntry Similar(const std::string& path, int64_t group)
{
    DuplicateEntry entry{path, 1, group};
    entry.match = GroupMatch::Similar;
    return entry;
}

struct OrderCase {
    const char* name;
    std::vector<DuplicateEntry> list;
    std::vector<std::string> expected;  // the paths in the order shown
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class DuplicateOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DuplicateOrderTest, GivesTheOrderShown)
{
    EXPECT_EQ(OrderedPaths(GetParam().list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateOrderTest,
    ::testing::Values(
        OrderCase{"NeighboursInOneFolderAreOrderedByName",
                  {{"/Photos/b.jpg", 5, 0}, {"/Photos/a.jpg", 5, 0}},
                  {"/Photos/a.jpg", "/Photos/b.jpg"}},
        OrderCase{"WithinAGroupByFolder",
                  {{"/Photos/x.jpg", 5, 0}, {"/Backup/x.jpg", 5, 0}},
                  {"/Backup/x.jpg", "/Photos/x.jpg"}},
        OrderCase{"GroupsKeepTheirNumberOrder",
                  {{"/z/1", 1, 0}, {"/y/1", 1, 0}, {"/a/2", 2, 1}, {"/b/2", 2, 1}, {"/a/3", 3, 2}, {"/b/3", 3, 2}},
                  {"/y/1", "/z/1", "/a/2", "/b/2", "/a/3", "/b/3"}},
        OrderCase{"GroupOfSevenDigitsFollowsGroup999999",
                  {{"/a/x", 1, 999999}, {"/b/x", 1, 999999}, {"/a/y", 1, 1000000}, {"/b/y", 1, 1000000}},
                  {"/a/x", "/b/x", "/a/y", "/b/y"}},
        // b and a share a folder but /B/ stands between them: both keep the folder as key, and
        // the equal keys keep the order of the list.
        OrderCase{"FilesOfOneFolderThatAreNotNeighboursKeepTheirListOrder",
                  {{"/A/b.jpg", 1, 0}, {"/B/c.jpg", 1, 0}, {"/A/a.jpg", 1, 0}},
                  {"/A/b.jpg", "/A/a.jpg", "/B/c.jpg"}},
        // /A/z ends group 0 and /A/y starts group 1 in the same folder. Were the rule applied
        // across the border, /A/y would get the key "/A/y" and sort after the sub-folder "/A/m/".
        OrderCase{"TheNeighbourRuleStopsAtTheGroupBorder",
                  {{"/B/z", 1, 0}, {"/A/z", 1, 0}, {"/A/y", 2, 1}, {"/A/m/q", 2, 1}},
                  {"/A/z", "/B/z", "/A/y", "/A/m/q"}},
        // The neighbours /A/n.jpg and /A/a.jpg are keyed by their full paths, /A/m/x.jpg by its
        // folder "/A/m/", which sorts between them.
        OrderCase{"PathKeysAndFolderKeysSortAsOneText",
                  {{"/A/n.jpg", 1, 0}, {"/A/a.jpg", 1, 0}, {"/A/m/x.jpg", 1, 0}},
                  {"/A/a.jpg", "/A/m/x.jpg", "/A/n.jpg"}},
        // Upper case sorts before lower case byte by byte.
        OrderCase{"TextIsComparedByBytes", {{"/photos/x", 1, 0}, {"/Photos/x", 1, 0}}, {"/Photos/x", "/photos/x"}},
        OrderCase{"EmptyList", {}, {}},
        // Similar photos are measured against their group's first: it stays first, the others
        // follow the folder rule.
        OrderCase{"ASimilarGroupKeepsItsFirstPhotoFirst",
                  {Similar("/Z/first.jpg", 0), Similar("/B/x.jpg", 0), Similar("/A/y.jpg", 0), {"/Q/a", 2, 1}, {"/P/a", 2, 1}},
                  {"/Z/first.jpg", "/A/y.jpg", "/B/x.jpg", "/P/a", "/Q/a"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallowmere
