#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Mirev::Crypt {

// MD5 as published in RFC 1321. Owned by one holder; one thread at a time.
class MD5 {
public:
    using Digest = std::array<uint8_t, 16>;

    MD5() { Init(); }
    virtual ~MD5();

    void Init();
    void Update(const void* data, std::size_t length);
    // Pads, finishes and writes the digest; call Init before reusing.
    void Final(uint8_t digest[16]);
    Digest Final();

    // The digest as 32 upper-case hexadecimal characters, as patch lists carry it.
    static std::string DigestText(const uint8_t digest[16]);
    static std::string DigestText(const Digest& digest) { return DigestText(digest.data()); }

    // The digest text of one buffer.
    static std::string Text(const void* data, std::size_t length);

private:
    void Transform(const uint8_t* blocks, std::size_t count);

    uint64_t bitCount_ = 0;
    uint32_t state_[4] = {};
    uint8_t buffer_[64] = {};
};

}  // namespace Mirev::Crypt
