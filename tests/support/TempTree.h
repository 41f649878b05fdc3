#pragma once
// A temporary folder tree for tests, removed with everything in it when the object goes away.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace tallowmere::testing {

class TempTree {
public:
    TempTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallowmere-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~TempTree()
    {
        std::error_code ec;
        // Give back write and search rights that a test may have taken away, then remove.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root, ending with '/'.
    std::string Root() const { return root_.string() + "/"; }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

    std::string Folder(const std::string& relative) const
    {
        std::filesystem::create_directories(root_ / relative);
        return Path(relative) + "/";
    }

    std::string File(const std::string& relative, const std::string& content) const
    {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return path.string();
    }

    // Seeded pseudo-random bytes, so different seeds give different files of the same size.
    static std::string Bytes(std::size_t size, uint32_t seed)
    {
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
        return bytes;
    }

private:
    std::filesystem::path root_;
};

}  // namespace tallowmere::testing
