#include "scan/ContentDigest.h"

#include <blake3.h>
#include <xxhash.h>

#include <cstring>

namespace tallowmere {

// BLAKE3 rather than SHA-256 or BLAKE2b: it hashes the chunks of a signature side by side in SIMD
// lanes, about three times as fast as SHA-256 with the CPU's SHA extensions (bench/README.md).
struct DecidingDigester::Context {
    blake3_hasher hasher;

    void Start() { blake3_hasher_init(&hasher); }
};

FirstChunkDigest DigestFirstChunk(const unsigned char* bytes, std::size_t length)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes, length));
    FirstChunkDigest digest;
    std::memcpy(digest.bytes.data(), canonical.digest, digest.bytes.size());
    return digest;
}

DecidingDigest DigestDeciding(const unsigned char* bytes, std::size_t length)
{
    DecidingDigester digester;
    digester.Add(bytes, length);
    return digester.Finish();
}

DecidingDigester::DecidingDigester() : context_(std::make_unique<Context>()) { context_->Start(); }
DecidingDigester::~DecidingDigester() = default;
DecidingDigester::DecidingDigester(DecidingDigester&&) noexcept = default;
DecidingDigester& DecidingDigester::operator=(DecidingDigester&&) noexcept = default;

void DecidingDigester::Add(const unsigned char* bytes, std::size_t length)
{
    blake3_hasher_update(&context_->hasher, bytes, length);
}

DecidingDigest DecidingDigester::Finish()
{
    DecidingDigest digest;
    blake3_hasher_finalize(&context_->hasher, digest.bytes.data(), digest.bytes.size());
    context_->Start();
    return digest;
}

}  // namespace tallowmere
