#pragma once
// Buffered writing to a descriptor that remembers the first failure, so that a lost list
// (a full disk, a closed pipe) is reported instead of passing as success.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallowmere {

class OutputStream {
public:
    explicit OutputStream(int fd) : fd_(fd) {}
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    OutputStream& operator<<(std::string_view text);
    OutputStream& operator<<(int64_t number) { return *this << std::string_view(std::to_string(number)); }
    OutputStream& operator<<(uint64_t number) { return *this << std::string_view(std::to_string(number)); }

    // Writes what is buffered; false when any write so far failed.
    bool Flush();
    // The errno of the first failed write, 0 when none failed.
    int Error() const { return error_; }

private:
    void WriteOut(std::string_view bytes);

    static constexpr std::size_t kBuffer = 64 * 1024;
    int fd_;
    int error_ = 0;
    std::string buffer_;
};

}  // namespace tallowmere
