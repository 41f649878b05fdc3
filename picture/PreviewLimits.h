#pragma once
// The bounds every preview decode stays within; over any of them the preview stays empty.

#include <chrono>
#include <cstdint>

namespace tallowmere {

// Time from the request to the picture, the helper's decode included. A 48 MP HEIC without a
// thumbnail or a 64 MP JPEG XL takes about 3 s on a modest machine; a newer request ends a decode
// at once, so the limit only bounds a photo the user waits on.
inline constexpr std::chrono::milliseconds kPreviewTimeLimit{15000};
// The largest photo, in pixels of the stored picture, that is decoded at all.
inline constexpr uint64_t kPreviewMaxPixels = 120'000'000;
// The longest side of a photo; larger values come from damaged headers.
inline constexpr uint32_t kPreviewMaxSide = 65'535;
// The largest file the helper reads into memory.
inline constexpr uint64_t kPreviewMaxFileBytes = 512ull * 1024 * 1024;
// Address space of the helper process (set with setrlimit when it starts).
inline constexpr uint64_t kPreviewHelperMemoryBytes = 3ull * 1024 * 1024 * 1024;
// Memory Qt's readers may allocate for one picture in the helper, in MiB: enough for the largest
// photo at 16 bits a channel, well within the helper's address space.
inline constexpr int kPreviewQtAllocationLimitMb = 1024;

// True when a photo of these dimensions may be decoded.
inline bool IsWithinPixelLimit(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kPreviewMaxSide && height <= kPreviewMaxSide &&
           width * height <= kPreviewMaxPixels;
}

}  // namespace tallowmere
