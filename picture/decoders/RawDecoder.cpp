/*
 * Reads camera RAW files from memory with LibRaw and turns them into previews or facts through
 * Magick++. DecodeRaw opens the buffer, checks both pixel sizes and takes the orientation code out
 * of LibRaw's sizes. It then tries the embedded preview and develops the raw data only when that
 * fails. Both paths end in FromMemImage, which converts LibRaw's memory image, turns it by the
 * code and hands it to PreviewOfImage. RawFacts only opens the buffer and reads sizes, time, make
 * and model. Any thrown std::exception becomes an empty result.
 */
#include "picture/decoders/RawDecoder.h"

#include <Magick++.h>
#include <libraw/libraw.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "picture/decoders/MagickDecoder.h"
#include "picture/PreviewLimits.h"

namespace tallowmere {

namespace {

// Frees a memory image with LibRaw's own release call, so every early return in the callers
// releases it.
struct MemImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using MemImage = std::unique_ptr<libraw_processed_image_t, MemImageDeleter>;

// LibRaw's flip codes: 3 turns by 180 degrees, 5 by 90 anticlockwise, 6 by 90 clockwise.
void ApplyFlip(Magick::Image& image, int flip)
{
    // Codes other than 3, 5 and 6 leave the picture as it is.
    switch (flip) {
    case 3: image.rotate(180); break;
    case 5: image.rotate(270); break;
    case 6: image.rotate(90); break;
    default: break;
    }
}

// A memory image of LibRaw (a JPEG stream or 8-bit RGB / grey pixels) as a Magick image.
// A JPEG preview is decoded scaled down by libjpeg, to no less than the area.
std::optional<Magick::Image> ToMagick(const libraw_processed_image_t& memory, uint32_t areaWidth, uint32_t areaHeight)
{
    Magick::Image image;
    image.quiet(true);
    if (memory.type == LIBRAW_IMAGE_JPEG) {
        // Passes the area as libjpeg's size hint, e.g. "800x600", so a large preview is decoded
        // reduced but never below the area.
        image.defineValue("jpeg", "size", std::to_string(areaWidth) + "x" + std::to_string(areaHeight));
        image.read(Magick::Blob(memory.data, memory.data_size), Magick::Geometry(), "JPEG");
        return image;
    }
    // Only 8-bit RGB or grey bitmaps become pixels; any other kind gives nothing.
    if (memory.type != LIBRAW_IMAGE_BITMAP || memory.bits != 8 || (memory.colors != 3 && memory.colors != 1))
        return std::nullopt;
    // Computed in size_t so large sizes do not overflow. A 3000 × 2000 RGB image needs 18,000,000
    // bytes, and a shorter buffer is refused.
    const std::size_t needed = std::size_t{memory.width} * memory.height * memory.colors;
    if (memory.width == 0 || memory.height == 0 || memory.data_size < needed) return std::nullopt;
    image.read(memory.width, memory.height, memory.colors == 3 ? "RGB" : "I", Magick::CharPixel, memory.data);
    return image;
}

DecodedPicture FromMemImage(const libraw_processed_image_t& memory, int flip, std::pair<uint32_t, uint32_t> photo,
                            uint32_t areaWidth, uint32_t areaHeight)
{
    std::optional<Magick::Image> image = ToMagick(memory, areaWidth, areaHeight);
    if (!image) return {};
    ApplyFlip(*image, flip);
    // Resets the page geometry to a zero offset after the turn, so only the pixel size goes on to
    // PreviewOfImage.
    image->page(Magick::Geometry(0, 0));
    return PreviewOfImage(*image, photo.first, photo.second, areaWidth, areaHeight);
}

DecodedPicture EmbeddedPreview(LibRaw& raw, int flip, std::pair<uint32_t, uint32_t> photo, uint32_t areaWidth,
                               uint32_t areaHeight)
{
    // A zero thumbnail length means the file has no embedded preview, and the caller then develops
    // the raw data.
    if (raw.imgdata.thumbnail.tlength == 0 || raw.unpack_thumb() != LIBRAW_SUCCESS) return {};
    int error = 0;
    MemImage thumb(raw.dcraw_make_mem_thumb(&error));
    if (!thumb || error != LIBRAW_SUCCESS) return {};
    return FromMemImage(*thumb, flip, photo, areaWidth, areaHeight);
}

DecodedPicture Developed(LibRaw& raw, int flip, std::pair<uint32_t, uint32_t> photo, uint32_t areaWidth,
                         uint32_t areaHeight)
{
    raw.imgdata.params.half_size = 1;  // a preview needs no more than half the pixels
    raw.imgdata.params.use_camera_wb = 1;
    // Eight bits per sample is the only depth ToMagick accepts.
    raw.imgdata.params.output_bps = 8;
    if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS) return {};
    int error = 0;
    MemImage developed(raw.dcraw_make_mem_image(&error));
    if (!developed || error != LIBRAW_SUCCESS) return {};
    return FromMemImage(*developed, flip, photo, areaWidth, areaHeight);
}

// LibRaw's timestamp, made from the EXIF local time, as EXIF writes it.
std::string ExifTime(time_t timestamp)
{
    tm local{};
    // A zero or negative timestamp means LibRaw found no time, and it becomes an empty string.
    if (timestamp <= 0 || !localtime_r(&timestamp, &local)) return {};
    char text[32] = {};
    // A full "YYYY:MM:DD HH:MM:SS" is exactly 19 characters; a year of more than four digits makes
    // it longer, and it is refused.
    if (std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local) != 19) return {};
    return text;
}

