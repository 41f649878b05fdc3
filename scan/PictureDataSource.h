#pragma once
// Where the scan learns which bytes of a photo are its picture. The parsers live above the scan,
// so the caller that asks for "Same picture" hands one in; without it every file is compared whole.

#include <cstdint>

#include "scan/PictureData.h"

namespace tallowmere {

class PictureDataSource {
public:
    virtual ~PictureDataSource() = default;
    // The picture data of an open file, checked to be the regular file of this size the walk saw.
    // Called from several threads at once.
    virtual PictureData Find(int fd, uint64_t size) const = 0;
};

}  // namespace tallowmere
