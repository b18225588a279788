#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Mirev::Crypt {

// The common reflected CRC-32 (polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, final complement), the same as zlib's crc32.
class Crc32 {
public:
    void Update(const void* data, std::size_t length);
    // The complemented result, as patch lists carry it in decimal.
    uint32_t Value() const { return ~running_; }
    void Reset() { running_ = 0xFFFFFFFFu; }

    static uint32_t Compute(const void* data, std::size_t length);

    // The value as lower-case hexadecimal without leading zeros.
    static std::string Text(uint32_t value);

private:
    uint32_t running_ = 0xFFFFFFFFu;
};

}  // namespace Mirev::Crypt
