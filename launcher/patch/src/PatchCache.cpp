/*
 * Keeps a record of patch entries already checked, in memory and in a compressed file. Save writes
 * the raw PatchEntry array, compressed, behind a header of four little-endian 32-bit fields: CRC
 * of the compressed bytes, record count, table size and compressed size. Save skips the write when
 * the file already holds the same table. Load checks that header through ReadPacked, decodes the
 * records a chunk at a time into a fresh cache and deletes the file on any failure. In memory,
 * names share one string, records_ hold offsets into it, and slots_ is a linear-probing table of
 * record index plus one that Lookup searches by name.
 */
#include "patch/PatchCache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Stream/FilePath.h"
#include "foundation/Stream/BinaryFileReader.h"
#include "foundation/Stream/SafeSaveWriter.h"
#include "patch/CacheCompressor.h"
#include "platform/FileSystem.h"

namespace Vorn {

// Records are stored as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the entry table is little-endian");

namespace {

// The file holds PatchEntry bytes exactly as laid out in memory, so its format follows the
// struct's layout.
constexpr size_t kRecordSize = sizeof(PatchEntry);
// Every header field is 32 bits, so Save refuses a count or size above this.
constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

// Least significant byte first: bytes 01 00 00 00 give 1.
uint32_t GetU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// Only the low 32 bits are written, so callers check values against kMaxField first.
void PutU32(uint8_t* at, uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Stops at the first NUL or at kNameSize, so a name filling the whole array without a terminator
// stays in bounds.
std::string_view NameOf(const PatchEntry& entry)
{
    return {entry.name, strnlen(entry.name, PatchEntry::kNameSize)};
}

std::string_view HashOf(const PatchEntry& entry)
{
    return {entry.hash, strnlen(entry.hash, PatchCache::kHashChars)};
}

// The compressed entry table with its CRC checked, or nothing when the header
// disagrees with the file.
std::optional<std::vector<uint8_t>> ReadPacked(const std::string& path, uint32_t& records, uint32_t& tableSize)
{
    Mirev::Stream::Win32::BinaryFileReader reader(path);
    if (!reader.IsOpen())
        return std::nullopt;
    const uint64_t fileSize = reader.GetSize();
    uint8_t header[PatchCache::kHeaderSize];
    if (fileSize < sizeof header || reader.ReadAt(header, sizeof header, 0) != Mirev::Stream::kStreamDone)
        return std::nullopt;

    // The CRC covers only the compressed bytes after the header; the header fields are checked
    // against the file size and each other instead.
    const uint32_t crc = GetU32(header);
    records = GetU32(header + 4);
    tableSize = GetU32(header + 8);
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
    return packed;
}

// Whether the cache at `path` already holds exactly `table`. Checking costs a
// decode; rewriting costs a compression and a flush to the disk.
bool HoldsTable(const std::string& path, const uint8_t* table, size_t tableSize, size_t records)
{
    uint32_t storedRecords = 0, storedSize = 0;
    const auto packed = ReadPacked(path, storedRecords, storedSize);
    if (!packed || storedRecords != records || storedSize != tableSize)
        return false;
    // Decoded chunks arrive in order and are compared at the running offset; compared must reach
    // tableSize, so a stream that ends early never counts as equal.
    size_t compared = 0;
    bool same = true;
    const bool decoded = CacheCompressor::DecompressTo(
        packed->data(), packed->size(), tableSize, [&](const uint8_t* data, size_t size) {
            same = same && std::memcmp(table + compared, data, size) == 0;
            compared += size;
        });
    return decoded && same && compared == tableSize;
}

size_t HashName(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
}

}  // namespace

bool PatchCache::Save(const std::string& path, const std::vector<PatchEntry>& entries)
{
    // This keeps tableSize within 32 bits: the count times the record size cannot pass kMaxField.
    if (entries.size() > kMaxField / kRecordSize)
        return false;
    const size_t tableSize = entries.size() * kRecordSize;
    const auto* table = reinterpret_cast<const uint8_t*>(entries.data());
    // A run that changed nothing leaves the file as it is.
    if (platform::FileExists(Mirev::Stream::ResolveFileName(path)) &&
        HoldsTable(path, table, tableSize, entries.size()))
        return true;
    // Compress leaves kHeaderSize bytes at the front, filled in below, so header and body go out
    // in one write.
    std::vector<uint8_t> file = CacheCompressor::Compress(table, tableSize, kHeaderSize);
    const size_t packedSize = file.size() - kHeaderSize;
    if (packedSize > kMaxField)
        return false;

    // The CRC is taken over the compressed bytes only, matching what ReadPacked checks.
    PutU32(file.data(), Mirev::Crypt::Crc32::Compute(file.data() + kHeaderSize, packedSize));
    PutU32(file.data() + 4, entries.size());
    PutU32(file.data() + 8, tableSize);
    PutU32(file.data() + 12, packedSize);

    Mirev::Stream::Win32::SafeSaveWriter writer(path);
    return writer.WriteAll(file.data(), file.size()) == Mirev::Stream::kStreamDone;
}

bool PatchCache::Load(const std::string& path)
{
    const std::string resolved = Mirev::Stream::ResolveFileName(path);
    if (!platform::FileExists(resolved))
        return false;

    uint32_t records = 0, tableSize = 0;
    // A missing or inconsistent file leaves packed empty, and that case is handled below together
    // with a failed decode.
    const auto packed = ReadPacked(path, records, tableSize);
    // Records are taken as they are decoded, so the table is never held whole.
    PatchCache loaded;
    PatchEntry entry;
    size_t filled = 0, decoded = 0;
    // A record can straddle chunks: with a 300-byte record and 256-byte chunks, the first chunk
    // fills 256 bytes, then 44 bytes of the next complete it and the rest start the next record.
    const auto takeRecords = [&](const uint8_t* data, size_t size) {
        decoded += size;
        while (size > 0) {
            const size_t part = std::min(size, kRecordSize - filled);
            std::memcpy(reinterpret_cast<uint8_t*>(&entry) + filled, data, part);
            filled += part;
            data += part;
            size -= part;
            if (filled == kRecordSize) {
                // Add ignores a name already present, so repeated names in the file load once.
                loaded.Add(entry);
                filled = 0;
            }
        }
    };
    if (packed) {
        // A stream expands at most 265 bytes per 3, which bounds a lying count.
        const size_t plausible =
            std::min<size_t>(records, packed->size() / 3 * CacheCompressor::kMaxMatch / kRecordSize + 1);
        loaded.records_.reserve(plausible);
        // Twice the expected count keeps Add under its half-full rule, so loading needs no rehash.
        loaded.Rehash(plausible * 2);
    }
    // decoded must equal tableSize, which is records × kRecordSize, so neither a short stream nor
    // a partial last record is accepted.
    if (!packed || !CacheCompressor::DecompressTo(packed->data(), packed->size(), tableSize, takeRecords) ||
        decoded != tableSize) {
        // A damaged cache would fail the same way on every start.
        platform::RemoveFile(resolved);
        return false;
    }
    // The object is replaced only on success; a failed Load leaves the current contents as they
    // were.
    loaded.names_.shrink_to_fit();
    *this = std::move(loaded);
    return true;
}

void PatchCache::Clear()
{
    // Assigning empty containers releases their memory, which clear() would keep.
    names_ = std::string();
    records_ = std::vector<Verified>();
    slots_ = std::vector<uint32_t>();
}

// The count is rounded up to a power of two, at least 16, so a mask replaces modulo: 40 gives 64
// slots with mask 63.
void PatchCache::Rehash(size_t slotCount)
{
    slots_.assign(std::bit_ceil(std::max<size_t>(slotCount, 16)), 0);
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < records_.size(); ++i) {
        size_t slot = HashName(NameAt(records_[i])) & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        // Indexes are stored plus one, so 0 marks a free slot.
        slots_[slot] = static_cast<uint32_t>(i + 1);
    }
}

// Records are never removed, so reaching a free slot proves the name is absent.
const PatchCache::Verified* PatchCache::Find(std::string_view name) const
{
    if (slots_.empty())
        return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = HashName(name) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const Verified& record = records_[slots_[slot] - 1];
        if (NameAt(record) == name)
            return &record;
    }
    return nullptr;
}

