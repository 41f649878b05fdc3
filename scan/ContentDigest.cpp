#include "scan/ContentDigest.h"

#include <openssl/evp.h>
#include <xxhash.h>

#include <cstring>
#include <new>

namespace tallowmere {

namespace {

// SHA-256 rather than BLAKE2b: with the CPU's SHA extensions OpenSSL's is the faster of the two
// (bench/README.md has the figures).
const EVP_MD* DecidingAlgorithm() { return EVP_sha256(); }

}  // namespace

struct DecidingDigester::Context {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> md{EVP_MD_CTX_new()};

    void Start()
    {
        if (!md || EVP_DigestInit_ex(md.get(), DecidingAlgorithm(), nullptr) != 1) throw std::bad_alloc();
    }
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
    EVP_DigestUpdate(context_->md.get(), bytes, length);
}

DecidingDigest DecidingDigester::Finish()
{
    DecidingDigest digest;
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md.get(), digest.bytes.data(), &length);
    context_->Start();
    return digest;
}

}  // namespace tallowmere
