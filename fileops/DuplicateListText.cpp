/*
 * Turns duplicate rows into the list text and writes it atomically. The rows of one group must be
 * consecutive, since a header is written whenever the group string differs from the previous
 * row's.
 */
#include "fileops/DuplicateListText.h"

#include "fileops/AtomicWrite.h"
#include "fileops/QuotedName.h"

namespace tallowmere {

namespace {

class ListTextBuilder {
public:
    explicit ListTextBuilder(const std::string& lineBreak) : lineBreak_(lineBreak) {}

    void Add(const DuplicateListRow& row)
    {
        if (row.group != previousGroup_) {
            previousGroup_ = row.group;
            // Group "0" follows the opening line break directly; every other group an empty line.
            if (row.group != "0") text_ += lineBreak_;
            text_ += lineBreak_;
            text_ += "Duplicate Group: ";
            text_ += row.group;
            text_ += ";     File size: ";
            text_ += row.size;
        }
        text_ += lineBreak_;
        text_ += "    ";
        text_ += QuotedPath(row.fullPath);
    }

    std::string Take() { return std::move(text_); }

private:
    // This is a reference, so the caller's lineBreak must outlive the builder.
    const std::string& lineBreak_;
    std::string previousGroup_;
    std::string text_;
};

}  // namespace

std::string BuildDuplicateListText(const std::vector<DuplicateListRow>& rows, const std::string& lineBreak)
{
    JobObserver silent;
    return BuildDuplicateListText(rows, lineBreak, silent);
}

std::string BuildDuplicateListText(const std::vector<DuplicateListRow>& rows, const std::string& lineBreak,
                                   JobObserver& observer)
{
    ListTextBuilder builder(lineBreak);
    const double count = static_cast<double>(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // For 4 rows this reports 0, 25, 50 and 75. An empty list reports nothing, so count is
        // never 0 here.
        observer.OnProgress(100.0 / count * static_cast<double>(index));
        observer.Yield();
        builder.Add(rows[index]);
        observer.Yield();
    }
    return builder.Take();
}

int WriteDuplicateListFile(const std::string& path, const std::string& text)
{
    // The text is followed by kListLineBreak, so the file ends with it; returns 0 or an errno.
    return WriteFileAtomically(path, {text, kListLineBreak});
}

}  // namespace tallowmere
