/*
 * Implements MD5 over streaming input. Update keeps up to 63 pending bytes in buffer_ and hands
 * whole 64-byte blocks to Transform, which mixes them into the four state words; bitCount_ counts
 * the message length and also locates the pending bytes. Final appends the padding and the length
 * through Update itself and writes the state out. Init restarts a hash and is what makes an object
 * reusable after Final, which leaves the padded state behind. The destructor wipes all state.
 */
#include "foundation/Crypt/MD5.h"

#include <algorithm>
#include <cstring>

namespace Mirev::Crypt {
namespace {

// The shifts used here are always between 4 and 23, so neither half ever shifts by 32.
inline uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Assembles the word byte by byte, so the result depends neither on the host's byte order nor on
// the pointer's alignment.
inline uint32_t LoadLittle(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The four round functions, in the forms that need the fewest dependent steps.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// The two terms share no set bit: one keeps bits where z is 1, the other bits where z is 0. Their
// sum therefore equals their bitwise or.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) + (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Expands to two bare statements with no braces, so it may only stand as a statement of its own.
// Each call passes a, b, c and d rotated by one place from the step before.
#define MD5_STEP(f, a, b, c, d, word, constant, shift) \
    a += f(b, c, d) + (word) + (constant);               \
    a = RotateLeft(a, shift) + b

// Volatile stores cannot be dropped as dead writes, which these would otherwise be inside a
// destructor.
void SecureClear(void* p, std::size_t n)
{
    volatile auto* bytes = static_cast<volatile uint8_t*>(p);
    while (n--)
        *bytes++ = 0;
}

}  // namespace

MD5::~MD5()
{
    SecureClear(&bitCount_, sizeof bitCount_);
    SecureClear(state_, sizeof state_);
    SecureClear(buffer_, sizeof buffer_);
}

void MD5::Init()
{
    bitCount_ = 0;
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
}

// Each block's sixteen words are mixed in four rounds of sixteen steps, and then the values from
// before the block are added back. state_ is stored only after all count blocks are done.
void MD5::Transform(const uint8_t* blocks, std::size_t count)
{
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (; count > 0; --count, blocks += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLittle(blocks + 4 * i);
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

        MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

        MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state_[0] = a;
    state_[1] = b;
    state_[2] = c;
    state_[3] = d;
}

void MD5::Update(const void* data, std::size_t length)
{
    const auto* in = static_cast<const uint8_t*>(data);
    // The bytes already waiting in buffer_ are the byte count modulo 64. The count is raised
    // before the early return below, so bytes that are only buffered are still counted.
    std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63);
    bitCount_ += static_cast<uint64_t>(length) << 3;

    // Example: with 60 bytes waiting and 10 arriving, 4 are taken to fill the block, the block is
    // hashed, and the other 6 are buffered at the end.
    if (used > 0) {
        const std::size_t take = std::min(length, 64 - used);
        std::memcpy(buffer_ + used, in, take);
        in += take;
        length -= take;
        if (used + take < 64)
            return;
        Transform(buffer_, 1);
    }
    if (length >= 64) {
        Transform(in, length / 64);
        in += length & ~std::size_t{63};
        length &= 63;
    }
    if (length > 0)
        std::memcpy(buffer_, in, length);
}

void MD5::Final(uint8_t digest[16])
{
    // Captured before padding, because the padding's own Update call raises bitCount_.
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(bitCount_ >> (8 * i));

    static constexpr uint8_t kPadding[64] = {0x80};
    const std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63);
    // Pads so that exactly 56 bytes are waiting before the length goes in. With 55 waiting, the
    // single 0x80 byte is added; with 56 waiting, 64 bytes go in, filling that block and 56 bytes
    // of the next one.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(lengthBytes, 8);

    // Each state word is written low byte first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (8 * j));
}

MD5::Digest MD5::Final()
{
    Digest digest;
    Final(digest.data());
    return digest;
}

// Always 32 uppercase digits, two per byte with the high nibble first.
std::string MD5::DigestText(const uint8_t digest[16])
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return text;
}

std::string MD5::Text(const void* data, std::size_t length)
{
    MD5 md5;
    md5.Update(data, length);
    return DigestText(md5.Final());
}

}  // namespace Mirev::Crypt
