// tallowmere-gentree: writes a seeded photo-like tree with planted duplicates and its truth file.

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "bench/TreeGenerator.h"

namespace {

using tallowmere::bench::TreeOptions;

// Printed to stdout for --help, and to stderr after a bad argument.
constexpr const char* kUsage =
    "usage: tallowmere-gentree [--seed N] [--kind small|large|mixed|photos] [--files COUNT] [--truth FILE] OUT_DIR\n";

// Returns 2, which main passes on as the exit status for a usage problem; a failure while
// generating returns 1 instead.
int Usage(const std::string& problem)
{
    std::cerr << "tallowmere-gentree: " << problem << "\n" << kUsage;
    return 2;
}

// Only the whole text counts, and it must not be negative. "12x" fails because used stops at 2,
// and "-5" fails the sign check. Non-numbers and out-of-range values throw inside stoll and come
// back as false.
bool ParseCount(const std::string& text, int64_t& value)
{
    try {
        std::size_t used = 0;
        value = std::stoll(text, &used);
        return used == text.size() && value >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    TreeOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int64_t number = 0;
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // A flag whose value is missing or does not parse falls through to the final else and is
        // reported as a bad argument. Seeds come through int64_t, so only values up to INT64_MAX
        // can be given.
        if (arg == "--seed" && hasValue && ParseCount(argv[i + 1], number)) {
            options.seed = static_cast<uint64_t>(number);
            ++i;
        } else if (arg == "--files" && hasValue && ParseCount(argv[i + 1], number)) {
            options.fileCount = number;
            ++i;
        } else if (arg == "--kind" && hasValue && tallowmere::bench::ParseTreeKind(argv[i + 1])) {
            options.kind = *tallowmere::bench::ParseTreeKind(argv[++i]);
        } else if (arg == "--truth" && hasValue) {
            options.truthPath = argv[++i];
        } else if (!arg.starts_with("--") && options.outDir.empty()) {
            options.outDir = arg;
        } else {
            return Usage("bad argument: " + arg);
        }
    }
    if (options.outDir.empty()) return Usage("no OUT_DIR");

    try {
        const auto start = std::chrono::steady_clock::now();
        const auto summary = tallowmere::bench::GenerateTree(options);
        // A duration<double> counts seconds, which is the figure printed with "%.1f s".
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Bytes are shown in MiB, so 1048576 bytes prints as 1.0.
        std::printf("%lld files (%.1f MiB) in %lld folders, %lld links: %lld duplicate sets, %lld near-duplicates, "
                    "%lld zero-byte, %lld hidden, %lld read-only; %.1f s\ntruth: %s\n",
                    static_cast<long long>(summary.files), static_cast<double>(summary.bytes) / (1024.0 * 1024.0),
                    static_cast<long long>(summary.folders), static_cast<long long>(summary.links),
                    static_cast<long long>(summary.duplicateSets), static_cast<long long>(summary.nearDuplicates),
                    static_cast<long long>(summary.zeroByte), static_cast<long long>(summary.hidden),
                    static_cast<long long>(summary.readOnly), took.count(), summary.truthPath.c_str());
    } catch (const std::exception& error) {
        std::cerr << "tallowmere-gentree: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