std::string FixedText(const char* text, std::size_t capacity)
{
    // The make and model fields are fixed arrays that need not end in a zero byte, so the length
    // stops at the array's size.
    return std::string(text, strnlen(text, capacity));
}

}  // namespace

PictureFacts RawFacts(std::string_view bytes)
{
    try {
        auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        if (raw->open_buffer(const_cast<char*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS) return {};
        const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
        if (sizes.width == 0 || sizes.height == 0) return {};
        PictureFacts facts{sizes.width, sizes.height, ExifTime(raw->imgdata.other.timestamp),
                           FixedText(raw->imgdata.idata.make, sizeof raw->imgdata.idata.make),
                           FixedText(raw->imgdata.idata.model, sizeof raw->imgdata.idata.model)};
        // Codes 5 and 6 have bit 4 set and turn by 90 degrees, so the reported width and height
        // swap; code 3 keeps them.
        if (sizes.flip & 4) std::swap(facts.width, facts.height);
        return facts;
    } catch (const std::exception&) {
        return {};
    }
}

DecodedPicture DecodeRaw(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight)
{
    try {
        auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        if (raw->open_buffer(const_cast<char*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS) return {};
        const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
        // Both the sensor's size and the output size are checked before anything is unpacked.
        if (!IsWithinPixelLimit(sizes.raw_width, sizes.raw_height) || !IsWithinPixelLimit(sizes.width, sizes.height))
            return {};

        // Turn the pictures here, the same way for the embedded preview and the developed photo.
        const int flip = sizes.flip;
        // With the code zeroed, LibRaw leaves the developed image unturned, so ApplyFlip turns it
        // exactly once, as it does the embedded preview.
        raw->imgdata.sizes.flip = 0;
        std::pair<uint32_t, uint32_t> photo{sizes.width, sizes.height};
        if (flip & 4) std::swap(photo.first, photo.second);

        DecodedPicture picture = EmbeddedPreview(*raw, flip, photo, areaWidth, areaHeight);
        if (!picture.IsEmpty()) return picture;
        // No usable embedded preview: develop the raw data.
        return Developed(*raw, flip, photo, areaWidth, areaHeight);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tallowmere
