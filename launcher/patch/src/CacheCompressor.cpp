#include "patch/CacheCompressor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>

namespace Vorn {

namespace {

constexpr size_t kWindow = 8192;
constexpr size_t kWindowMask = kWindow - 1;
// A copy from 8192 back with an extra length byte would be stored as lo = hi
// = 0, which is the end marker; staying one short of that keeps the two apart.
constexpr size_t kMaxDistance = kWindow - 1;
constexpr size_t kMaxShortDistance = 256;
constexpr size_t kMaxShortLength = 5;
constexpr size_t kMinLongLength = 3;
constexpr size_t kMaxInlineLongLength = 9;
constexpr size_t kMinExtraLength = 10;
constexpr size_t kChainKeys = 8192;
// Candidates tried per position. Entry tables repeat name prefixes at many
// places, and walking every one of them buys little.
constexpr int kMaxChainSteps = 64;
constexpr int32_t kNoPosition = -1;

struct Match {
    size_t length = 0;
    size_t distance = 0;
};

// How many leading bytes of `a` and `b` agree, at most `limit`; eight at a
// time, since table records repeat long runs of zeros.
size_t CommonLength(const uint8_t* a, const uint8_t* b, size_t limit)
{
    size_t length = 0;
    while (length + 8 <= limit) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) {
            // The first differing byte in memory order.
            const uint64_t differ = x ^ y;
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
            return length + static_cast<size_t>(bit / 8);
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size) : data_(data), size_(size)
    {
        std::fill(std::begin(head_), std::end(head_), kNoPosition);
        std::fill(std::begin(previous_), std::end(previous_), kNoPosition);
    }

    // Every position before `at` must have been inserted, `at` itself not.
    Match Find(size_t at) const
    {
        Match best;
        if (at + 1 >= size_)
            return best;
        const size_t limit = std::min(CacheCompressor::kMaxMatch, size_ - at);
        const uint8_t* here = data_ + at;
        int32_t candidate = head_[Key(at)];
        for (int steps = kMaxChainSteps; candidate != kNoPosition && steps > 0; --steps) {
            const size_t from = static_cast<size_t>(candidate);
            const size_t distance = at - from;
            if (distance > kMaxDistance)
                break;
            const uint8_t* there = data_ + from;
            // Only a longer match matters, so test its last byte first.
            if (there[best.length] == here[best.length] && there[0] == here[0]) {
                const size_t length = CommonLength(there, here, limit);
                if (length > best.length) {
                    best = {length, distance};
                    if (length == limit)
                        break;
                }
            }
            candidate = previous_[from & kWindowMask];
        }
        if (best.length < 2)
            return {};
        return best;
    }

    void Insert(size_t at)
    {
        if (at + 1 >= size_)
            return;
        const size_t key = Key(at);
        previous_[at & kWindowMask] = head_[key];
        head_[key] = static_cast<int32_t>(at);
    }

private:
    size_t Key(size_t at) const { return ((static_cast<size_t>(data_[at]) << 5) ^ data_[at + 1]) & (kChainKeys - 1); }

    const uint8_t* data_;
    size_t size_;
    int32_t head_[kChainKeys];
    int32_t previous_[kWindow];
};

class StreamWriter {
public:
    // The buffer grows with the stream: sizing it for all-literal output up
    // front would touch several times the memory a typical table needs.
    StreamWriter(size_t headroom, size_t expected) : start_(headroom)
    {
        out_.reserve(headroom + expected);
        out_.resize(headroom);
    }

    void Bit(bool set)
    {
        if (used_ == 8) {
            flag_ = out_.size();
            out_.push_back(0);
            used_ = 0;
        }
        if (set)
            out_[flag_] = static_cast<uint8_t>(out_[flag_] | (1u << used_));
        ++used_;
    }

    void Byte(size_t value) { out_.push_back(static_cast<uint8_t>(value)); }

