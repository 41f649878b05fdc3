#include "picture/decoders/ScaledJpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "picture/PreviewLimits.h"

namespace tallowmere {

namespace {

// The reduced picture keeps at least this many pixels on its short side where the photo has them.
constexpr uint32_t kMinShortSide = 96;

struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1);
}

void Quiet(j_common_ptr, int) {}

// Eighths of the full size: 1 for a photo of 768 pixels or more on its short side.
unsigned ScaleEighths(uint32_t width, uint32_t height)
{
    const uint32_t shortSide = width < height ? width : height;
    unsigned eighths = 1;
    while (eighths < 8 && uint64_t{shortSide} * eighths < uint64_t{kMinShortSide} * 8) ++eighths;
    return eighths;
}

// No object with a destructor lives in this frame: an error jumps back to its setjmp.
bool Decode(std::string_view bytes, ScaledLuminance& out)
{
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpOut;
    errors.manager.emit_message = Quiet;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE) ||
        !IsWithinPixelLimit(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_GRAYSCALE;
    info.scale_num = ScaleEighths(info.image_width, info.image_height);
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    out.photoWidth = info.image_width;
    out.photoHeight = info.image_height;
    out.luma.resize(std::size_t{info.output_width} * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.luma.data() + std::size_t{info.output_scanline} * info.output_width;
        jpeg_read_scanlines(&info, &row, 1);
    }
    out.width = info.output_width;
    out.height = info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

ScaledLuminance DecodeScaledJpeg(std::string_view bytes)
{
    ScaledLuminance picture;
    if (!Decode(bytes, picture)) return {};
    return picture;
}

}  // namespace tallowmere
