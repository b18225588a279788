#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "patch/CacheCompressor.h"

using Vorn::CacheCompressor;

namespace {

constexpr size_t kMaxOutput = 1 << 20;

void Check(const std::vector<uint8_t>& input)
{
    const std::vector<uint8_t> packed = CacheCompressor::Compress(input.data(), input.size());
    if (packed.size() > CacheCompressor::MaxCompressedSize(input.size()))
        std::abort();
    const auto back = CacheCompressor::Decompress(packed.data(), packed.size(), input.size());
    if (!back || *back != input)
        std::abort();
}

}  // namespace

// Arbitrary bytes as a stream must never read or write out of bounds, and
// whatever they decode to, like the bytes themselves, must survive a round
// trip. Decoded output adds the long runs and far repeats raw input rarely has.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto decoded = CacheCompressor::Decompress(data, size, kMaxOutput);
    if (decoded) {
        if (decoded->size() > kMaxOutput)
            std::abort();
        Check(*decoded);
    }
    Check(std::vector<uint8_t>(data, data + size));
    return 0;
}
