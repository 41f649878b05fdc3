#pragma once
// A photo file mapped read-only into the helper's memory, so that a decoder reads only the parts
// it needs (a RAW's embedded preview, not its raw data). Unmapped when the object goes away.

#include <cstdint>
#include <string_view>

namespace tallowmere {

class MappedPhoto {
public:
    // Maps fd when it is still a regular file of expectedSize bytes, at most maxBytes.
    MappedPhoto(int fd, uint64_t expectedSize, uint64_t maxBytes);
    ~MappedPhoto();
    MappedPhoto(const MappedPhoto&) = delete;
    MappedPhoto& operator=(const MappedPhoto&) = delete;

    bool IsMapped() const { return data_ != nullptr; }
    std::string_view Bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tallowmere
