/*
 * Turns the arguments of tallowmere-scan into a ScanCommand and holds its help text.
 * ParseScanCommand first sets the defaults (sub-folders searched, the default formats, no result
 * limit, high accuracy, crash protection off). It then walks the arguments once: words that are
 * not options become folders, and options either set a flag or take the next argument as their
 * value through a shared helper. A bad value or an unknown option ends parsing with an error and
 * no command. The similar-photo options are checked against the match mode only after every
 * argument is read, so their order does not matter.
 */
#include "app/ScanCommandLine.h"

#include <charconv>
#include <cstdint>

#include "setup/PhotoFormats.h"

namespace tallowmere {

namespace {

// Maps the three level names onto ChooseAccuracy; any other word changes nothing and returns
// false.
bool ParseAccuracy(const std::string& value, ScanOptions& options)
{
    if (value == "low") {
        ChooseAccuracy(options, Accuracy::Low);
    } else if (value == "moderate") {
        ChooseAccuracy(options, Accuracy::Moderate);
    } else if (value == "high") {
        ChooseAccuracy(options, Accuracy::High);
    } else {
        return false;
    }
    return true;
}

bool ParseCount(const std::string& value, int64_t& count)
{
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, count);
    // Only a whole, unsigned decimal string passes: "12" gives 12, while "12x", " 12", "+5", ""
    // and "-3" fail, as does a number beyond int64_t, which from_chars reports as out of range.
    return ec == std::errc() && ptr == end && count >= 0;
}

// "*.JPG;*.PNG" or "*.JPG;*.PNG;" as the include text of Step 1 (every pattern followed by ';').
std::string IncludeTextOf(const std::string& formats)
{
    std::string text;
    std::size_t start = 0;
    // The loop also runs at start == size, so the piece after the last ';' is kept, and empty
    // pieces are dropped. For example, "*.JPG;;*.PNG" gives "*.JPG;*.PNG;", and ";" gives "",
    // which the caller rejects.
    while (start <= formats.size()) {
        const std::size_t end = std::min(formats.find(';', start), formats.size());
        if (end > start) text += formats.substr(start, end - start) + ";";
        start = end + 1;
    }
    return text;
}

}  // namespace

