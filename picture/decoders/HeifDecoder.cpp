#include "picture/decoders/HeifDecoder.h"

#include <libheif/heif.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "picture/ExifReader.h"
#include "picture/PreviewLimits.h"
#include "picture/PreviewScale.h"
#include "picture/RgbaPreview.h"

namespace tallowmere {

namespace {

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
template <typename T>
using HeifPtr = std::unique_ptr<T, HeifDeleter>;

bool IsOk(const heif_error& error) { return error.code == heif_error_Ok; }

// The file read into a context that refuses pictures larger than the helper decodes; nothing when
// libheif cannot read it. The bytes must outlive the context.
HeifPtr<heif_context> ReadContext(std::string_view bytes)
{
    HeifPtr<heif_context> context(heif_context_alloc());
    if (!context) return nullptr;
    heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(kPreviewMaxSide));
    if (!IsOk(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr)))
        return nullptr;
    return context;
}

HeifPtr<heif_image_handle> PrimaryHandle(heif_context& context)
{
    heif_image_handle* handle = nullptr;
    if (!IsOk(heif_context_get_primary_image_handle(&context, &handle))) return nullptr;
    return HeifPtr<heif_image_handle>(handle);
}

// The smallest stored thumbnail that still fills the preview size, so a phone photo's HEVC data
// need not be decoded whole; nullptr when none is large enough.
HeifPtr<heif_image_handle> ThumbnailFilling(heif_image_handle& primary, uint32_t width, uint32_t height)
{
    const int count = heif_image_handle_get_number_of_thumbnails(&primary);
    if (count <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(&primary, ids.data(), count);
    HeifPtr<heif_image_handle> best;
    for (int k = 0; k < listed; ++k) {
        heif_image_handle* thumbnail = nullptr;
        if (!IsOk(heif_image_handle_get_thumbnail(&primary, ids[static_cast<std::size_t>(k)], &thumbnail))) continue;
        HeifPtr<heif_image_handle> candidate(thumbnail);
        const int w = heif_image_handle_get_width(thumbnail), h = heif_image_handle_get_height(thumbnail);
        if (w < int(width) || h < int(height)) continue;
        if (!best || w < heif_image_handle_get_width(best.get())) best = std::move(candidate);
    }
    return best;
}

// Decodes with the item's rotation (irot), mirroring (imir) and cropping (clap) applied.
HeifPtr<heif_image> DecodeTransformed(heif_image_handle& handle)
{
    if (!IsWithinPixelLimit(heif_image_handle_get_width(&handle), heif_image_handle_get_height(&handle)))
        return nullptr;
    const HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
    if (!options) return nullptr;
    options->ignore_transformations = 0;
    heif_image* image = nullptr;
    if (!IsOk(heif_decode_image(&handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())))
        return nullptr;
    return HeifPtr<heif_image>(image);
}

// The decoded picture's interleaved RGBA plane shrunk to the preview size.
std::vector<uint8_t> Shrink(const heif_image& image, uint32_t toWidth, uint32_t toHeight)
{
    const int width = heif_image_get_width(&image, heif_channel_interleaved);
    const int height = heif_image_get_height(&image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(&image, heif_channel_interleaved, &stride);
    if (!plane || !IsWithinPixelLimit(width, height) || stride < width * 4) return {};
    RgbaDownscaler scaler(static_cast<uint32_t>(width), static_cast<uint32_t>(height), toWidth, toHeight);
    scaler.AddRows(plane, static_cast<std::size_t>(stride));
    return scaler.Result();
}

// The largest EXIF block read from a HEIF file; a real one is a few dozen KiB.
constexpr std::size_t kMaxHeifExifBytes = 1024 * 1024;

// The primary image's EXIF as a TIFF structure: libheif hands it out after a four-byte offset to
// the TIFF header.
std::string ExifBlock(heif_image_handle& handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(&handle, "Exif", &id, 1) != 1) return {};
    const std::size_t size = heif_image_handle_get_metadata_size(&handle, id);
    if (size < 4 || size > kMaxHeifExifBytes) return {};
    std::string block(size, '\0');
    if (!IsOk(heif_image_handle_get_metadata(&handle, id, block.data()))) return {};
    const uint32_t skip = uint32_t{static_cast<uint8_t>(block[0])} << 24 | uint32_t{static_cast<uint8_t>(block[1])} << 16 |
                          uint32_t{static_cast<uint8_t>(block[2])} << 8 | static_cast<uint8_t>(block[3]);
    if (skip > size - 4) return {};
    return block.substr(4 + skip);
}

}  // namespace

PictureFacts HeifFacts(std::string_view bytes)
{
    try {
        const HeifPtr<heif_context> context = ReadContext(bytes);
        if (!context) return {};
        const HeifPtr<heif_image_handle> primary = PrimaryHandle(*context);
        if (!primary) return {};
        const int width = heif_image_handle_get_width(primary.get());
        const int height = heif_image_handle_get_height(primary.get());
        if (width <= 0 || height <= 0) return {};
        const ExifFields exif = ReadExif(ExifBlock(*primary));
        return {static_cast<uint32_t>(width), static_cast<uint32_t>(height), DateTaken(exif), exif.make, exif.model};
    } catch (const std::exception&) {
        return {};
    }
}

void SetUpHeif() { heif_init(nullptr); }

DecodedPicture DecodeHeif(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight)
{
    try {
        const HeifPtr<heif_context> context = ReadContext(bytes);
        if (!context) return {};
        const HeifPtr<heif_image_handle> primary = PrimaryHandle(*context);
        if (!primary) return {};
        // The handle's size is the photo's, already turned and cropped as the file says.
        const int handleWidth = heif_image_handle_get_width(primary.get());
        const int handleHeight = heif_image_handle_get_height(primary.get());
        if (!IsWithinPixelLimit(handleWidth, handleHeight)) return {};
        const auto [width, height] = FitWithin(handleWidth, handleHeight, areaWidth, areaHeight);

        const HeifPtr<heif_image_handle> thumbnail = ThumbnailFilling(*primary, width, height);
        const HeifPtr<heif_image> image = DecodeTransformed(thumbnail ? *thumbnail : *primary);
        if (!image) return {};
        // A decoded primary image is the photo itself, whatever its handle said.
        uint32_t photoWidth = static_cast<uint32_t>(handleWidth), photoHeight = static_cast<uint32_t>(handleHeight);
        if (!thumbnail) {
            photoWidth = static_cast<uint32_t>(heif_image_get_width(image.get(), heif_channel_interleaved));
            photoHeight = static_cast<uint32_t>(heif_image_get_height(image.get(), heif_channel_interleaved));
        }
        const auto [previewWidth, previewHeight] = FitWithin(photoWidth, photoHeight, areaWidth, areaHeight);
        std::vector<uint8_t> rgba = Shrink(*image, previewWidth, previewHeight);
        if (rgba.empty()) return {};
        return {photoWidth, photoHeight, previewWidth, previewHeight, std::move(rgba)};
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tallowmere
