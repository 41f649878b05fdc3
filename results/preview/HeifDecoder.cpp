#include "results/preview/HeifDecoder.h"

#include <Magick++.h>
#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <vector>

#include "results/preview/MagickDecoder.h"
#include "results/preview/PreviewLimits.h"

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

HeifPtr<heif_image> DecodePrimary(heif_context& context)
{
    heif_image_handle* rawHandle = nullptr;
    if (!IsOk(heif_context_get_primary_image_handle(&context, &rawHandle))) return nullptr;
    const HeifPtr<heif_image_handle> handle(rawHandle);
    // The handle's size is the stored picture's, turned as the file says: refuse before decoding.
    if (!IsWithinPixelLimit(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())))
        return nullptr;

    const HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
    if (!options) return nullptr;
    options->ignore_transformations = 0;  // rotation (irot), mirroring (imir) and cropping (clap)
    heif_image* rawImage = nullptr;
    if (!IsOk(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                                options.get())))
        return nullptr;
    return HeifPtr<heif_image>(rawImage);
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
        const HeifPtr<heif_image> image = DecodePrimary(*context);
        if (!image) return {};

        const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        if (!plane || !IsWithinPixelLimit(width, height) || stride < width * 4) return {};

        // Rows of the plane may be padded; Magick wants them packed.
        const std::size_t rowBytes = std::size_t(width) * 4;
        std::vector<uint8_t> rgba(rowBytes * std::size_t(height));
        for (int y = 0; y < height; ++y) std::memcpy(&rgba[rowBytes * y], plane + std::size_t(stride) * y, rowBytes);
        Magick::Image picture;
        picture.quiet(true);
        picture.read(width, height, "RGBA", Magick::CharPixel, rgba.data());
        return PreviewOfImage(picture, static_cast<uint32_t>(width), static_cast<uint32_t>(height), areaWidth,
                              areaHeight);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tallowmere
