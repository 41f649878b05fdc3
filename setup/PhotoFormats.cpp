/*
 * Holds the photo format table and turns it into the dialog's entry texts and the include and
 * exclude pattern lists. A checked vector indexed like the table picks the entries. For any one
 * vector, each table entry lands in exactly one of the include and exclude texts, so the two are
 * complements.
 */
#include "setup/PhotoFormats.h"

namespace tallowmere {

namespace {

// Separators placed between a pattern and its "-  "; entries differ in which one they use.
constexpr const char* kTwoTabs = "\t\t";
constexpr const char* kOneTab = "\t";
constexpr const char* kBlankTab = " \t";

// The patterns of the checked (or of the unchecked) entries in list order; entries missing
// from checked count as unchecked.
std::string JoinPatterns(const std::vector<bool>& checked, bool wantChecked)
{
    std::string text;
    for (std::size_t i = 0; i < kPhotoFormatCount; ++i) {
        // A shorter checked vector counts its missing tail as unchecked. So an empty vector gives
        // "" as the include text and all 57 patterns as the exclude text.
        const bool isChecked = i < checked.size() && checked[i];
        // Each pattern keeps its trailing ';', so plain concatenation gives "*.BMP;*.EXR;" with no
        // separator logic.
        if (isChecked == wantChecked) text += kPhotoFormats[i].pattern;
    }
    return text;
}

}  // namespace

// Positions in this array are the indexes every checked vector uses, so inserting or reordering an
// entry shifts the meaning of all later positions.
const std::array<PhotoFormat, kPhotoFormatCount> kPhotoFormats = {{
    {"*.BMP;", kTwoTabs, "Windows or OS/2 Bitmap File", true},
    {"*.CR2;", kTwoTabs, "Canon Digital Camera RAW Image", false},
    {"*.CRW;", kOneTab, "Canon Digital Camera RAW Image\t", false},
    {"*.CUT;", kTwoTabs, "Dr. Halo", false},
    {"*.DC2;", kTwoTabs, "Kodak Digital Camera Raw Image", false},
    {"*.DCR;", kTwoTabs, "Kodak Digital Camera Raw Image", false},
    {"*.DCS;", kTwoTabs, "Kodak Digital Camera Raw Image", false},
    {"*.DSC;", kTwoTabs, "Kodak Digital Camera Raw Image", false},
    {"*.DDS;", kTwoTabs, "DirectDraw Surface", false},
    {"*.EXR;", kTwoTabs, "ILM OpenEXR", true},
    {"*.GIF;", kTwoTabs, "Graphics Interchange Format", true},
    {"*.HDR;", kTwoTabs, "High Dynamic Range", false},
    {"*.ICO;", kTwoTabs, "Windows Icon", true},
    {"*.ICON;", kOneTab, "Windows Icon", true},
    {"*.IFF;", kTwoTabs, "Amiga IFF", false},
    {"*.J2C;", kTwoTabs, "JPEG-2000 codestream", true},
    {"*.J2K;", kTwoTabs, "JPEG-2000 codestream", true},
    {"*.JIF;", kTwoTabs, "Independent JPEG Group", false},
    {"*.JNG;", kTwoTabs, "JPEG Network Graphics", false},
    {"*.JP2;", kTwoTabs, "JPEG-2000 File Format", true},
    {"*.JPE;", kTwoTabs, "Independent JPEG Group", true},
    {"*.JPEG;", kOneTab, "Independent JPEG Group", true},
    {"*.JPG;", kTwoTabs, "Independent JPEG Group", true},
    {"*.MNG;", kOneTab, "Multiple Network Graphics", false},
    {"*.NEF;", kTwoTabs, "Nikon Digital Camera Raw Image", false},
    {"*.NRW;", kOneTab, "Nikon Digital Camera Raw Image", false},
    {"*.PBM;", kTwoTabs, "Portable Bitmap", true},
    {"*.PCD;", kTwoTabs, "Kodak PhotoCD", false},
    {"*.PCT;", kTwoTabs, "Macintosh PICT", true},
    {"*.PCX;", kTwoTabs, "Zsoft Paintbrush PCX Bitmap Format", false},
    {"*.PICT;", kTwoTabs, "Macintosh PICT", true},
    {"*.PIC;", kTwoTabs, "Macintosh PIC", true},
    {"*.PNG;", kTwoTabs, "Portable Network Graphics", true},
    {"*.PPM;", kTwoTabs, "Portable Pixelmap", false},
    {"*.PSD;", kTwoTabs, "Adode Photoshop", true},
    {"*.PDD;", kBlankTab, "Adobe Photoshop", true},
    {"*.RAS;", kTwoTabs, "Sun RasterFile", false},
    {"*.SGI;", kTwoTabs, "Silicon Graphics SGI Image Format", false},
    {"*.TGA;", kTwoTabs, "Truevision Targa Files", true},
    {"*.TIF;", kTwoTabs, "Tagged Image File Format", true},
    {"*.TIFF;", kTwoTabs, "Tagged Image File Format", true},
    {"*.WBMP;", kOneTab, "Wireless Bitmap", true},
    // Today's formats. The consumer formats are checked by default; camera RAW is not, as above.
    {"*.HEIC;", kOneTab, "High Efficiency Image Coding", true},
    {"*.HEIF;", kOneTab, "High Efficiency Image File Format", true},
    {"*.AVIF;", kOneTab, "AV1 Image File Format", true},
    {"*.WEBP;", kOneTab, "Google WebP Image", true},
    {"*.DNG;", kTwoTabs, "Adobe Digital Negative Raw Image", false},
    {"*.CR3;", kTwoTabs, "Canon Digital Camera RAW Image", false},
    {"*.ARW;", kTwoTabs, "Sony Digital Camera Raw Image", false},
    {"*.SR2;", kTwoTabs, "Sony Digital Camera Raw Image", false},
    {"*.ORF;", kTwoTabs, "Olympus Digital Camera Raw Image", false},
    {"*.RW2;", kTwoTabs, "Panasonic Digital Camera Raw Image", false},
    {"*.RAF;", kTwoTabs, "Fujifilm Digital Camera Raw Image", false},
    {"*.PEF;", kTwoTabs, "Pentax Digital Camera Raw Image", false},
    {"*.SRW;", kTwoTabs, "Samsung Digital Camera Raw Image", false},
    {"*.X3F;", kTwoTabs, "Sigma Digital Camera Raw Image", false},
    {"*.JXL;", kTwoTabs, "JPEG XL Image", false},
}};

std::string PhotoFormatEntryText(std::size_t index)
{
    // An index past the table gives an empty entry text.
    if (index >= kPhotoFormatCount) return {};
    const PhotoFormat& format = kPhotoFormats[index];
    std::string pattern = format.pattern;
    // Every pattern in the table ends with ';', and only that character is dropped. Worked: index
    // 0 gives "*.BMP" + "\t\t" + "-  " + "Windows or OS/2 Bitmap File".
    pattern.pop_back();  // the ';'
    return pattern + format.separator + "-  " + format.description;
}

std::string IncludeText(const std::vector<bool>& checked)
{
    return JoinPatterns(checked, true);
}

std::string ExcludeText(const std::vector<bool>& checked)
{
    return JoinPatterns(checked, false);
}

std::string DefaultIncludeText()
{
    // Sized to the whole table, so every entry's isDefault counts. BMP is then included and CR2 is
    // not.
    std::vector<bool> checked(kPhotoFormatCount);
    for (std::size_t i = 0; i < kPhotoFormatCount; ++i) checked[i] = kPhotoFormats[i].isDefault;
    return IncludeText(checked);
}

}  // namespace tallowmere
