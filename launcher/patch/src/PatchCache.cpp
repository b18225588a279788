#include "patch/PatchCache.h"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Stream/FilePath.h"
#include "foundation/Stream/Win32BinaryStreamReader.h"
#include "foundation/Stream/Win32SaveDataWriter.h"
#include "patch/CacheCompressor.h"
#include "platform/FileSystem.h"

namespace Vorn {

// Records are stored as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the entry table is little-endian");

namespace {

constexpr size_t kRecordSize = sizeof(PatchEntry);
constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

uint32_t GetU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

void PutU32(uint8_t* at, uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string_view NameOf(const PatchEntry& entry)
{
    return {entry.name, strnlen(entry.name, PatchEntry::kNameSize)};
}

std::string_view HashOf(const PatchEntry& entry)
{
    return {entry.hash, strnlen(entry.hash, PatchCache::kHashChars)};
}

// The decoded entry table, or nothing when any part of the file disagrees
// with the rest.
std::optional<std::vector<uint8_t>> ReadTable(const std::string& path, uint32_t& records)
{
    Mirev::Stream::Win32::Win32BinaryStreamReader reader(path);
    if (!reader.IsOpen())
        return std::nullopt;
    const uint64_t fileSize = reader.GetSize();
    uint8_t header[PatchCache::kHeaderSize];
    if (fileSize < sizeof header || reader.ReadAt(header, sizeof header, 0) != Mirev::Stream::kStreamDone)
        return std::nullopt;

    const uint32_t crc = GetU32(header);
    records = GetU32(header + 4);
    const uint32_t tableSize = GetU32(header + 8);
    const uint32_t packedSize = GetU32(header + 12);
    // Checked in 64 bits: a count that wraps to the right size in 32 would
    // otherwise send us reading past the table.
    if (packedSize != fileSize - sizeof header || uint64_t{records} * kRecordSize != tableSize)
        return std::nullopt;

    std::vector<uint8_t> packed(packedSize);
    if (reader.ReadAt(packed.data(), packed.size(), sizeof header) != Mirev::Stream::kStreamDone)
        return std::nullopt;
    if (Mirev::Crypt::Crc32::Compute(packed.data(), packed.size()) != crc)
        return std::nullopt;

    auto table = CacheCompressor::Decompress(packed.data(), packed.size(), tableSize);
    if (!table || table->size() != tableSize)
        return std::nullopt;
    return table;
}

}  // namespace

bool PatchCache::Save(const std::string& path, const std::vector<PatchEntry>& entries)
{
    if (entries.size() > kMaxField / kRecordSize)
        return false;
    const size_t tableSize = entries.size() * kRecordSize;
    const std::vector<uint8_t> packed =
        CacheCompressor::Compress(reinterpret_cast<const uint8_t*>(entries.data()), tableSize);
    if (packed.size() > kMaxField)
        return false;

    std::vector<uint8_t> file(kHeaderSize + packed.size());
    std::memcpy(file.data() + kHeaderSize, packed.data(), packed.size());
    PutU32(file.data(), Mirev::Crypt::Crc32::Compute(packed.data(), packed.size()));
    PutU32(file.data() + 4, entries.size());
    PutU32(file.data() + 8, tableSize);
    PutU32(file.data() + 12, packed.size());

    Mirev::Stream::Win32::Win32SaveDataWriter writer(path);
    return writer.WriteAll(file.data(), file.size()) == Mirev::Stream::kStreamDone;
}

bool PatchCache::Load(const std::string& path)
{
    const std::string resolved = Mirev::Stream::ResolveFileName(path);
    if (!platform::FileExists(resolved))
        return false;

    uint32_t records = 0;
    const auto table = ReadTable(path, records);
    if (!table) {
        // A damaged cache would fail the same way on every start.
        platform::RemoveFile(resolved);
        return false;
    }

    entries_.clear();
    entries_.reserve(records);
    for (uint32_t i = 0; i < records; ++i) {
        PatchEntry entry;
        std::memcpy(&entry, table->data() + size_t{i} * kRecordSize, kRecordSize);
        entries_.try_emplace(std::string(NameOf(entry)), Verified{std::string(HashOf(entry)), entry.size});
    }
    return true;
}

bool PatchCache::Lookup(const PatchEntry& entry) const
{
    const auto found = entries_.find(std::string(NameOf(entry)));
    return found != entries_.end() && found->second.size == entry.size && found->second.hash == HashOf(entry);
}

}  // namespace Vorn