void PatchCache::Add(const PatchEntry& entry)
{
    const std::string_view name = NameOf(entry);
    if (Find(name))
        return;
    // At most half full keeps the probes short.
    if ((records_.size() + 1) * 2 > slots_.size())
        Rehash((records_.size() + 1) * 4);
    Verified record;
    // The name's bytes go into the shared names_ string; the record keeps only their offset and
    // length.
    record.nameOffset = static_cast<uint32_t>(names_.size());
    record.nameLength = static_cast<uint16_t>(name.size());
    const std::string_view hash = HashOf(entry);
    record.hashLength = static_cast<uint8_t>(hash.size());
    std::memcpy(record.hash, hash.data(), hash.size());
    record.size = entry.size;
    names_.append(name);
    records_.push_back(record);

    // The mask is read after any Rehash, since it depends on the current slot count.
    const size_t mask = slots_.size() - 1;
    size_t slot = HashName(name) & mask;
    while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(records_.size());
}

// A hit needs name, size and hash all equal; a known name with a different size or hash returns
// false.
bool PatchCache::Lookup(const PatchEntry& entry) const
{
    const Verified* found = Find(NameOf(entry));
    return found != nullptr && found->size == entry.size &&
           std::string_view(found->hash, found->hashLength) == HashOf(entry);
}

}  // namespace Vorn
