#pragma once
// Runs a stretch of a test with only a few file descriptors free.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tallowmere::testing {

// Leaves exactly the given number of descriptors free: the limit is lowered, every other free
// descriptor is taken. Gives all back when it goes.
class FreeDescriptors {
public:
    explicit FreeDescriptors(std::size_t count)
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit low = old_;
        low.rlim_cur = std::min<rlim_t>(old_.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
        for (std::size_t k = 0; k < count && !taken_.empty(); ++k) {
            ::close(taken_.back());
            taken_.pop_back();
        }
    }
    ~FreeDescriptors()
    {
        for (const int fd : taken_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &old_);
    }
    FreeDescriptors(const FreeDescriptors&) = delete;
    FreeDescriptors& operator=(const FreeDescriptors&) = delete;

private:
    rlimit old_{};
    std::vector<int> taken_;
};

}  // namespace tallowmere::testing
