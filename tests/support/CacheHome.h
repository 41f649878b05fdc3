#pragma once
// XDG_CACHE_HOME for the programs a test starts (and the cache folder this process finds), put
// back when the test ends.

#include <cstdlib>
#include <optional>
#include <string>

namespace tallowmere::testing {

class CacheHome {
public:
    explicit CacheHome(const std::string& folder)
    {
        if (const char* old = std::getenv("XDG_CACHE_HOME")) saved_ = old;
        ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    }
    ~CacheHome()
    {
        if (saved_) {
            ::setenv("XDG_CACHE_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
    }
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace tallowmere::testing
