/*
 * Keeps a small text record per entry so an interrupted download can resume. The record holds the
 * byte ranges already written to the partial file, the entry's name, size and hash, and the
 * server's etag or modification time. Records live under kFolder, named by the MD5 text of the
 * entry name. They are written through a temporary name and a rename, and parsed strictly so that
 * any deviation counts as no record. A record is used only while it still matches the entry and,
 * on loading, while the partial file has the entry's full size; otherwise both are removed.
 */
#include "patch/ResumeRecord.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "foundation/Crypt/MD5.h"
#include "patch/PatchPaths.h"
#include "platform/ConfinedPath.h"
#include "platform/Directory.h"
#include "platform/FileSystem.h"

namespace Vorn {
namespace {

// Must be the first line exactly, because Parse rejects a record with any other first line; a
// record in a changed layout therefore counts as absent.
constexpr const char* kHeader = "zarn resume 1";
// A record is a few lines; anything much longer is not one of ours.
constexpr uint64_t kLargestRecord = 64 * 1024;

// Names the record by the MD5 text of the list name, so the same name always maps to the same file
// under kFolder.
std::string RecordName(const std::string& listName)
{
    return std::string(ResumeRecord::kFolder) + "/" +
           Mirev::Crypt::MD5::Text(listName.data(), listName.size()) + ".rec";
}

// Returns nullopt when the file is missing, its size is unknown, it is larger than kLargestRecord,
// or the read comes back short. An empty file gives an empty string, which Parse then rejects.
std::optional<std::string> ReadSmallFile(const std::string& root, const std::string& name)
{
    const platform::File file = platform::OpenBeneath(root, name, platform::File::Mode::ReadExisting);
    const auto size = file.IsOpen() ? file.Size() : std::nullopt;
    if (!size || *size > kLargestRecord)
        return std::nullopt;
    std::string text(static_cast<size_t>(*size), '\0');
    if (file.ReadAt(text.data(), text.size(), 0) != static_cast<int64_t>(text.size()))
        return std::nullopt;
    return text;
}

// Accepts only plain decimal digits. The 19-digit cap keeps stoull below 2^64: nineteen nines is
// under 1.8e19, so the call cannot overflow.
std::optional<uint64_t> Number(const std::string& text)
{
    if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    return std::stoull(text);
}

// An unknown key, a line without a tab, a bad number, a missing name or size, or an inconsistent
// done range makes the whole record invalid instead of partly read. Repeated keys keep the last
// value, except done, which adds one range each time.
std::optional<ResumeRecord> Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return std::nullopt;
    ResumeRecord record;
    bool sized = false;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return std::nullopt;
        const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key == "name") {
            record.name = value;
        } else if (key == "size") {
            const auto size = Number(value);
            // Sizes above INT32_MAX are refused, so the later cast and the comparison with
            // entry.size stay in range.
            if (!size || *size > INT32_MAX)
                return std::nullopt;
            record.size = static_cast<int64_t>(*size);
            sized = true;
        } else if (key == "hash") {
            record.hash = value;
        } else if (key == "etag") {
            record.etag = value;
        } else if (key == "modified") {
            record.lastModified = value;
        } else if (key == "done") {
            // A done value is first, a tab, then end, with end exclusive. For example "10\t20"
            // gives the range [10,20), while first >= end or a missing tab is rejected.
            const size_t split = value.find('\t');
            const auto first = Number(value.substr(0, split));
            const auto end = split == std::string::npos ? std::nullopt : Number(value.substr(split + 1));
            if (!first || !end || *first >= *end)
                return std::nullopt;
            record.done.emplace_back(*first, *end);
        } else {
            return std::nullopt;
        }
    }
    if (record.name.empty() || !sized)
        return std::nullopt;
    // Only ranges inside the file, in order and apart, are believed.
    uint64_t last = 0;
    // Ranges must be sorted and must not overlap, though one may start where the previous one
    // ends. For example (0,10),(10,20) passes, but (0,10),(5,20) fails, and so does any end beyond
    // size.
    for (const auto& [first, end] : record.done) {
        if (first < last || end > static_cast<uint64_t>(record.size))
            return std::nullopt;
        last = end;
    }
    return record;
}

