#pragma once
// Photos made at test time by the system's encoders (ImageMagick, cwebp, webpmux, heif-enc), and
// the metadata a catalogue writes into them, so that two copies of one picture can differ only
// in their metadata.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/PhotoFixtures.h"
#include "support/RunProcess.h"
#include "support/TempTree.h"

namespace tallowmere::testing {

inline std::string Xmp(const std::string& rating)
{
    return std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description xmp:Rating='" + rating +
           "'/></rdf:RDF></x:xmpmeta>";
}

inline const ExifSpec kCatalogueA{1, "Tallowmere", "Fixture Cam", "2021:07:04 12:34:56", "123", false};
inline const ExifSpec kCatalogueB{1, "Tallowmere", "Fixture Cam Mark II", "2021:07:04 12:35:01", "", true};

// The same photo as a catalogue leaves it: EXIF, XMP and a comment, then rewritten with others.
inline std::string JpegWithMetadata(const std::string& jpeg, const ExifSpec& exif, const std::string& rating)
{
    const std::string exifBody = std::string("Exif\0\0", 6) + MakeExifBlock(exif);
    return WithJpegSegments(jpeg, JpegSegment(0xE1, exifBody) + JpegSegment(0xE1, Xmp(rating)) +
                                      JpegSegment(0xFE, "rated " + rating));
}

// Runs the encoders in a folder of the tree.
class PhotoMaker {
public:
    explicit PhotoMaker(const TempTree& tree) : tree_(tree) {}

    // Runs an encoder; OUT in an argument names the file it writes, whose bytes are returned.
    std::string Made(const std::string& name, std::vector<std::string> arguments)
    {
        const std::string out = tree_.Path(name);
        const std::string program = arguments.front();
        arguments.erase(arguments.begin());
        for (std::string& a : arguments) {
            if (const std::size_t at = a.find("OUT"); at != std::string::npos) a.replace(at, 3, out);
        }
        const ProcessResult result = RunProcess(program, arguments);
        if (result.exitCode != 0) throw std::runtime_error(program + " failed: " + result.err);
        return Bytes(out);
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string Saved(const std::string& name, const std::string& bytes) { return tree_.File(name, bytes); }

    // A 96 x 64 photo as PNG: a gradient, or the same with one pixel changed.
    std::string Png(const std::string& name, const std::string& gradient, bool isPixelChanged = false)
    {
        std::vector<std::string> arguments = {"/usr/bin/convert", "-size", "96x64", "gradient:" + gradient};
        if (isPixelChanged) arguments.insert(arguments.end(), {"-fill", "white", "-draw", "point 40,30"});
        arguments.insert(arguments.end(), {"-define", "png:exclude-chunks=date,time", "png24:OUT"});
        return Made(name, arguments);
    }
    std::string Encoded(const std::string& name, const std::string& from, const std::string& quality)
    {
        return Made(name, {"/usr/bin/convert", Saved(name + ".src.png", from), "-quality", quality, "OUT"});
    }

private:
    const TempTree& tree_;
};

}  // namespace tallowmere::testing
