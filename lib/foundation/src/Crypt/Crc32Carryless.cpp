// CRC-32 by folding 128-bit blocks with carry-less multiplication.
//
// A block B (16 bytes, loaded little-endian) stands for a polynomial whose bit
// k is the coefficient of x^(127-k): in the reflected CRC the first bit of the
// message has the highest degree. Moving a block D bits further along the
// message multiplies it by x^D; modulo P that product is replaced by
//   high half * (x^(63+D) mod P)  xor  low half * (x^(D-1) mod P)
// where the "- 1" makes up for the one-bit shift a reflected carry-less
// product has. The result is again a 128-bit block congruent to the message so
// far, so folding keeps the CRC unchanged. At the end the one remaining block
// is run through the byte tables like ordinary data, starting from zero,
// because the running value was folded into the first block.

#include <immintrin.h>

#include "Crc32Tables.h"

namespace Mirev::Crypt::detail {
namespace {

constexpr uint64_t kPolynomial = 0x104C11DB7ull;  // x^32 + ... + 1, normal order

constexpr uint32_t PowerOfXModP(unsigned exponent)
{
    uint64_t r = 1;
    for (unsigned i = 0; i < exponent; ++i) {
        r <<= 1;
        if (r & (uint64_t{1} << 32))
            r ^= kPolynomial;
    }
    return static_cast<uint32_t>(r);
}

// A constant as the reflected 64-bit operand: degree d at bit 63 - d.
constexpr uint64_t Reflected64(uint32_t polynomial)
{
    uint64_t r = 0;
    for (int d = 0; d < 32; ++d)
        if (polynomial & (uint32_t{1} << d))
            r |= uint64_t{1} << (63 - d);
    return r;
}

struct FoldConstants {
    uint64_t high;
    uint64_t low;
};

constexpr FoldConstants ConstantsForDistance(unsigned bits)
{
    return {Reflected64(PowerOfXModP(63 + bits)), Reflected64(PowerOfXModP(bits - 1))};
}

constexpr FoldConstants kFold128 = ConstantsForDistance(128);
constexpr FoldConstants kFold512 = ConstantsForDistance(512);

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Constants(FoldConstants k)
{
    return _mm_set_epi64x(static_cast<long long>(k.low), static_cast<long long>(k.high));
}

// (acc moved by the constants' distance) xor next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i acc, __m128i k, __m128i next)
{
    const __m128i high = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i low = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

}  // namespace

__attribute__((target("pclmul,sse4.1"))) uint32_t Crc32UpdateCarryless(
    uint32_t running, const uint8_t* data, std::size_t length, std::size_t* consumed)
{
    const uint8_t* const start = data;
    __m128i x0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(running)));
    __m128i x1 = Load(data + 16);
    __m128i x2 = Load(data + 32);
    __m128i x3 = Load(data + 48);
    data += 64;
    length -= 64;

    const __m128i k512 = Constants(kFold512);
    while (length >= 64) {
        x0 = Fold(x0, k512, Load(data));
        x1 = Fold(x1, k512, Load(data + 16));
        x2 = Fold(x2, k512, Load(data + 32));
        x3 = Fold(x3, k512, Load(data + 48));
        data += 64;
        length -= 64;
    }

    const __m128i k128 = Constants(kFold128);
    __m128i x = Fold(Fold(Fold(x0, k128, x1), k128, x2), k128, x3);
    while (length >= 16) {
        x = Fold(x, k128, Load(data));
        data += 16;
        length -= 16;
    }

    alignas(16) uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), x);
    *consumed = static_cast<std::size_t>(data - start);
    return Crc32UpdateTables(0, last, sizeof last);
}

}  // namespace Mirev::Crypt::detail
