#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Vorn {

// The LZ77 stream inside the verified-entry cache. Control bits come eight to
// a flag byte, lowest bit first; a flag byte is placed where the first item
// needing one of its bits starts. Items, by their control bits:
//   1        literal: one data byte
//   0 0 x y  short copy of 2x+y+2 bytes; data byte d, source 256-d bytes back
//   0 1      long copy; data bytes lo, hi (both 0: end of stream), source
//            8192 - (hi*32 + (lo>>3)) bytes back, length (lo&7)+2, or an extra
//            byte n + 10 when lo&7 is 0
// Every stored byte is XOR-ed with kMask.
class CacheCompressor {
public:
    static constexpr uint8_t kMask = 0x5A;
    static constexpr size_t kMaxMatch = 265;

    // Largest stream Compress can produce for `size` input bytes: all
    // literals, their flag bits and the end marker.
    static constexpr size_t MaxCompressedSize(size_t size) { return size + (size + 2 + 7) / 8 + 2; }

    // The stream follows `headroom` zero bytes, room for a header the caller
    // fills in without copying the stream again.
    static std::vector<uint8_t> Compress(const uint8_t* data, size_t size, size_t headroom = 0);

    // Nothing when the stream is truncated, lacks its end marker, copies from
    // before the start of the output or would produce more than `maxOutput`
    // bytes. Bytes after the end marker are not read.
    static std::optional<std::vector<uint8_t>> Decompress(const uint8_t* data, size_t size, size_t maxOutput);

    // The same decoding, with the output handed to `sink` piece by piece in
    // order instead of being held whole. False on any fault Decompress
    // rejects; the sink may have seen part of the output by then.
    using Sink = std::function<void(const uint8_t* data, size_t size)>;
    static bool DecompressTo(const uint8_t* data, size_t size, size_t maxOutput, const Sink& sink);
};

}  // namespace Vorn
