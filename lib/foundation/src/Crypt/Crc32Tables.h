#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Mirev::Crypt::detail {

inline constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;

// Eight tables for slicing by eight; the first is the classic byte table.
using Crc32TableSet = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32TableSet MakeCrc32Tables()
{
    Crc32TableSet tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ kReflectedPolynomial : c >> 1;
        tables[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

inline constexpr Crc32TableSet kCrc32Tables = MakeCrc32Tables();

// Advances the running (uncomplemented) value over the bytes with the tables.
uint32_t Crc32UpdateTables(uint32_t running, const uint8_t* data, std::size_t length);

// Advances the running value over the whole 16-byte blocks of at least 64
// bytes with carry-less multiplication; returns the bytes consumed through
// `consumed`. Only callable when the processor has it.
uint32_t Crc32UpdateCarryless(uint32_t running, const uint8_t* data, std::size_t length,
                              std::size_t* consumed);

}  // namespace Mirev::Crypt::detail
