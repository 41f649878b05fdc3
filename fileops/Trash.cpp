#include "fileops/Trash.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "fileops/CheckedFile.h"
#include "fileops/DataFolder.h"
#include "fileops/RenameNoReplace.h"
#include "fileops/TrashInfo.h"
#include "fileops/UniqueFileName.h"
#include "fileops/WriteAll.h"

namespace tallowmere {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr std::string_view kInfoSuffix = ".trashinfo";

// Opens name in parent as a folder, making it with mode 0700 when it is missing.
UniqueFd OpenOrMakeFolder(int parent, const std::string& name, bool followLink)
{
    const int flags = kFolderFlags | (followLink ? 0 : O_NOFOLLOW);
    UniqueFd folder(::openat(parent, name.c_str(), flags));
    if (folder.IsOpen() || errno != ENOENT) return folder;
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return UniqueFd();
    return UniqueFd(::openat(parent, name.c_str(), flags));
}

// A Trash folder of ours: no link, a folder, owned by the user.
UniqueFd OpenOwnTrashFolder(int parent, const std::string& name, uid_t uid)
{
    UniqueFd folder = OpenOrMakeFolder(parent, name, false);
    struct stat info {};
    if (!folder.IsOpen() || ::fstat(folder.Get(), &info) != 0 || info.st_uid != uid) return UniqueFd();
    return folder;
}

// The home data folder may lie behind a link of the user's own choosing, so it is followed.
UniqueFd OpenOrMakeFolderPath(const std::string& path)
{
    UniqueFd folder(::open("/", kFolderFlags));
    std::string_view rest(path);
    while (folder.IsOpen() && !rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string part(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        folder = OpenOrMakeFolder(folder.Get(), part, true);
    }
    return folder;
}

// files/ and info/ inside an opened Trash folder.
bool OpenTrashParts(int trash, const std::string& trashPath, std::string_view pathPrefix, VolumeKey volume,
                    UniqueFd& files, UniqueFd& info, std::string& filesPath, std::string& prefix)
{
    files = OpenOrMakeFolder(trash, "files", false);
    info = OpenOrMakeFolder(trash, "info", false);
    if (!files.IsOpen() || !info.IsOpen() || !(VolumeOf(files.Get()) == volume)) return false;
    filesPath = trashPath + "/files/";
    prefix = pathPrefix;
    return true;
}

// The name in files/: the file's own name, then numbered ones; short enough for its .trashinfo.
std::string TrashName(const std::string& fileName, int number)
{
    constexpr std::size_t kLimit = NAME_MAX - kInfoSuffix.size();
    const std::string name = number == 0 ? fileName : NumberedFileName(fileName, number);
    if (name.size() <= kLimit) return name;
    // Too long: the stem is cut short; the number and a short extension stay.
    const auto dot = fileName.rfind('.');
    const std::string extension =
        dot != std::string::npos && fileName.size() - dot <= 32 ? fileName.substr(dot) : std::string();
    std::string suffix;
    if (number != 0) {
        suffix = std::to_string(number);
        suffix.insert(suffix.begin(), '(');
        suffix += ')';
    }
    std::string shortened = fileName.substr(0, kLimit - extension.size() - suffix.size());
    shortened += suffix;
    shortened += extension;
    return shortened;
}

bool IsSameFolder(int one, int other)
{
    struct stat a {};
    struct stat b {};
    return ::fstat(one, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder a file lies in, by the path the kernel knows for it: a search root named through a
// link resolves to where the file really is. Without that path, the folder part of the listed one.
std::string RealFolderPath(int folder, const std::string& listedPath)
{
    std::string path = PathOfOpenFolder(folder);
    return path.empty() ? listedPath.substr(0, listedPath.rfind('/') + 1) : path;
}

}  // namespace

std::string Trash::HomeTrashPath()
{
    const std::string dataHome = DataHome();
    return dataHome.empty() ? std::string() : dataHome + "/Trash";
}

Trash::Trash(std::string homeTrashPath) : homeTrashPath_(std::move(homeTrashPath)), uid_(::geteuid()) {}

std::optional<Trash::Can> Trash::OpenHomeTrash()
{
    const std::size_t slash = homeTrashPath_.rfind('/');
    if (homeTrashPath_.empty() || homeTrashPath_.front() != '/' || slash + 1 == homeTrashPath_.size()) return {};
    const UniqueFd parent = OpenOrMakeFolderPath(homeTrashPath_.substr(0, slash));
    if (!parent.IsOpen()) return {};
    homeVolume_ = VolumeOf(parent.Get());
    const UniqueFd trash = OpenOwnTrashFolder(parent.Get(), homeTrashPath_.substr(slash + 1), uid_);
    if (!trash.IsOpen()) return {};
    Can can;
    can.volume = VolumeOf(trash.Get());
    if (!OpenTrashParts(trash.Get(), homeTrashPath_, "", can.volume, can.files, can.info, can.filesPath,
                        can.pathPrefix)) {
        return {};
    }
    return can;
}

std::optional<Trash::VolumeTop> Trash::FindVolumeTop(const std::string& folderPath, int fileFolder)
{
    // The top folder is where a walk down the folder's real path, following no link, last entered
    // the file's mount; the walk must end at the file's own folder.
    UniqueFd folder(::open("/", kFolderFlags | O_NOFOLLOW));
    VolumeTop top{UniqueFd(::dup(folder.Get())), "/"};
    VolumeKey current = VolumeOf(folder.Get());
    std::size_t start = 1;
    for (std::size_t slash = folderPath.find('/', start); folder.IsOpen() && slash != std::string::npos;
         start = slash + 1, slash = folderPath.find('/', start)) {
        const std::string part = folderPath.substr(start, slash - start);
        if (part.empty()) continue;
        folder = UniqueFd(::openat(folder.Get(), part.c_str(), kFolderFlags | O_NOFOLLOW));
        if (!folder.IsOpen()) return {};
        const VolumeKey next = VolumeOf(folder.Get());
        if (next == current) continue;
        current = next;
        top = {UniqueFd(::dup(folder.Get())), folderPath.substr(0, slash + 1)};
    }
    if (!folder.IsOpen() || !top.folder.IsOpen() || !IsSameFolder(folder.Get(), fileFolder)) return {};
    return top;
}

std::optional<Trash::Can> Trash::OpenVolumeTrash(const VolumeTop& volumeTop, const VolumeKey& volume) const
{
    const int top = volumeTop.folder.Get();
    const std::string& topPath = volumeTop.path;
    const std::string uid = std::to_string(uid_);
    const std::string topName = topPath.size() > 1 ? topPath.substr(0, topPath.size() - 1) : "";
    Can can;
    can.volume = volume;
    struct stat shared {};
    const bool sharedUsable = ::fstatat(top, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0;
    if (sharedUsable) {
        const UniqueFd sharedTrash(::openat(top, ".Trash", kFolderFlags | O_NOFOLLOW));
        const UniqueFd trash = sharedTrash.IsOpen() ? OpenOwnTrashFolder(sharedTrash.Get(), uid, uid_) : UniqueFd();
        if (trash.IsOpen() && OpenTrashParts(trash.Get(), topName + "/.Trash/" + uid, topPath, volume, can.files,
                                            can.info, can.filesPath, can.pathPrefix)) {
            return can;
        }
    }
    const UniqueFd trash = OpenOwnTrashFolder(top, ".Trash-" + uid, uid_);
    if (trash.IsOpen() && OpenTrashParts(trash.Get(), topName + "/.Trash-" + uid, topPath, volume, can.files,
                                        can.info, can.filesPath, can.pathPrefix)) {
        return can;
    }
    return {};
}

const Trash::Can* Trash::CanFor(int folder, const std::string& folderPath)
{
    const VolumeKey volume = VolumeOf(folder);
    if (!homeTried_) {
        homeTried_ = true;
        home_ = OpenHomeTrash();
    }
    if (home_ && home_->volume == volume) return &*home_;
    // A file beside an unusable home Trash has no other Trash to go to.
    if (homeVolume_ && *homeVolume_ == volume) return nullptr;
    for (const Can& can : volumes_) {
        if (can.volume == volume) return &can;
    }
    for (const VolumeKey& without : volumesWithoutTrash_) {
        if (without == volume) return nullptr;
    }
    // A folder whose real path cannot be walked is no verdict on its volume, which stays untried.
    const std::optional<VolumeTop> top = FindVolumeTop(folderPath, folder);
    if (!top) return nullptr;
    std::optional<Can> can = OpenVolumeTrash(*top, volume);
    if (!can) {
        volumesWithoutTrash_.push_back(volume);
        return nullptr;
    }
    volumes_.push_back(std::move(*can));
    return &volumes_.back();
}

FileOutcome Trash::Send(const ScannedFile& file)
{
    const FileLocation location = LocateFile(file.path, file.rootLength);
    if (!location.folder.IsOpen()) return Failure(StatusFromError(location.error), location.error);
    const int folder = location.folder.Get();
    const CheckedFile opened = OpenCheckedFile(folder, location.name, file, O_PATH);
    if (opened.status != FileStatus::Done) return Failure(opened.status, opened.error);
    const std::string folderPath = RealFolderPath(folder, file.path);
    const Can* can = CanFor(folder, folderPath);
    if (!can || !folderPath.starts_with(can->pathPrefix)) return Failure(FileStatus::NoTrash);

    // Path= is absolute in the home Trash and relative to the top folder in a volume's Trash.
    const std::string originalPath =
        can->pathPrefix.empty() ? file.path : folderPath.substr(can->pathPrefix.size()) + location.name;
    const std::string infoText = FormatTrashInfo(originalPath, std::time(nullptr));
    for (int number = 0; number <= kMaxFileNumber; ++number) {
        const std::string name = TrashName(location.name, number);
        const std::string infoName = name + std::string(kInfoSuffix);
        UniqueFd info(::openat(can->info.Get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               0600));
        if (!info.IsOpen()) {
            if (errno == EEXIST) continue;
            return Failure(FileStatus::Failed, errno);
        }
        int error = WriteAll(info.Get(), infoText);
        if (error == 0) error = info.Close();
        if (error == 0 && !IsSameEntry(folder, location.name, opened.info)) error = ESTALE;
        if (error == 0) error = RenameNoReplace(folder, location.name, can->files.Get(), name);
        if (error == 0) return {FileStatus::Done, 0, can->filesPath + name};
        ::unlinkat(can->info.Get(), infoName.c_str(), 0);
        if (error == EEXIST) continue;
        if (error == ESTALE) return Failure(FileStatus::Changed);
        return Failure(error == EXDEV ? FileStatus::NoTrash : StatusFromError(error), error);
    }
    return Failure(FileStatus::NameTaken);
}

}  // namespace tallowmere
