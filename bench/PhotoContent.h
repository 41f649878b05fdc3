#pragma once
// The bytes of a generated file: a format header that most files of that format share, then
// noise drawn from the content's seed. Equal seeds and sizes give equal bytes.

#include <cstdint>
#include <span>

namespace tallowmere::bench {

enum class ContentFormat : uint8_t { Jpeg, Png, Tiff, CanonRaw, Text, Sidecar };

// Fills all of out. A flip position p (1-based, 0 for none) inverts byte p after filling.
void FillContent(ContentFormat format, uint64_t seed, uint64_t flipPosition, std::span<uint8_t> out);

}  // namespace tallowmere::bench
