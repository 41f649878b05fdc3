#pragma once
// The program's own reader of Amiga IFF pictures, for which no library on the system has a
// decoder: ILBM bitplanes (1 to 8 planes with a colour map, Extra Half-Brite, HAM6 and HAM8, 24
// and 32 planes of true colour) and the chunky PBM variant, uncompressed or ByteRun1-packed.
// Plain C++; it trusts nothing in the file and refuses what it cannot read whole.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tallowmere {

struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom, opaque
};

// The picture of an IFF "FORM" of type "ILBM" or "PBM "; nothing when the file is damaged, cut
// short, over the preview's pixel limit or of a kind this reader does not know.
std::optional<RgbaPicture> ReadIlbm(std::string_view bytes);

}  // namespace tallowmere
