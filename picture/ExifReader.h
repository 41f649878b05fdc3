#pragma once
// A small EXIF reader of the program's own: the orientation, the date taken and the camera from
// an EXIF block (a TIFF structure), and where that block sits in a JPEG, PNG, WebP or TIFF file.
// It trusts nothing in the block: it never follows an offset outside it, reads only IFD0 and the
// EXIF IFD (no chains, so no loops) and keeps texts of a bounded length.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallowmere {

struct ExifFields {
    int orientation = 0;           // 1 to 8 as EXIF counts, 0 when absent or out of range
    std::string dateTimeOriginal;  // "YYYY:MM:DD HH:MM:SS", empty when absent or malformed
    std::string subSecTimeOriginal;  // digits only, empty when absent
    std::string make;
    std::string model;

    bool operator==(const ExifFields&) const = default;
};

// The longest text kept from a field; longer ones are cut.
inline constexpr std::size_t kExifMaxText = 128;

// Reads a TIFF structure ("II*\0" or "MM\0*" and what follows). Empty fields when the block is
// damaged or holds none of them.
ExifFields ReadExif(std::string_view tiff);

// The EXIF block (its TIFF structure) of a JPEG (APP1 "Exif"), PNG (eXIf), WebP (EXIF) or TIFF
// file (the whole file); empty when the file has none.
std::string_view FindExifBlock(std::string_view file);

// "YYYY:MM:DD HH:MM:SS" followed by "." and the sub-seconds when the fields have them; empty when
// there is no date taken.
std::string DateTaken(const ExifFields& fields);

}  // namespace tallowmere
