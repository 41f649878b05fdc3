#pragma once
// Digests of a file's signature bytes, for remembering what a scan read. The first chunk's digest
// only tells files apart (a collision makes the scan read deeper), so a fast hash is enough; the
// deciding digest stands for the whole signature when two files are declared equal, so it must
// resist crafted collisions.

#include <array>
#include <cstddef>
#include <memory>

namespace tallowmere {

// XXH3-128 of the signature bytes of the first chunk.
struct FirstChunkDigest {
    std::array<unsigned char, 16> bytes{};
    bool operator==(const FirstChunkDigest&) const = default;
};

// BLAKE3 (256 bits) of the whole signature.
struct DecidingDigest {
    std::array<unsigned char, 32> bytes{};
    bool operator==(const DecidingDigest&) const = default;
};

FirstChunkDigest DigestFirstChunk(const unsigned char* bytes, std::size_t length);

DecidingDigest DigestDeciding(const unsigned char* bytes, std::size_t length);

// The deciding digest of a signature that is read a chunk at a time.
class DecidingDigester {
public:
    DecidingDigester();
    ~DecidingDigester();
    DecidingDigester(DecidingDigester&&) noexcept;
    DecidingDigester& operator=(DecidingDigester&&) noexcept;

    void Add(const unsigned char* bytes, std::size_t length);
    // The digest of everything added; the digester then starts over.
    DecidingDigest Finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tallowmere