// Strips CR and LF so a value cannot break the one-field-per-line layout that Parse reads back.
std::string OneLine(std::string value)
{
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }),
                value.end());
    return value;
}

}  // namespace

// Merges a half-open range into the sorted list, joining overlapping and touching ranges. For
// example (0,10),(20,30) plus (10,20) becomes (0,30). Empty or reversed ranges are ignored.
void AddRange(ByteRanges& ranges, uint64_t first, uint64_t end)
{
    if (first >= end)
        return;
    ranges.emplace_back(first, end);
    std::sort(ranges.begin(), ranges.end());
    ByteRanges joined;
    for (const auto& range : ranges) {
        if (!joined.empty() && range.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, range.second);
        else
            joined.push_back(range);
    }
    ranges.swap(joined);
}

// Lists the gaps below size, given ranges that are sorted and merged. For example (0,10),(20,30)
// with size 40 gives (10,20),(30,40); an empty list gives (0,size).
ByteRanges MissingRanges(const ByteRanges& ranges, uint64_t size)
{
    ByteRanges missing;
    uint64_t at = 0;
    for (const auto& [first, end] : ranges) {
        if (first > at)
            missing.emplace_back(at, std::min(first, size));
        at = std::max(at, end);
    }
    if (at < size)
        missing.emplace_back(at, size);
    return missing;
}

// Sums each range's length, so it is exact only for non-overlapping ranges such as AddRange keeps.
uint64_t CoveredBytes(const ByteRanges& ranges)
{
    uint64_t total = 0;
    for (const auto& [first, end] : ranges)
        total += end - first;
    return total;
}

// Halves the largest gap until there are count pieces, then returns inclusive (first,last) pairs.
// With one gap (0,100) and count 3, it first makes (0,50),(50,100); max_element then picks the
// first of the equal pieces, giving (0,24),(25,49),(50,99).
std::vector<std::pair<uint64_t, uint64_t>> RequestRanges(const ByteRanges& missing, int count)
{
    ByteRanges parts = missing;
    while (static_cast<int>(parts.size()) < count) {
        auto largest = std::max_element(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
            return a.second - a.first < b.second - b.first;
        });
        // Stops when the input is empty or the largest piece is under 2 bytes and cannot be split,
        // so fewer than count pieces may come back.
        if (largest == parts.end() || largest->second - largest->first < 2)
            break;
        const uint64_t middle = largest->first + (largest->second - largest->first) / 2;
        const uint64_t end = largest->second;
        largest->second = middle;
        parts.insert(largest + 1, {middle, end});
    }
    std::vector<std::pair<uint64_t, uint64_t>> requests;
    for (const auto& [first, end] : parts)
        requests.emplace_back(first, end - 1);
    return requests;
}

bool ResumeRecord::Matches(const PatchEntry& entry) const
{
    return name == entry.Name() && size == entry.size && hash == entry.Hash();
}

// Prefers a strong etag. A weak one, with the W/ prefix, falls back to lastModified, which is
// empty when neither was stored.
std::string ResumeRecord::Validator() const
{
    if (!etag.empty() && etag.rfind("W/", 0) != 0)
        return etag;
    return lastModified;
}

// Returns a matching record only when the partial file exists at the entry's full size. If a
// record file was read but fails any check, the record and the partial are both removed; with no
// readable record file, nothing is removed.
std::optional<ResumeRecord> ResumeRecord::Load(const std::string& baseDirectory, const PatchEntry& entry)
{
    const auto text = ReadSmallFile(baseDirectory, RecordName(entry.Name()));
    auto record = text ? Parse(*text) : std::nullopt;
    if (record && record->Matches(entry)) {
        const platform::File partial =
            platform::OpenBeneath(baseDirectory, TemporaryName(entry), platform::File::Mode::ReadExisting);
        if (partial.IsOpen() && partial.Size() == static_cast<uint64_t>(entry.size))
            return record;
    }
    if (text)
        Discard(baseDirectory, entry, true);
    return std::nullopt;
}

