/*
 * Hands each picture-data request from the scan to the FindPictureData parsers.
 */
#include "match/PictureDataFinder.h"

#include "match/FindPictureData.h"

namespace tallowmere {

PictureData PictureDataFinder::Find(int fd, uint64_t size) const { return FindPictureData(fd, size); }

}  // namespace tallowmere
