/*
 * Reads which generated tree a benchmark should use, makes sure it is on disk, and reports peak
 * memory. TakeTreeArguments starts from the struct's defaults, lets TALLOWMERE_BENCH_TREE replace
 * the folder, then lets its own flags replace any field and removes them from argv. EnsureTree
 * takes that choice, hands it to GenerateTree only when the folder is absent, and returns the
 * folder with a trailing slash.
 */
#include "bench/BenchTree.h"

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace tallowmere::bench {

namespace {

bool TakeValue(std::string_view arg, std::string_view name, std::string& value)
{
    // A prefix match, so "--tree-kind=x" does not match "--tree=", because the seventh character
    // differs.
    if (!arg.starts_with(name)) return false;
    value = std::string(arg.substr(name.size()));
    return true;
}

}  // namespace

BenchTreeChoice TakeTreeArguments(int& argc, char** argv)
{
    BenchTreeChoice choice;
    // Read before the flags so that a later --tree wins; an empty variable is ignored.
    if (const char* fromEnvironment = std::getenv("TALLOWMERE_BENCH_TREE"); fromEnvironment && *fromEnvironment) {
        choice.path = fromEnvironment;
    }
    // Slot 0, the program name, is always kept.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (TakeValue(arg, "--tree=", value)) {
            choice.path = value;
        } else if (TakeValue(arg, "--tree-kind=", value)) {
            const auto kind = ParseTreeKind(value);
            if (!kind) throw std::invalid_argument("bad --tree-kind: " + value);
            choice.kind = *kind;
        } else if (TakeValue(arg, "--tree-files=", value)) {
            // std::stoll and std::stoull throw on text that is not a number, just as a bad kind
            // throws.
            choice.fileCount = std::stoll(value);
        } else if (TakeValue(arg, "--tree-seed=", value)) {
            choice.seed = std::stoull(value);
        } else {
            // Unmatched arguments are packed to the front in their original order.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return choice;
}

std::string EnsureTree(const BenchTreeChoice& choice)
{
    // Only existence is checked: an existing folder is reused whatever its kind, file count or
    // seed.
    if (!std::filesystem::exists(choice.path)) {
        std::cerr << "generating " << TreeKindName(choice.kind) << " tree of " << choice.fileCount << " files in "
                  << choice.path << "...\n";
        TreeOptions options;
        options.seed = choice.seed;
        options.kind = choice.kind;
        options.fileCount = choice.fileCount;
        options.outDir = choice.path;
        GenerateTree(options);
    }
    std::string path = choice.path;
    // The trailing slash lets callers append file names directly.
    if (!path.ends_with('/')) path += '/';
    return path;
}

double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

}  // namespace tallowmere::bench
