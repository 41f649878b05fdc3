/*
 * Drops result groups the user marked as not duplicates and renumbers the rest. Files are matched
 * by the key KeyOf builds. A group is left out when one marked group holds every one of its files,
 * even if that marked group holds more.
 */
#include "scan/NotDuplicates.h"

#include <algorithm>
#include <map>

namespace tallowmere {

namespace {

bool IsInside(const std::vector<const DuplicateEntry*>& group, const MarkedGroup& marked)
{
    return std::all_of(group.begin(), group.end(), [&marked](const DuplicateEntry* entry) {
        const std::optional<FileKey> key = KeyOf(*entry);
        return key && std::find(marked.begin(), marked.end(), *key) != marked.end();
    });
}

}  // namespace

std::optional<FileKey> KeyOf(const DuplicateEntry& entry)
{
    // Without a recorded identity there is no key, so such a file never lies inside a marked group
    // and its group stays.
    if (!entry.identity.isKnown) return std::nullopt;
    return FileKey{entry.identity.device, entry.identity.inode, entry.size, entry.modifiedNs};
}

void LeaveOutMarkedGroups(std::vector<DuplicateEntry>& duplicates, const std::vector<MarkedGroup>& marked)
{
    if (marked.empty()) return;
    std::map<int64_t, std::vector<const DuplicateEntry*>> groups;
    for (const DuplicateEntry& entry : duplicates) groups[entry.group].push_back(&entry);
    std::map<int64_t, int64_t> renumbered;
    for (const auto& [group, members] : groups) {
        const bool isMarked = std::any_of(marked.begin(), marked.end(),
                                          [&members](const MarkedGroup& one) { return IsInside(members, one); });
        // The map visits old numbers in rising order, so groups 0, 1, 2 with 1 marked become 0 and
        // 1.
        if (!isMarked) renumbered.emplace(group, static_cast<int64_t>(renumbered.size()));
    }
    std::vector<DuplicateEntry> kept;
    kept.reserve(duplicates.size());
    for (DuplicateEntry& entry : duplicates) {
        const auto number = renumbered.find(entry.group);
        if (number == renumbered.end()) continue;
        entry.group = number->second;
        kept.push_back(std::move(entry));
    }
    duplicates = std::move(kept);
}

}  // namespace tallowmere
