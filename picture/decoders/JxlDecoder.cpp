#include "picture/decoders/JxlDecoder.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "picture/PreviewLimits.h"
#include "picture/PreviewScale.h"
#include "picture/RgbaPreview.h"

namespace tallowmere {

namespace {

struct JxlDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};
using DecoderPtr = std::unique_ptr<JxlDecoder, JxlDeleter>;
using RunnerPtr = std::unique_ptr<void, JxlDeleter>;

constexpr JxlPixelFormat kRgba{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
// A few threads at most: each one's memory counts against the helper's address-space limit.
constexpr std::size_t kMostThreads = 4;

// The photo as stored, its orientation, and the preview shrunk from it while libjxl hands out the
// pixels, so that no full-size RGBA copy of the photo is ever made. (libjxl 0.7 renders at full
// size only: its progressive eighth-size step still comes out at full size, and more slowly.)
struct Preview {
    uint32_t storedWidth = 0;
    uint32_t storedHeight = 0;
    int orientation = 1;
    uint32_t width = 0;  // the preview after orientation
    uint32_t height = 0;
    std::optional<RgbaDownscaler> scaler;  // in stored orientation
    std::mutex mutex;                      // libjxl's worker threads call in together

    uint32_t PhotoWidth() const { return SwapsSides(orientation) ? storedHeight : storedWidth; }
    uint32_t PhotoHeight() const { return SwapsSides(orientation) ? storedWidth : storedHeight; }
};

void TakePixels(void* opaque, size_t x, size_t y, size_t count, const void* pixels)
{
    auto& preview = *static_cast<Preview*>(opaque);
    const std::lock_guard lock(preview.mutex);
    preview.scaler->Add(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<const uint8_t*>(pixels), count);
}

bool Prepare(JxlDecoder& decoder, Preview& preview, uint32_t areaWidth, uint32_t areaHeight)
{
    JxlBasicInfo info;
    if (JxlDecoderGetBasicInfo(&decoder, &info) != JXL_DEC_SUCCESS) return false;
    if (!IsWithinPixelLimit(info.xsize, info.ysize)) return false;
    preview.storedWidth = info.xsize;
    preview.storedHeight = info.ysize;
    preview.orientation = static_cast<int>(info.orientation);
    std::tie(preview.width, preview.height) =
        FitWithin(preview.PhotoWidth(), preview.PhotoHeight(), areaWidth, areaHeight);
    const bool swaps = SwapsSides(preview.orientation);
    preview.scaler.emplace(info.xsize, info.ysize, swaps ? preview.height : preview.width,
                           swaps ? preview.width : preview.height);
    return preview.scaler->IsValid();
}

// Runs the decoder until the preview is complete; false on any error or a file cut short.
bool Decode(JxlDecoder& decoder, Preview& preview, uint32_t areaWidth, uint32_t areaHeight)
{
    while (true) {
        switch (JxlDecoderProcessInput(&decoder)) {
        case JXL_DEC_BASIC_INFO:
            if (!Prepare(decoder, preview, areaWidth, areaHeight)) return false;
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (!preview.scaler ||
                JxlDecoderSetImageOutCallback(&decoder, &kRgba, TakePixels, &preview) != JXL_DEC_SUCCESS)
                return false;
            break;
        case JXL_DEC_FULL_IMAGE: return preview.scaler && preview.scaler->IsComplete();  // the first frame is enough
        default: return false;  // an error, input cut short, or the end without a picture
        }
    }
}

}  // namespace

DecodedPicture DecodeJxl(std::string_view bytes, uint32_t areaWidth, uint32_t areaHeight)
{
    try {
        const RunnerPtr runner(JxlThreadParallelRunnerCreate(
            nullptr, std::min(JxlThreadParallelRunnerDefaultNumWorkerThreads(), kMostThreads)));
        const DecoderPtr decoder(JxlDecoderCreate(nullptr));
        if (!decoder || !runner) return {};
        // The orientation is applied to the small preview here, not to the whole photo by libjxl.
        if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
            JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
            JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) !=
                JXL_DEC_SUCCESS)
            return {};
        JxlDecoderCloseInput(decoder.get());

        Preview preview;
        if (!Decode(*decoder, preview, areaWidth, areaHeight)) return {};
        const std::vector<uint8_t> stored = preview.scaler->Result();
        if (stored.empty()) return {};
        const bool swaps = SwapsSides(preview.orientation);
        return {preview.PhotoWidth(), preview.PhotoHeight(), preview.width, preview.height,
                OrientRgba(stored, swaps ? preview.height : preview.width, swaps ? preview.width : preview.height,
                           preview.orientation)};
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tallowmere
