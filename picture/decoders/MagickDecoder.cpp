/*
 * Decodes the formats given to ImageMagick. SetUpMagick must run once before any decode, to
 * install the policy and resource limits. DecodeWithMagick then checks the coder against the
 * allow-list, reads the first picture and turns it upright. PreviewOfImage scales that picture to
 * exactly the fitted size and copies out its RGBA bytes. Any exception from Magick++ ends in an
 * empty picture.
 */
#include "picture/decoders/MagickDecoder.h"

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "picture/PreviewLimits.h"
#include "picture/PreviewScale.h"

namespace tallowmere {

namespace {

// No outside programs, no "@file" indirection, no reading of other files or URLs.
constexpr const char* kPolicy = R"(<policymap>
  <policy domain="delegate" rights="none" pattern="*"/>
  <policy domain="path" rights="none" pattern="@*"/>
  <policy domain="coder" rights="none" pattern="{URL,HTTP,HTTPS,FTP,MSL,MVG,TEXT,EPHEMERAL,SHOW,WIN,PLASMA}"/>
</policymap>)";

// Matched exactly and case-sensitively, so "JPEG" passes and "jpeg" is refused.
constexpr std::array<std::string_view, 23> kAllowedCoders = {
    "JPEG", "PNG", "MNG", "JNG", "GIF", "BMP", "TIFF", "PNM", "ICO", "PSD", "EXR", "HDR",
    "DDS",  "JP2", "J2K", "SUN", "SGI", "PCX", "PCD", "TGA", "WBMP", "CUT", "PICT"};

}  // namespace

void SetUpMagick()
{
    Magick::InitializeMagick(nullptr);
    // The ExceptionInfo exists only to carry this one policy call and is freed right after it.
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::SetMagickSecurityPolicy(kPolicy, exception);
    MagickCore::DestroyExceptionInfo(exception);

    // One thread per ImageMagick operation.
    Magick::ResourceLimits::thread(1);
    Magick::ResourceLimits::area(kPreviewMaxPixels);
    Magick::ResourceLimits::width(kPreviewMaxSide);
    Magick::ResourceLimits::height(kPreviewMaxSide);
    // Memory and map each get half of the helper's budget, so together they stay within it.
    Magick::ResourceLimits::memory(kPreviewHelperMemoryBytes / 2);
    Magick::ResourceLimits::map(kPreviewHelperMemoryBytes / 2);
    Magick::ResourceLimits::disk(0);
    Magick::ResourceLimits::listLength(64);
}

bool IsAllowedMagickCoder(const std::string& coder)
{
    return std::find(kAllowedCoders.begin(), kAllowedCoders.end(), coder) != kAllowedCoders.end();
}

DecodedPicture PreviewOfImage(Magick::Image& image, uint32_t photoWidth, uint32_t photoHeight, uint32_t areaWidth,
                              uint32_t areaHeight)
{
    const auto [width, height] = FitWithin(photoWidth, photoHeight, areaWidth, areaHeight);
    // A width of 0 from FitWithin leaves nothing to show.
    if (width == 0) return {};
    // A picture already at the fitted size is copied as it is, without resampling.
    if (image.columns() != width || image.rows() != height) {
        Magick::Geometry size(width, height);
        size.aspect(true);  // exactly this size: the preview must match the reported proportions
        image.filterType(Magick::TriangleFilter);
        image.resize(size);
    }
    // Checked again after resizing, because the buffer below holds exactly width times height
    // pixels and write fills that many.
    if (image.columns() != width || image.rows() != height) return {};

    DecodedPicture picture;
    picture.photoWidth = photoWidth;
    picture.photoHeight = photoHeight;
    picture.width = width;
    picture.height = height;
    // Four bytes per pixel; widening to size_t first keeps the product from wrapping in 32 bits.
    picture.rgba.resize(std::size_t{width} * height * 4);
    image.write(0, 0, width, height, "RGBA", Magick::CharPixel, picture.rgba.data());
    return picture;
}

DecodedPicture DecodeWithMagick(std::string_view bytes, const std::string& coder, uint32_t areaWidth,
                                uint32_t areaHeight)
{
    // An unlisted coder is refused before any bytes reach ImageMagick.
    if (!IsAllowedMagickCoder(coder)) return {};
    try {
        Magick::Blob blob(bytes.data(), bytes.size());
        Magick::Image image;
        // Quiet mode keeps warnings from throwing, so a readable picture that only raises warnings
        // is not lost.
        image.quiet(true);
        // The first picture only (PSD: the merged one); for Photo CD the scene picks the resolution.
        if (coder != "PCD") image.subRange(1);
        // The coder is named rather than guessed from the bytes; the empty Geometry gives no size
        // hint.
        image.read(blob, Magick::Geometry(), coder);
        // Checked on the stored size, before orientation and scaling cost any further memory.
        if (!IsWithinPixelLimit(image.columns(), image.rows())) return {};
        // After this, columns and rows are the upright size; a 90-degree orientation swaps them
        // before they are recorded as the photo's size.
        image.autoOrient();
        // CMYK pixels are converted so that the RGBA write below gives sRGB colours.
        if (image.colorSpace() == Magick::CMYKColorspace) image.colorSpace(Magick::sRGBColorspace);
        const auto photoWidth = static_cast<uint32_t>(image.columns());
        const auto photoHeight = static_cast<uint32_t>(image.rows());
        // Pixels outside the canvas (layers, page offsets) stay out of the preview.
        image.page(Magick::Geometry(0, 0));
        // The photo size is taken before scaling, so the reported dimensions stay those of the
        // whole upright picture.
        return PreviewOfImage(image, photoWidth, photoHeight, areaWidth, areaHeight);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tallowmere
