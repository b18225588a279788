#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vorn {

// One patch-list line as a fixed 304-byte record. The verified-entry cache
// stores these records byte for byte, so the layout is a file format
// (little-endian, checked below).
struct PatchEntry {
    static constexpr size_t kNameSize = 256;  // at most 255 characters and a NUL
    static constexpr size_t kHashSize = 36;   // at most 35 characters and a NUL

    char name[kNameSize] = {};  // relative to the installation, '/' between directories
    char hash[kHashSize] = {};  // expected digest text; empty: not verified
    int32_t size = 0;
    char source = 'm';          // 'p': served from PatchURL, else MasterURL
    char mark = 0;              // fifth column of the line, 0 without one
    uint8_t padding[2] = {};
    int32_t done = 0;           // 1 once the check phase found the file good

    std::string Name() const { return std::string(name); }
    std::string Hash() const { return std::string(hash); }
    bool IsMarkedG() const { return mark == 'g'; }
};

static_assert(sizeof(PatchEntry) == 304, "PatchEntry is a file format");
static_assert(offsetof(PatchEntry, name) == 0);
static_assert(offsetof(PatchEntry, hash) == 256);
static_assert(offsetof(PatchEntry, size) == 292);
static_assert(offsetof(PatchEntry, source) == 296);
static_assert(offsetof(PatchEntry, mark) == 297);
static_assert(offsetof(PatchEntry, padding) == 298);
static_assert(offsetof(PatchEntry, done) == 300);

}  // namespace Vorn
