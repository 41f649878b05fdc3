#include "setup/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "scan/AsciiText.h"

namespace tallowmere {

namespace {

constexpr std::size_t kMaxValueLength = 399;
constexpr std::size_t kWriteChunk = 64 * 1024;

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
std::string CleanValue(std::string_view value)
{
    std::string result(TrimBlanks(TrimBlanks(value).substr(0, kMaxValueLength)));
    std::erase(result, '\0');
    return result;
}

// The raw value of the key's first line in a section of that name, read line by line.
std::optional<std::string> FindValue(std::istream& in, std::string_view section, std::string_view key)
{
    bool isInSection = false;
    for (std::string line; std::getline(in, line);) {
        const IniLine parsed = ParseLine(line);
        if (parsed.kind == IniLine::Kind::Section) isInSection = EqualsIgnoringAsciiCase(parsed.name, section);
        if (parsed.kind != IniLine::Kind::Key || !isInSection) continue;
        if (EqualsIgnoringAsciiCase(parsed.name, key)) return std::string(parsed.value);
    }
    return std::nullopt;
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

// A new file beside the target. It replaces the target on Commit only; otherwise it is removed.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& target) : target_(target)
    {
        const auto slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        tempPath_ = folder + ".settings.ini.XXXXXX";
        fd_ = ::mkstemp(tempPath_.data());
        if (fd_ < 0) {
            tempPath_.clear();
            return;
        }
        // Keep the permissions of the file it replaces.
        struct stat status {};
        const mode_t mode = ::stat(target.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0644;
        ::fchmod(fd_, mode);
    }
    ~ReplacementFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!isCommitted_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    void WriteLine(std::string_view line)
    {
        buffer_.append(line);
        buffer_.push_back('\n');
        if (buffer_.size() >= kWriteChunk) Flush();
    }

    // Everything on the disk first, then the rename, so a crash leaves the old or the new file.
    bool Commit()
    {
        if (!Flush() || ::fsync(fd_) != 0) return false;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return false;
        if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return false;
        isCommitted_ = true;
        return true;
    }

private:
    bool Flush()
    {
        std::string_view rest = buffer_;
        while (isGood_ && !rest.empty()) {
            const ssize_t written = ::write(fd_, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) isGood_ = false;
            else rest.remove_prefix(static_cast<std::size_t>(written));
        }
        buffer_.clear();
        return isGood_;
    }

    std::string target_;
    std::string tempPath_;
    std::string buffer_;
    int fd_ = -1;
    bool isGood_ = true;
    bool isCommitted_ = false;
};

// Copies the file line by line into the replacement. A key that is there gets its new value in
// place (its first line in a section of that name, the one a read finds); a new key goes after
// the last key of the first section of that name, or with a new section at the end. Lines the
// program did not write pass unchanged.
class KeyWriter {
public:
    KeyWriter(ReplacementFile& out, std::string_view section, std::string_view key, std::string keyLine,
              bool isKeyPresent)
        : out_(out), section_(section), key_(key), keyLine_(std::move(keyLine)), isKeyPresent_(isKeyPresent)
    {
    }

    void Line(const std::string& line)
    {
        const IniLine parsed = ParseLine(line);
        if (parsed.kind == IniLine::Kind::Section) {
            if (isInSection_ && !isKeyPresent_) WriteKey();
            FlushHeld();
            isInSection_ = !isWritten_ && EqualsIgnoringAsciiCase(parsed.name, section_);
            out_.WriteLine(line);
            return;
        }
        if (!isInSection_) {
            out_.WriteLine(line);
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
        out_.WriteLine(line);
    }

    void End()
    {
        if (isInSection_ && !isKeyPresent_) WriteKey();
        FlushHeld();
        if (isWritten_) return;
        std::string header(1, '[');
        header.append(section_);
        header.push_back(']');
        out_.WriteLine(header);
        WriteKey();
    }

private:
    void WriteKey()
    {
        out_.WriteLine(keyLine_);
        isWritten_ = true;
        isInSection_ = false;
    }
    void FlushHeld()
    {
        for (const auto& line : held_) out_.WriteLine(line);
        held_.clear();
    }

    ReplacementFile& out_;
    std::string_view section_;
    std::string_view key_;
    std::string keyLine_;
    std::vector<std::string> held_;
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

bool SaveIni(const std::string& settingsFolder, const std::string& KeySection, const std::string& strKey,
             const std::string& KeyValue)
{
    if (!IsStorableName(KeySection, ']') || !IsStorableName(strKey, '=')) return false;
    try {
        const std::string target = ResolvedPath(SettingsFilePath(settingsFolder));
        struct stat status {};
        const bool exists = ::stat(target.c_str(), &status) == 0;
        if (exists && !S_ISREG(status.st_mode)) return false;
        std::ifstream in;
        bool isKeyPresent = false;
        if (exists) {
            // Never replace a file whose lines could not all be read.
            in.open(target, std::ios::binary);
            if (!in) return false;
            isKeyPresent = FindValue(in, KeySection, strKey).has_value();
            if (in.bad()) return false;
            in.clear();
            if (!in.seekg(0)) return false;
        }

        ReplacementFile out(target);
        if (!out.IsOpen()) return false;
        KeyWriter writer(out, KeySection, strKey, strKey + "=" + OneLine(KeyValue), isKeyPresent);
        for (std::string line; exists && std::getline(in, line);) writer.Line(line);
        if (in.bad()) return false;
        writer.End();
        return out.Commit();
    } catch (const std::exception&) {
        return false;
    }
}

std::string LoadIni(const std::string& settingsFolder, const std::string& section, const std::string& key)
{
    try {
        std::ifstream in(SettingsFilePath(settingsFolder), std::ios::binary);
        if (const auto value = FindValue(in, section, key)) return CleanValue(*value);
    } catch (const std::exception&) {
        // An unreadable file reads like a missing one.
    }
    return {};
}

}  // namespace tallowmere
