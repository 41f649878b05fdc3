#include "bench/PhotoContent.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "bench/BenchRandom.h"

namespace tallowmere::bench {

namespace {

// Seed of the part of a header that every file of a format shares (quantisation tables,
// thumbnail and the like in a real photo).
constexpr uint64_t kSharedHeaderSeed = 0x7A11'03E5'EED5'0001ULL;

constexpr std::array<std::string_view, 4> kCameraModels = {
    "Canon EOS 80D", "NIKON D750", "ILCE-7M3", "Pixel 6a",
};

// Writes text at offset when it fits.
void Put(std::span<uint8_t> out, std::size_t offset, std::string_view text)
{
    if (offset >= out.size()) return;
    const std::size_t count = std::min(text.size(), out.size() - offset);
    std::memcpy(out.data() + offset, text.data(), count);
}

void FillNoise(uint64_t seed, std::span<uint8_t> out)
{
    BenchRandom random(seed);
    std::size_t i = 0;
    for (; i + 8 <= out.size(); i += 8) {
        const uint64_t word = random.Next();
        std::memcpy(out.data() + i, &word, 8);
    }
    if (i < out.size()) {
        const uint64_t word = random.Next();
        std::memcpy(out.data() + i, &word, out.size() - i);
    }
}

// Length of the shared header: about what a camera writes before the picture data, but never
// more than a quarter of a small file so that most of it stays distinct.
std::size_t SharedHeaderLength(ContentFormat format, std::size_t size)
{
    const std::size_t wanted = format == ContentFormat::CanonRaw ? 16384 : (size >= 200 * 1024 ? 8192 : 640);
    return std::min(wanted, size / 4);
}

// "2019:07:14 12:34:56", a shooting date made from the seed.
std::string_view DateText(uint64_t seed, std::array<char, 20>& buffer)
{
    BenchRandom random(seed ^ 0xDA7E);
    const auto two = [&](std::size_t at, uint64_t value) {
        buffer[at] = static_cast<char>('0' + value / 10);
        buffer[at + 1] = static_cast<char>('0' + value % 10);
    };
    buffer = {'2', '0', '0', '0', ':', '0', '0', ':', '0', '0', ' ', '0', '0', ':', '0', '0', ':', '0', '0', '\0'};
    two(2, random.Between(5, 24));
    two(5, random.Between(1, 12));
    two(8, random.Between(1, 28));
    two(11, random.Below(24));
    two(14, random.Below(60));
    two(17, random.Below(60));
    return std::string_view(buffer.data(), 19);
}

void FillPhoto(ContentFormat format, uint64_t seed, std::span<uint8_t> out)
{
    const std::size_t shared = SharedHeaderLength(format, out.size());
    FillNoise(kSharedHeaderSeed + static_cast<uint64_t>(format), out.first(shared));
    FillNoise(seed, out.subspan(shared));

    switch (format) {
    case ContentFormat::Jpeg:
        Put(out, 0, std::string_view("\xFF\xD8\xFF\xE1\x1F\xFE" "Exif\0\0" "II*\0\x08\0\0\0\x0B\0", 20));
        Put(out, 20, std::string_view("\x0F\x01\x02\0\x06\0\0\0\xAA\0\0\0\x10\x01\x02\0\x0E\0\0\0\xB0\0\0\0", 24));
        break;
    case ContentFormat::Png:
        Put(out, 0, std::string_view("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x0F\xA0\0\0\x0B\xB8\x08\x06\0\0\0", 29));
        break;
    case ContentFormat::Tiff:
        Put(out, 0, std::string_view("II*\0\x08\0\0\0\x12\0\xFE\0\x04\0\x01\0\0\0\0\0\0\0", 22));
        break;
    case ContentFormat::CanonRaw:
        Put(out, 0, std::string_view("II*\0\x10\0\0\0CR\x02\0\xE8\x9B\0\0", 16));
        break;
    case ContentFormat::Text:
    case ContentFormat::Sidecar:
        break;
    }
    // Camera model after the first 50 bytes and the date further on: the first bytes of most
    // photos agree, which is what makes telling them apart take more than one look.
    if (shared < 256) return;
    Put(out, 64, kCameraModels[seed % kCameraModels.size()]);
    std::array<char, 20> date{};
    Put(out, 200, DateText(seed, date));
}

void FillText(ContentFormat format, uint64_t seed, std::span<uint8_t> out)
{
    static constexpr std::string_view kWords[] = {"beach ", "sunset ", "family ", "garden ", "snow ",
                                                  "birthday ", "city ", "mountain ", "lake ", "dog ", "\n"};
    BenchRandom random(seed);
    std::size_t at = 0;
    if (format == ContentFormat::Sidecar) {
        constexpr std::string_view kPacket = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
        Put(out, 0, kPacket);
        at = std::min(kPacket.size(), out.size());
    }
    while (at < out.size()) {
        const std::string_view word = kWords[random.Below(std::size(kWords))];
        Put(out, at, word);
        at += word.size();
    }
}

}  // namespace

void FillContent(ContentFormat format, uint64_t seed, uint64_t flipPosition, std::span<uint8_t> out)
{
    if (format == ContentFormat::Text || format == ContentFormat::Sidecar) {
        FillText(format, seed, out);
    } else {
        FillPhoto(format, seed, out);
    }
    if (flipPosition >= 1 && flipPosition <= out.size()) out[flipPosition - 1] ^= 0xFF;
}

}  // namespace tallowmere::bench