// Runs the same checks as Load, but without the partial-file size check and without removing
// anything.
bool ResumeRecord::Exists(const std::string& baseDirectory, const PatchEntry& entry)
{
    const auto text = ReadSmallFile(baseDirectory, RecordName(entry.Name()));
    const auto record = text ? Parse(*text) : std::nullopt;
    return record && record->Matches(entry);
}

bool ResumeRecord::Save(const std::string& baseDirectory) const
{
    std::ostringstream text;
    // Name and hash are written unchanged; only etag and modified pass through OneLine.
    text << kHeader << "\nname\t" << name << "\nsize\t" << size << "\nhash\t" << hash << "\n";
    if (!etag.empty())
        text << "etag\t" << OneLine(etag) << "\n";
    if (!lastModified.empty())
        text << "modified\t" << OneLine(lastModified) << "\n";
    for (const auto& [first, end] : done)
        text << "done\t" << first << "\t" << end << "\n";
    const std::string content = text.str();
    const std::string target = RecordName(name);
    // Writing beside the target and then renaming means a reader finds either the old record or
    // the whole new one.
    const std::string temporary = platform::TemporaryNameFor(target);
    if (!platform::CreateDirectoriesBeneath(baseDirectory, kFolder))
        return false;
    {
        // The file object ends with this block, before the rename. On any open, write or flush
        // failure the temporary is removed, so no half-written record stays.
        const platform::File file =
            platform::OpenBeneath(baseDirectory, temporary, platform::File::Mode::CreateTruncate);
        if (!file.IsOpen() || !file.WriteAt(content.data(), content.size(), 0) || !file.Flush()) {
            platform::RemoveBeneath(baseDirectory, temporary);
            return false;
        }
    }
    if (!platform::RenameBeneath(baseDirectory, temporary, target)) {
        platform::RemoveBeneath(baseDirectory, temporary);
        return false;
    }
    return true;
}

void ResumeRecord::Discard(const std::string& baseDirectory, const PatchEntry& entry, bool partial)
{
    platform::RemoveBeneath(baseDirectory, RecordName(entry.Name()));
    if (partial)
        platform::RemoveBeneath(baseDirectory, TemporaryName(entry));
}

// Returns at once when the folder is not a real directory. A record is kept only if it parses,
// names an entry that Applies and still Matches it, and sits under the file name RecordName gives.
// Every other file is removed, along with the partial its record names, and the folder goes too
// when nothing was kept.
void ResumeRecord::RemoveStale(const std::string& baseDirectory, const std::vector<PatchEntry>& entries)
{
    const std::string folder = platform::JoinPath(baseDirectory, kFolder);
    if (!platform::IsRealDirectory(folder))
        return;
    // Records of a killed run's rename step are files of a process that no
    // longer runs.
    platform::RemoveStaleTemporaryFiles(baseDirectory, kFolder);
    // Keyed by name; when names repeat, emplace keeps the first entry.
    std::unordered_map<std::string, const PatchEntry*> large;
    for (const PatchEntry& entry : entries)
        if (Applies(entry))
            large.emplace(entry.Name(), &entry);
    bool empty = true;
    for (const std::string& file : platform::ListDirectory(folder)) {
        const std::string name = std::string(kFolder) + "/" + file;
        const auto text = ReadSmallFile(baseDirectory, name);
        const auto record = text ? Parse(*text) : std::nullopt;
        const auto wanted = record ? large.find(record->name) : large.end();
        if (wanted != large.end() && record->Matches(*wanted->second) && name == RecordName(record->name)) {
            empty = false;
            continue;
        }
        // Only a name the list rules accept is ever removed beneath the base.
        if (record) {
            // TemporaryName can return an empty name, and then no partial is removed.
            const std::string partial = TemporaryName(record->name);
            if (!partial.empty())
                platform::RemoveBeneath(baseDirectory, partial);
        }
        platform::RemoveBeneath(baseDirectory, name);
    }
    if (empty)
        platform::RemoveEmptyDirectory(folder);
}

}  // namespace Vorn
