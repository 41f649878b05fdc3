// The order of the results list: group, folder, and the neighbour rule within one folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/ResultOrder.h"

namespace tallowmere {
namespace {

std::vector<std::string> OrderedPaths(const std::vector<DuplicateEntry>& list)
{
    std::vector<std::string> paths;
    for (const std::size_t i : OrderDuplicateList(list)) paths.push_back(list[i].path);
    return paths;
}

TEST(ResultOrderTest, NeighboursInOneFolderAreOrderedByName)
{
    const std::vector<DuplicateEntry> list = {{"/Photos/b.jpg", 5, 0}, {"/Photos/a.jpg", 5, 0}};
    EXPECT_EQ(OrderedPaths(list), (std::vector<std::string>{"/Photos/a.jpg", "/Photos/b.jpg"}));
}

TEST(ResultOrderTest, WithinAGroupByFolder)
{
    const std::vector<DuplicateEntry> list = {{"/Photos/x.jpg", 5, 0}, {"/Backup/x.jpg", 5, 0}};
    EXPECT_EQ(OrderedPaths(list), (std::vector<std::string>{"/Backup/x.jpg", "/Photos/x.jpg"}));
}

TEST(ResultOrderTest, GroupsKeepTheirNumberOrder)
{
    const std::vector<DuplicateEntry> list = {{"/z/1", 1, 0}, {"/y/1", 1, 0}, {"/a/2", 2, 1}, {"/b/2", 2, 1},
                                              {"/a/3", 3, 2}, {"/b/3", 3, 2}};
    EXPECT_EQ(OrderedPaths(list), (std::vector<std::string>{"/y/1", "/z/1", "/a/2", "/b/2", "/a/3", "/b/3"}));
}

TEST(ResultOrderTest, GroupOfSevenDigitsFollowsGroup999999)
{
    const std::vector<DuplicateEntry> list = {{"/a/x", 1, 999999}, {"/b/x", 1, 999999},
                                              {"/a/y", 1, 1000000}, {"/b/y", 1, 1000000}};
    EXPECT_EQ(OrderedPaths(list), (std::vector<std::string>{"/a/x", "/b/x", "/a/y", "/b/y"}));
}

TEST(ResultOrderTest, FilesOfOneFolderThatAreNotNeighboursKeepTheirListOrder)
{
    // b and a share a folder but /B/ stands between them: both keep the folder as key, and the
    // equal keys keep the order of the list.
    const std::vector<DuplicateEntry> list = {{"/A/b.jpg", 1, 0}, {"/B/c.jpg", 1, 0}, {"/A/a.jpg", 1, 0}};
    EXPECT_EQ(OrderedPaths(list), (std::vector<std::string>{"/A/b.jpg", "/A/a.jpg", "/B/c.jpg"}));
}

TEST(ResultOrderTest, TheNeighbourRuleStopsAtTheGroupBorder)
{
    // /A/z ends group 0 and /A/y starts group 1 in the same folder. Were the rule applied across
    // the border, /A/y would get the key "/A/y" and sort after the sub-folder "/A/m/".
    const std::vector<DuplicateEntry> list = {{"/B/z", 1, 0}, {"/A/z", 1, 0}, {"/A/y", 2, 1}, {"/A/m/q", 2, 1}};
    EXPECT_EQ(OrderedPaths(list), (std::vector<std::string>{"/A/z", "/B/z", "/A/y", "/A/m/q"}));
}

TEST(ResultOrderTest, PathKeysAndFolderKeysSortAsOneText)
{
    // The neighbours /A/n.jpg and /A/a.jpg are keyed by their full paths, /A/m/x.jpg by its folder
    // "/A/m/", which sorts between them.
    const std::vector<DuplicateEntry> list = {{"/A/n.jpg", 1, 0}, {"/A/a.jpg", 1, 0}, {"/A/m/x.jpg", 1, 0}};
    EXPECT_EQ(OrderedPaths(list), (std::vector<std::string>{"/A/a.jpg", "/A/m/x.jpg", "/A/n.jpg"}));
}

TEST(ResultOrderTest, TextIsComparedByBytes)
{
    // Upper case sorts before lower case byte by byte.
    const std::vector<DuplicateEntry> list = {{"/photos/x", 1, 0}, {"/Photos/x", 1, 0}};
    EXPECT_EQ(OrderedPaths(list), (std::vector<std::string>{"/Photos/x", "/photos/x"}));
}

TEST(ResultOrderTest, EmptyList)
{
    EXPECT_TRUE(OrderDuplicateList({}).empty());
}

}  // namespace
}  // namespace tallowmere
