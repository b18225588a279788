/*
 * Reads a ustar archive held in memory one 512-byte block at a time. Each header is checked
 * against its octal checksum, its size and type decide whether the following data becomes a file,
 * and the data is skipped rounded up to whole blocks. An all-zero block ends a well-formed
 * archive; running out of bytes before one rejects the archive. A later entry with the same path
 * replaces an earlier one.
 */
#include "host/TarArchive.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

constexpr size_t kBlock = 512;

// Header fields: offset and length.
struct Field {
    size_t offset;
    size_t length;
};
constexpr Field kName{0, 100};
constexpr Field kSize{124, 12};
constexpr Field kChecksum{148, 8};
constexpr Field kType{156, 1};
constexpr Field kMagic{257, 5};
constexpr Field kPrefix{345, 155};

std::string_view Read(std::string_view header, Field field)
{
    return header.substr(field.offset, field.length);
}

// A NUL-terminated (or full-length) text field.
std::string_view Text(std::string_view header, Field field)
{
    const std::string_view text = Read(header, field);
    // find returns npos when the field has no NUL, and substr(0, npos) then keeps the whole field.
    return text.substr(0, text.find('\0'));
}

// Octal digits, padded with spaces or NULs around them.
std::optional<uint64_t> Octal(std::string_view header, Field field)
{
    std::string_view text = Read(header, field);
    // Example: "0000644 \0" trims to "0000644", which gives 420.
    const auto padding = [](char c) { return c == ' ' || c == '\0'; };
    while (!text.empty() && padding(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && padding(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '7')
            return std::nullopt;
        // The size field holds at most twelve octal digits, which is 36 bits, so the value fits in
        // 64 bits.
        value = value * 8 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// The sum of the header's bytes with the checksum field counted as spaces.
bool ChecksumMatches(std::string_view header)
{
    const auto stored = Octal(header, kChecksum);
    const auto add = [](uint64_t sum, char c) { return sum + static_cast<unsigned char>(c); };
    // The checksum field's own bytes are replaced in the sum by eight spaces (8 × 32 = 256),
    // because the sum is taken as if the field were blank.
    const uint64_t sum = std::accumulate(header.begin(), header.end(), uint64_t{0}, add) -
                         std::accumulate(header.begin() + kChecksum.offset,
                                         header.begin() + kChecksum.offset + kChecksum.length, uint64_t{0}, add) +
                         ' ' * kChecksum.length;
    return stored && *stored == sum;
}

std::string PathOf(std::string_view header)
{
    const std::string_view prefix = Text(header, kPrefix);
    std::string path = prefix.empty() ? std::string() : std::string(prefix) + "/";
    path += Text(header, kName);
    if (path.starts_with("./"))
        path.erase(0, 2);
    return path;
}

}  // namespace

bool TarArchive::LooksLikeArchive(std::string_view bytes)
{
    // The five bytes at offset 257 are compared, so both "ustar\0" and "ustar " headers match.
    return bytes.size() >= kBlock && Read(bytes, kMagic) == "ustar";
}

std::optional<TarArchive> TarArchive::Parse(std::string_view bytes)
{
    TarArchive archive;
    while (bytes.size() >= kBlock) {
        const std::string_view header = bytes.substr(0, kBlock);
        bytes.remove_prefix(kBlock);
        // The archive ends with zero blocks; without them it was cut short.
        if (std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; }))
            return archive;
        const auto size = Octal(header, kSize);
        // A size larger than the bytes left means the archive ends inside a file.
        if (!ChecksumMatches(header) || !size || *size > bytes.size())
            return std::nullopt;
        const char type = Read(header, kType)[0];
        // Pax extended headers (x, g) and GNU long-name headers (L, K) would rename the next
        // entry, so the whole archive is refused instead of read.
        if (std::string_view("xgLK").find(type) != std::string_view::npos)
            return std::nullopt;
        // Only regular files, with type '0' or the older NUL, are kept. For any other entry the
        // data is skipped.
        if (type == '0' || type == '\0')
            archive.files_.insert_or_assign(PathOf(header), std::string(bytes.substr(0, *size)));
        // Example: size 700 rounds up to 1024, which is two blocks; size 0 skips nothing.
        const uint64_t padded = (*size + kBlock - 1) / kBlock * kBlock;
        // min keeps remove_prefix in range when the last file's padding is absent. The loop then
        // ends without reaching a zero block and returns nothing.
        bytes.remove_prefix(std::min<uint64_t>(padded, bytes.size()));
    }
    return std::nullopt;
}
