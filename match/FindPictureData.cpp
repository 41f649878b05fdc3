#include "match/FindPictureData.h"

#include "match/PictureParsers.h"

namespace tallowmere {

PictureData FindPictureData(int fd, uint64_t size)
{
    using Parser = std::optional<PictureData> (*)(BoundedFile&);
    // Each parser checks its own signature first, so the order only decides who looks first.
    constexpr Parser kParsers[] = {JpegPicture, PngPicture, HeifPicture, WebpPicture, GifPicture};
    BoundedFile file(fd, size);
    for (const Parser parser : kParsers) {
        if (std::optional<PictureData> data = parser(file)) return std::move(*data);
    }
    return WholeFilePicture(size);
}

}  // namespace tallowmere
