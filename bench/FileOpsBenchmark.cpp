// Benchmarks of the file operations against their targets: 20,000 files to the Trash (5 s),
// permanent deletion of 20,000 files (3 s) and the export of a 200,000-entry list to a file (1 s).
// Everything happens below a temporary folder; the Trash is a fresh one in there too.
//
// Usage: tallowmere-fileopsbench [scratch folder]   (default: the system's temporary folder)

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileops/DuplicateListText.h"
#include "fileops/FileBatch.h"
#include "fileops/Trash.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tallowmere;

constexpr int kFiles = 20'000;
constexpr int kFilesPerFolder = 100;
constexpr int kListEntries = 200'000;

// A window-like observer: it counts progress reports and yields, as the real one would receive.
class CountingObserver : public JobObserver {
public:
    void OnProgress(double percent) override { last = percent; }
    void Yield() override { ++yields; }
    double last = 0;
    long yields = 0;
};

// kFiles small photo-like files in folders of kFilesPerFolder, as the scan would list them.
std::vector<ScannedFile> MakeFiles(const std::string& root)
{
    std::vector<ScannedFile> files;
    files.reserve(kFiles);
    const std::string content(4096, 'p');
    for (int index = 0; index < kFiles; ++index) {
        const std::string folder = root + "/Photos/Album " + std::to_string(index / kFilesPerFolder);
        if (index % kFilesPerFolder == 0) std::filesystem::create_directories(folder);
        const std::string path = folder + "/IMG_" + std::to_string(index) + ".JPG";
        std::ofstream(path, std::ios::binary) << content;
        struct stat info {};
        ::lstat(path.c_str(), &info);
        files.push_back({path, static_cast<uint64_t>(info.st_size),
                         static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec});
    }
    return files;
}

int CountDone(const std::vector<FileOutcome>& outcomes)
{
    int done = 0;
    for (const auto& outcome : outcomes) done += outcome.Succeeded();
    return done;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Report(const char* what, double seconds, double target, bool complete)
{
    const bool met = complete && seconds <= target;
    std::printf("%-44s %7.3f s  (target %.0f s) %s\n", what, seconds, target, met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string scratch = (argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path()) /
                          "tallowmere-fileops-XXXXXX";
    if (!::mkdtemp(scratch.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    bool allMet = true;
    {
        const std::vector<ScannedFile> files = MakeFiles(scratch + "/trash-run");
        Trash trash(scratch + "/home/.local/share/Trash");
        CountingObserver observer;
        const auto start = Clock::now();
        const auto outcomes = SendFilesToTrash(files, trash, observer);
        allMet &= Report("20,000 files to the Trash", Seconds(start), 5, CountDone(outcomes) == kFiles);
    }
    {
        const std::vector<ScannedFile> files = MakeFiles(scratch + "/delete-run");
        CountingObserver observer;
        const auto start = Clock::now();
        const auto outcomes = DeleteFilesPermanently(files, observer);
        allMet &= Report("20,000 files deleted permanently", Seconds(start), 3, CountDone(outcomes) == kFiles);
    }
    {
        std::vector<DuplicateListRow> rows;
        rows.reserve(kListEntries);
        for (int index = 0; index < kListEntries; ++index) {
            rows.push_back({std::to_string(index / 2), "3.42 MB",
                            "/home/user/Pictures/Holidays 2019/Album " + std::to_string(index % 500) + "/IMG_" +
                                std::to_string(index) + ".JPG"});
        }
        CountingObserver observer;
        const auto start = Clock::now();
        const std::string text = BuildDuplicateListText(rows, kListLineBreak, observer);
        const int error = WriteDuplicateListFile(scratch + "/list.txt", text);
        allMet &= Report("export of a 200,000-entry list to a file", Seconds(start), 1, error == 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return allMet ? 0 : 1;
}
