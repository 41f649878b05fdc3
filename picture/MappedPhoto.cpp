#include "picture/MappedPhoto.h"

#include <sys/mman.h>

#include "picture/PreviewFile.h"

namespace tallowmere {

MappedPhoto::MappedPhoto(int fd, uint64_t expectedSize, uint64_t maxBytes)
{
    if (expectedSize == 0 || expectedSize > maxBytes || !IsExpectedRegularFile(fd, expectedSize)) return;
    // Private and writable: a decoder that scribbles on its input changes only its own copy.
    void* data = mmap(nullptr, expectedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return;
    data_ = data;
    size_ = expectedSize;
}

MappedPhoto::~MappedPhoto()
{
    if (data_) munmap(data_, size_);
}

}  // namespace tallowmere
