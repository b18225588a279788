#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/DigestText.h"
#include "foundation/Crypt/MD5.h"

namespace Vorn {

using MD5 = Mirev::Crypt::MD5;

// The digest of a run: MD5 text (32 upper-case hexadecimal characters) or
// CRC-32 text (lower-case hexadecimal without leading zeros). Lists are made
// with many tools, so an entry's hash matches it in either letter case.
class Digest {
public:
    explicit Digest(bool md5) : md5Mode_(md5) {}

    void Reset()
    {
        md5_.Init();
        crc_.Reset();
    }
    void Update(const void* data, size_t length)
    {
        if (md5Mode_)
            md5_.Update(data, length);
        else
            crc_.Update(data, length);
    }
    // Finishes the digest; Reset before using it again.
    std::string Text()
    {
        return md5Mode_ ? Mirev::Crypt::MD5::DigestText(md5_.Final()) : Mirev::Crypt::Crc32::Text(crc_.Value());
    }

    // Finishes the digest and compares it with an entry's hash text.
    bool Matches(std::string_view hash) { return Mirev::Crypt::SameDigestText(Text(), hash); }

private:
    bool md5Mode_;
    Mirev::Crypt::MD5 md5_;
    Mirev::Crypt::Crc32 crc_;
};

}  // namespace Vorn