    std::vector<uint8_t> Finish()
    {
        for (size_t i = start_; i < out_.size(); ++i)
            out_[i] ^= CacheCompressor::kMask;
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;
    size_t start_;
    size_t flag_ = 0;
    unsigned used_ = 8;  // no flag byte yet: the first bit takes one
};

void PutCopy(StreamWriter& writer, const Match& match)
{
    if (match.length <= kMaxShortLength && match.distance <= kMaxShortDistance) {
        const size_t extra = match.length - 2;
        writer.Bit(false);
        writer.Bit(false);
        writer.Bit((extra & 2) != 0);
        writer.Bit((extra & 1) != 0);
        writer.Byte(kMaxShortDistance - match.distance);
        return;
    }
    const size_t position = kWindow - match.distance;
    const size_t lengthBits = match.length <= kMaxInlineLongLength ? match.length - 2 : 0;
    writer.Bit(false);
    writer.Bit(true);
    writer.Byte(((position & 31) << 3) | lengthBits);
    writer.Byte(position >> 5);
    if (lengthBits == 0)
        writer.Byte(match.length - kMinExtraLength);
}

}  // namespace

std::vector<uint8_t> CacheCompressor::Compress(const uint8_t* data, size_t size, size_t headroom)
{
    // Entry tables shrink to well under a quarter.
    StreamWriter writer(headroom, size / 4 + 16);
    auto finder = std::make_unique<MatchFinder>(data, size);

    size_t at = 0;
    while (at < size) {
        Match match = finder->Find(at);
        finder->Insert(at);
        if (match.length >= 2) {
            const Match next = finder->Find(at + 1);
            if (next.length >= match.length + 2) {
                writer.Bit(true);
                writer.Byte(data[at]);
                ++at;
                finder->Insert(at);
                match = next;
            }
        }
        const bool usable = match.length >= kMinLongLength ||
                            (match.length == 2 && match.distance <= kMaxShortDistance);
        if (!usable) {
            writer.Bit(true);
            writer.Byte(data[at]);
            ++at;
            continue;
        }
        PutCopy(writer, match);
        for (size_t covered = at + 1; covered < at + match.length; ++covered)
            finder->Insert(covered);
        at += match.length;
    }

    writer.Bit(false);
    writer.Bit(true);
    writer.Byte(0);
    writer.Byte(0);
    return writer.Finish();
}

bool CacheCompressor::DecompressTo(const uint8_t* data, size_t size, size_t maxOutput, const Sink& sink)
{
    size_t in = 0;
    unsigned flags = 0;
    unsigned bitsLeft = 0;
    bool truncated = false;

    auto nextByte = [&]() -> unsigned {
        if (in == size) {
            truncated = true;
            return 0;
        }
        return static_cast<unsigned>(data[in++] ^ kMask);
    };
    auto nextBit = [&]() -> unsigned {
        if (bitsLeft == 0) {
            flags = nextByte();
            bitsLeft = 8;
        }
        const unsigned bit = flags & 1;
        flags >>= 1;
        --bitsLeft;
        return bit;
    };

    // Copies reach at most kWindow bytes back, so only that much history
    // stays once a piece has gone to the sink.
    constexpr size_t kPiece = 64 * 1024;
    std::vector<uint8_t> out;
    out.reserve(std::min(maxOutput, kWindow + kPiece + kMaxMatch));
    size_t produced = 0;  // bytes of output, handed on or not
    auto handOn = [&] {
        if (out.size() < kWindow + kPiece)
            return;
        const size_t done = out.size() - kWindow;
        sink(out.data(), done);
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(done));
    };

    for (;;) {
        if (nextBit()) {
            const unsigned literal = nextByte();
            if (truncated || produced == maxOutput)
                return false;
            out.push_back(static_cast<uint8_t>(literal));
            ++produced;
            handOn();
            continue;
        }
        size_t length = 0;
        size_t distance = 0;
        if (!nextBit()) {
            const unsigned high = nextBit();
            const unsigned low = nextBit();
            length = 2 * high + low + 2;
            distance = kMaxShortDistance - nextByte();
        } else {
            const unsigned lo = nextByte();
            const unsigned hi = nextByte();
            if (truncated)
                return false;
            if (lo == 0 && hi == 0) {
                if (!out.empty())
                    sink(out.data(), out.size());
                return true;
            }
            distance = kWindow - (hi * 32 + (lo >> 3));
            length = (lo & 7) != 0 ? (lo & 7) + 2 : nextByte() + kMinExtraLength;
        }
        if (truncated || distance > produced || length > maxOutput - produced)
            return false;
        const size_t start = out.size();
        out.resize(start + length);
        uint8_t* target = out.data() + start;
        const uint8_t* source = target - distance;
        // Byte by byte, so a copy may read what it has just written.
        for (size_t i = 0; i < length; ++i)
            target[i] = source[i];
        produced += length;
        handOn();
    }
}

std::optional<std::vector<uint8_t>> CacheCompressor::Decompress(const uint8_t* data, size_t size, size_t maxOutput)
{
    std::vector<uint8_t> out;
    // A stream yields at most 265 bytes per three of its own, so a lying
    // maxOutput cannot turn into a large allocation.
    out.reserve(std::min(maxOutput, size / 3 * CacheCompressor::kMaxMatch + 8));
    const bool decoded = DecompressTo(data, size, maxOutput,
                                      [&out](const uint8_t* piece, size_t length) {
                                          out.insert(out.end(), piece, piece + length);
                                      });
    if (!decoded)
        return std::nullopt;
    return out;
}

}  // namespace Vorn
