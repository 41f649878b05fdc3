#include "results/preview/HeifDecoder.h"

#include <Magick++.h>
#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "results/preview/MagickDecoder.h"
#include "results/preview/PreviewLimits.h"
#include "results/preview/PreviewScale.h"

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

// The decoded picture's RGBA rows packed together (the plane's rows may be padded).
std::optional<Magick::Image> ToMagick(const heif_image& image)
{
    const int width = heif_image_get_width(&image, heif_channel_interleaved);
    const int height = heif_image_get_height(&image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(&image, heif_channel_interleaved, &stride);
    if (!plane || !IsWithinPixelLimit(width, height) || stride < width * 4) return std::nullopt;
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<uint8_t> rgba(rowBytes * std::size_t(height));
    for (int y = 0; y < height; ++y) std::memcpy(&rgba[rowBytes * y], plane + std::size_t(stride) * y, rowBytes);
    Magick::Image picture;
    picture.quiet(true);
    picture.read(width, height, "RGBA", Magick::CharPixel, rgba.data());
    return picture;
}

}  // namespace

void SetUpHeif() { heif_init(nullptr); }

DecodedPicture DecodeHeif(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight)
{
    try {
        const HeifPtr<heif_context> context(heif_context_alloc());
        if (!context) return {};
        heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(kPreviewMaxSide));
        if (!IsOk(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr)))
            return {};
        const HeifPtr<heif_image_handle> primary = PrimaryHandle(*context);
        if (!primary) return {};
        // The handle's size is the photo's, already turned and cropped as the file says.
        const int photoWidth = heif_image_handle_get_width(primary.get());
        const int photoHeight = heif_image_handle_get_height(primary.get());
        if (!IsWithinPixelLimit(photoWidth, photoHeight)) return {};
        const auto [width, height] = FitWithin(photoWidth, photoHeight, areaWidth, areaHeight);

        const HeifPtr<heif_image_handle> thumbnail = ThumbnailFilling(*primary, width, height);
        const HeifPtr<heif_image> image = DecodeTransformed(thumbnail ? *thumbnail : *primary);
        if (!image) return {};
        std::optional<Magick::Image> picture = ToMagick(*image);
        if (!picture) return {};
        if (thumbnail) return PreviewOfImage(*picture, photoWidth, photoHeight, areaWidth, areaHeight);
        // The decoded primary image is the photo itself.
        return PreviewOfImage(*picture, static_cast<uint32_t>(picture->columns()),
                              static_cast<uint32_t>(picture->rows()), areaWidth, areaHeight);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tallowmere
