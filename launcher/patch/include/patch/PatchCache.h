#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "patch/PatchEntry.h"

namespace Vorn {

// The verified-entry cache ("zarnfile.cache"): the entries a previous check
// found good, so an unchanged file need not be hashed again.
//
// File layout, 32-bit little-endian integers:
//   0  CRC-32 of bytes 16 to the end
//   4  number of records
//   8  entry table size (records * 304)
//   12 compressed size
//   16 the entry table (PatchEntry records, byte for byte), CacheCompressor stream
//
// Lookup may run on several threads at once once Load has returned.
class PatchCache {
public:
    static constexpr const char* kFileName = "zarnfile.cache";
    static constexpr size_t kHeaderSize = 16;
    // Hash texts are compared on this many leading characters.
    static constexpr size_t kHashChars = 32;

    // Writes the entries through a temporary file, so an interrupted save
    // leaves the previous cache in place; a file that already holds exactly
    // these entries is left as it is. False on failure.
    static bool Save(const std::string& path, const std::vector<PatchEntry>& entries);

    // False without touching anything when the file is missing. A file that
    // cannot be read, fails its CRC or does not decode is deleted, and the
    // entries held so far stay.
    bool Load(const std::string& path);

    // True when the cache holds the entry's name with the same size and the
    // same hash text.
    bool Lookup(const PatchEntry& entry) const;

    void Clear();
    size_t Size() const { return records_.size(); }

private:
    // Names live back to back in names_ and the index holds record numbers:
    // a list of a hundred thousand entries costs a few megabytes, not tens.
    struct Verified {
        uint32_t nameOffset = 0;
        uint16_t nameLength = 0;
        uint8_t hashLength = 0;
        int32_t size = 0;
        char hash[kHashChars] = {};
    };

    // A name held already keeps its first record.
    void Add(const PatchEntry& entry);
    const Verified* Find(std::string_view name) const;
    std::string_view NameAt(const Verified& record) const
    {
        return {names_.data() + record.nameOffset, record.nameLength};
    }
    void Rehash(size_t slotCount);

    std::string names_;
    std::vector<Verified> records_;
    std::vector<uint32_t> slots_;  // open addressing: record number + 1, 0 when free
};

}  // namespace Vorn
