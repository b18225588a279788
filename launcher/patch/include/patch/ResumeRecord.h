#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "patch/PatchEntry.h"

namespace Vorn {

// Byte ranges [first, end) of a file, sorted and apart.
using ByteRanges = std::vector<std::pair<uint64_t, uint64_t>>;

// Adds [first, end) to `ranges`, joining what touches.
void AddRange(ByteRanges& ranges, uint64_t first, uint64_t end);
// The parts of [0, size) that `ranges` leaves out.
ByteRanges MissingRanges(const ByteRanges& ranges, uint64_t size);
// Bytes `ranges` cover.
uint64_t CoveredBytes(const ByteRanges& ranges);
// `missing` cut into at most `count` requests (more only when there are more
// gaps than that): the largest are halved until there are `count`. Inclusive
// ends, as a Range header takes them.
std::vector<std::pair<uint64_t, uint64_t>> RequestRanges(const ByteRanges& missing, int count);

// What part of a large download's ".pat" holds written and flushed bytes,
// kept so that a later attempt or run asks only for the rest. Bound to the
// entry's name, size and digest and to the server's validator, so a changed
// file never mixes with the old one's bytes. Records live in one folder
// beneath the installation (not beside their files), so that those no list
// entry wants any more are found without walking the tree.
struct ResumeRecord {
    // Downloads above this keep a record.
    static constexpr int64_t kThreshold = 8 << 20;
    static constexpr const char* kFolder = ".zarnresume";

    std::string name;
    int64_t size = 0;
    std::string hash;
    std::string etag;          // the server's ETag, if it gave one
    std::string lastModified;  // its Last-Modified, if it gave one
    ByteRanges done;

    bool Matches(const PatchEntry& entry) const;
    // What If-Range carries: a strong ETag, else the date, else nothing.
    std::string Validator() const;

    // Whether `entry` is large enough to keep a record.
    static bool Applies(const PatchEntry& entry) { return entry.size > kThreshold; }
    // The record of `entry` when there is one that matches it and its ".pat"
    // still has the entry's size; otherwise any record and the ".pat" go.
    static std::optional<ResumeRecord> Load(const std::string& baseDirectory, const PatchEntry& entry);
    // Whether a matching record exists (the ".pat" is kept for it).
    static bool Exists(const std::string& baseDirectory, const PatchEntry& entry);
    // Written to a temporary name, flushed, then renamed over the old one.
    // The caller flushes the data it describes first.
    bool Save(const std::string& baseDirectory) const;
    // Removes the record of `entry`, and with `partial` its ".pat" too.
    static void Discard(const std::string& baseDirectory, const PatchEntry& entry, bool partial);
    // Removes every record, with its ".pat", that no entry in `entries`
    // matches; the folder goes when it is empty.
    static void RemoveStale(const std::string& baseDirectory, const std::vector<PatchEntry>& entries);
};

}  // namespace Vorn
