#pragma once
// An open file descriptor, closed when it goes out of scope.

#include <unistd.h>

#include <cerrno>

namespace tallowmere {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held and takes fd in its place.
    void Reset(int fd = -1)
    {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

    // Closes now and returns close(2)'s errno (0 when it succeeded): a late write error shows here.
    int Close()
    {
        if (fd_ < 0) return 0;
        const int result = ::close(Release());
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

}  // namespace tallowmere
