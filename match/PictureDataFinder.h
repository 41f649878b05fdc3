#pragma once
// The scan's source of picture data: the parsers of match/FindPictureData.

#include "scan/PictureDataSource.h"

namespace tallowmere {

class PictureDataFinder final : public PictureDataSource {
public:
    PictureData Find(int fd, uint64_t size) const override;
};

}  // namespace tallowmere