std::optional<ScanCommand> ParseScanCommand(const std::vector<std::string>& arguments, std::string& error)
{
    ScanCommand command;
    ScanSetup& setup = command.setup;
    setup.isCheckSubFolders = true;
    setup.includeText = DefaultIncludeText();
    setup.options.sldMaxResults = 0;
    // The default goes through the same parser as --accuracy, so high is set exactly as the option
    // would set it.
    ParseAccuracy("high", setup.options);
    setup.options.chkCrashProtection = false;

    bool optionsEnded = false;
    std::string similarOptionGiven;  // the last option that only --match similar reads
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        // value takes the option's value from the next argument and moves k past it, so the loop
        // does not read that value as a folder. At the end of the list it sets error instead.
        const auto value = [&](std::string& out) {
            if (k + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return false;
            }
            out = arguments[++k];
            return true;
        };
        std::string text;
        // A word not starting with '-', an empty word, a lone "-" and every word after "--" is a
        // folder, so "--" lets through a folder named like an option.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            setup.lstFolders.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // --help only sets a flag and parsing goes on, so a later bad option still ends in a
            // usage error.
            command.isHelp = true;
        } else if (argument == "--exclude") {
            if (!value(text)) return std::nullopt;
            setup.lstFoldersEx.push_back(text);
        } else if (argument == "--no-subfolders") {
            setup.isCheckSubFolders = false;
        } else if (argument == "--formats") {
            if (!value(text)) return std::nullopt;
            setup.includeText = IncludeTextOf(text);
            if (setup.includeText.empty()) {
                error = "--formats needs at least one pattern";
                return std::nullopt;
            }
        } else if (argument == "--accuracy") {
            if (!value(text)) return std::nullopt;
            if (!ParseAccuracy(text, setup.options)) {
                error = "--accuracy must be low, moderate or high";
                return std::nullopt;
            }
        } else if (argument == "--match") {
            if (!value(text)) return std::nullopt;
            const std::optional<MatchMode> mode = MatchModeFromName(text);
            if (!mode) {
                error = "--match must be exact, picture or similar";
                return std::nullopt;
            }
            setup.options.matchMode = *mode;
        } else if (argument == "--similarity") {
            if (!value(text)) return std::nullopt;
            int64_t percent = 0;
            // Numbers above kSimilarityMaximum are turned away before the narrowing cast to int;
            // IsSimilarityInRange then decides the rest of the range.
            if (!ParseCount(text, percent) || percent > kSimilarityMaximum || !IsSimilarityInRange(static_cast<int>(percent))) {
                error = "--similarity must be a whole number from 50 to 100";
                return std::nullopt;
            }
            setup.options.similar.similarity = static_cast<int>(percent);
            similarOptionGiven = argument;
        } else if (argument == "--no-turned") {
            setup.options.similar.isTurned = false;
            similarOptionGiven = argument;
        } else if (argument == "--raw-and-jpeg") {
            setup.options.similar.isRawAndJpeg = true;
            similarOptionGiven = argument;
        } else if (argument == "--max-results") {
            if (!value(text)) return std::nullopt;
            // sldMaxResults is parsed in place, and 0 keeps the default of no limit.
            if (!ParseCount(text, setup.options.sldMaxResults)) {
                error = "--max-results must be a whole number (0 for no limit)";
                return std::nullopt;
            }
        } else if (argument == "--zero-byte") {
            setup.options.chkZeroByteFiles = true;
        } else if (argument == "--hidden") {
            setup.options.chkHiddenFiles = true;
        } else if (argument == "--read-only") {
            setup.options.chkReadOnlyFiles = true;
        } else if (argument == "--no-cache") {
            // With chkRemember off, main creates no ContentStore for the scan.
            setup.options.chkRemember = false;
        } else if (argument == "--json") {
            command.isJson = true;
        } else if (argument == "--timings") {
            command.isTimings = true;
        } else {
            error = "unknown option " + argument;
            return std::nullopt;
        }
    }
    // This is checked after the loop, so "--similarity 80 --match similar" is as valid as the
    // other order. The message names the last such option given.
    if (!similarOptionGiven.empty() && setup.options.matchMode != MatchMode::Similar) {
        error = similarOptionGiven + " needs --match similar";
        return std::nullopt;
    }
    return command;
}

std::string ScanUsage()
{
    // The text ends with a line break. main prints it to standard output for --help and to
    // standard error after a usage error.
    return "Usage: tallowmere-scan [OPTION]... FOLDER...\n"
           "Finds duplicate photo files in the folders and prints them group by group.\n"
           "\n"
           "  --exclude DIR        leave out this folder and everything below it (repeatable)\n"
           "  --no-subfolders      search only the named folders, not their sub-folders\n"
           "  --formats PATTERNS   file patterns, e.g. \"*.JPG;*.PNG;\" (default: the 26 default formats)\n"
           "  --accuracy LEVEL     low, moderate or high (default high)\n"
           "  --match KIND         exact: identical files; picture: the same picture, metadata may\n"
           "                       differ; similar: photos that look alike (default exact)\n"
           "  --similarity N       with --match similar: how alike, 50 to 100 percent (default 90)\n"
           "  --no-turned          with --match similar: leave out turned and mirrored copies\n"
           "  --raw-and-jpeg       with --match similar: a RAW and a JPEG of one shot are duplicates\n"
           "  --max-results N      stop collecting after N files (default 0: no limit)\n"
           "  --zero-byte          empty files are duplicates of each other\n"
           "  --hidden             include hidden files and folders\n"
           "  --read-only          include read-only files\n"
           "  --no-cache           read every file, and keep nothing for the next scan\n"
           "  --json               print the groups as JSON: the form for scripts, every name exact\n"
           "  --timings            print the time of each phase to standard error\n"
           "  --help               show this help\n"
           "\n"
           "The text output is for people: a name holding a control character such as a line break is\n"
           "written quoted as ls does, $'...\\n...'. Scripts should read --json, where names that are not\n"
           "UTF-8 keep each odd byte as a \\udcXX escape.\n"
           "\n"
           "Exit status: 0 when the scan completed, 1 when the scan failed (a folder or a file could not\n"
           "be opened for want of file descriptors) or the results could not be written, 2 on a usage\n"
           "error, 130 when stopped with Ctrl-C.\n";
}

}  // namespace tallowmere
