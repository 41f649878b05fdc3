#include "setup/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "fileops/WriteAll.h"
#include "scan/AsciiText.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

namespace {

constexpr std::size_t kMaxValueLength = 399;
// A settings file is a few hundred bytes; anything larger is not one of ours.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// One line of the file as the reader sees it. Views point into the line.
struct IniLine {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value;
};

// Blank lines, comments (';' or '#') and lines without '=' are Other. A CR before the line
// end belongs to the line end.
IniLine ParseLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view text = TrimBlanks(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') return {};
    if (text.front() == '[') {
        const std::string_view inner = text.substr(1);
        return {IniLine::Kind::Section, TrimBlanks(inner.substr(0, inner.find(']'))), {}};
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    return {IniLine::Kind::Key, TrimBlanks(text.substr(0, equals)), TrimBlanks(text.substr(equals + 1))};
}

// The value as the program reads it back: at most 399 bytes, blanks at both ends removed,
// NUL characters deleted.
std::string CleanValue(std::string_view value, std::size_t maxLength = kMaxValueLength)
{
    std::string result(TrimBlanks(TrimBlanks(value).substr(0, maxLength)));
    std::erase(result, '\0');
    return result;
}

// Calls line(text) for each line of the file's text, as std::getline splits it.
template <typename LineFunction>
void ForEachLine(std::string_view text, LineFunction line)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// The raw value of the key's first line in a section of that name.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section, std::string_view key)
{
    std::optional<std::string_view> found;
    bool isInSection = false;
    ForEachLine(text, [&](std::string_view line) {
        if (found) return;
        const IniLine parsed = ParseLine(line);
        if (parsed.kind == IniLine::Kind::Section) isInSection = EqualsIgnoringAsciiCase(parsed.name, section);
        if (parsed.kind != IniLine::Kind::Key || !isInSection) return;
        if (EqualsIgnoringAsciiCase(parsed.name, key)) found = parsed.value;
    });
    return found;
}

// A value is one line of the file: line breaks in it cannot be stored and are dropped.
std::string OneLine(std::string value)
{
    std::erase(value, '\r');
    std::erase(value, '\n');
    return value;
}

// Names that a later read can find again: one line, no '=' in a key, no ']' in a section, no
// blanks at the ends, and not starting like a comment or a section header.
bool IsStorableName(std::string_view name, char forbidden)
{
    if (name.empty() || TrimBlanks(name) != name) return false;
    if (name.front() == ';' || name.front() == '#' || name.front() == '[') return false;
    return name.find_first_of(std::string{'\r', '\n', '\0', forbidden}) == std::string_view::npos;
}

std::string SettingsFilePath(const std::string& settingsFolder)
{
    if (!settingsFolder.empty() && settingsFolder.back() != '/') return settingsFolder + "/settings.ini";
    return settingsFolder + "settings.ini";
}

// Where the file really lives: a settings.ini that is a link (dotfile managers do this) is
// rewritten at its target, so the link survives.
std::string ResolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The settings file as it was read. Missing: not there, every value reads as empty and the first
// write makes it. Unusable: something is there that is not a regular file of at most 1 MiB, or it
// cannot be read; every value reads as empty and nothing is ever written over it.
struct SettingsFileText {
    enum class State { Missing, Usable, Unusable };
    State state = State::Missing;
    std::string text;
};

// Reads the settings file at path (a link to a regular file is fine). A FIFO or a device is never
// opened for reading: the path is looked at first, then opened without blocking and the open file
// checked again, in case it was swapped in between.
SettingsFileText ReadSettingsFile(const std::string& path)
{
    using State = SettingsFileText::State;
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return {errno == ENOENT ? State::Missing : State::Unusable, {}};
    if (!S_ISREG(named.st_mode) || static_cast<uint64_t>(named.st_size) > kMaxFileSize) return {State::Unusable, {}};

    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat opened {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return {State::Unusable, {}};
    // One byte more than allowed tells a file that grew past the limit from one that fits.
    std::string text(kMaxFileSize + 1, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = ::read(fd.Get(), text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {State::Unusable, {}};
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    if (length > kMaxFileSize) return {State::Unusable, {}};
    text.resize(length);
    return {State::Usable, std::move(text)};
}

// A new file beside the target. It replaces the target on Commit only; otherwise it is removed.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& target) : target_(target)
    {
        const auto slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        tempPath_ = folder + ".settings.ini.XXXXXX";
        fd_ = UniqueFd(::mkstemp(tempPath_.data()));
        if (!fd_.IsOpen()) {
            tempPath_.clear();
            return;
        }
        // Keep the permissions of the file it replaces.
        struct stat status {};
        const mode_t mode = ::stat(target.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0644;
        ::fchmod(fd_.Get(), mode);
    }
    ~ReplacementFile()
    {
        fd_.Reset();
        if (!isCommitted_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool IsOpen() const { return fd_.IsOpen(); }

    // Everything on the disk first, then the rename, so a crash leaves the old or the new file.
    bool Commit(std::string_view text)
    {
        if (WriteAll(fd_.Get(), text) != 0 || ::fsync(fd_.Get()) != 0 || fd_.Close() != 0) return false;
        if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return false;
        isCommitted_ = true;
        return true;
    }

private:
    std::string target_;
    std::string tempPath_;
    UniqueFd fd_;
    bool isCommitted_ = false;
};

// Copies the file line by line into the replacement. A key that is there gets its new value in
// place (its first line in a section of that name, the one a read finds); a new key goes after
// the last key of the first section of that name, or with a new section at the end. Lines the
// program did not write pass unchanged.
class KeyWriter {
public:
    KeyWriter(std::string& out, std::string_view section, std::string_view key, std::string keyLine,
              bool isKeyPresent)
        : out_(out), section_(section), key_(key), keyLine_(std::move(keyLine)), isKeyPresent_(isKeyPresent)
    {
    }

    void Line(std::string_view line)
    {
        const IniLine parsed = ParseLine(line);
        if (parsed.kind == IniLine::Kind::Section) {
            if (isInSection_ && !isKeyPresent_) WriteKey();
            FlushHeld();
            isInSection_ = !isWritten_ && EqualsIgnoringAsciiCase(parsed.name, section_);
            WriteLine(line);
            return;
        }
        if (!isInSection_) {
            WriteLine(line);
            return;
        }
        if (parsed.kind != IniLine::Kind::Key) {
            held_.push_back(line);  // may turn out to follow the section's last key
            return;
        }
        FlushHeld();
        if (EqualsIgnoringAsciiCase(parsed.name, key_)) {
            WriteKey();
            return;
        }
        WriteLine(line);
    }

    void End()
    {
        if (isInSection_ && !isKeyPresent_) WriteKey();
        FlushHeld();
        if (isWritten_) return;
        std::string header(1, '[');
        header.append(section_);
        header.push_back(']');
        WriteLine(header);
        WriteKey();
    }

private:
    void WriteLine(std::string_view line)
    {
        out_.append(line);
        out_.push_back('\n');
    }
    void WriteKey()
    {
        WriteLine(keyLine_);
        isWritten_ = true;
        isInSection_ = false;
    }
    void FlushHeld()
    {
        for (const auto& line : held_) WriteLine(line);
        held_.clear();
    }

    std::string& out_;
    std::string_view section_;
    std::string_view key_;
    std::string keyLine_;
    std::vector<std::string_view> held_;
    bool isKeyPresent_;
    bool isInSection_ = false;
    bool isWritten_ = false;
};

}  // namespace

std::string setLogPath(const std::string& configHome)
{
    std::string folder = configHome;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    folder += "/Tallowmere";
    // A folder that exists already is fine; one that cannot be made shows up as failing writes.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder + "/";
}

bool SaveIni(const std::string& settingsFolder, const std::string& section, const std::string& key,
             const std::string& KeyValue)
{
    if (!IsStorableName(section, ']') || !IsStorableName(key, '=')) return false;
    try {
        const std::string target = ResolvedPath(SettingsFilePath(settingsFolder));
        const SettingsFileText current = ReadSettingsFile(target);
        if (current.state == SettingsFileText::State::Unusable) return false;

        std::string text;
        KeyWriter writer(text, section, key, key + "=" + OneLine(KeyValue),
                         FindValue(current.text, section, key).has_value());
        ForEachLine(current.text, [&writer](std::string_view line) { writer.Line(line); });
        writer.End();
        // Never write a file that the next start would refuse to read.
        if (text.size() > kMaxFileSize) return false;

        ReplacementFile out(target);
        return out.IsOpen() && out.Commit(text);
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

std::optional<std::string> LoadValue(const std::string& settingsFolder, const std::string& section,
                                     const std::string& key, std::size_t maxLength)
{
    try {
        const SettingsFileText file = ReadSettingsFile(SettingsFilePath(settingsFolder));
        if (const auto value = FindValue(file.text, section, key)) return CleanValue(*value, maxLength);
    } catch (const std::exception&) {
        // An unreadable file reads like a missing one.
    }
    return std::nullopt;
}

}  // namespace

std::string LoadIni(const std::string& settingsFolder, const std::string& section, const std::string& key)
{
    return LoadValue(settingsFolder, section, key, kMaxValueLength).value_or(std::string());
}

std::optional<std::string> LoadIniWhole(const std::string& settingsFolder, const std::string& section,
                                        const std::string& key)
{
    return LoadValue(settingsFolder, section, key, std::string_view::npos);
}

}  // namespace tallowmere
