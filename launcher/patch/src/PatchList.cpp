#include "patch/PatchList.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/Stream/FileContents.h"
#include "patch/PatchPaths.h"
#include "platform/FileSystem.h"

namespace Vorn {
namespace {

constexpr size_t kReservedEntries = 125535;

// The fields of one line, split at TABs; nothing when the line does not have
// the 3 or 4 TABs of a list line.
std::optional<std::vector<std::string_view>> Columns(std::string_view line)
{
    const auto tabs = std::count(line.begin(), line.end(), '\t');
    if (tabs != 3 && tabs != 4)
        return std::nullopt;
    std::vector<std::string_view> columns;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find('\t', start);
        columns.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return columns;
        start = end + 1;
    }
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
    });
}

bool ReadLine(std::string_view line, PatchEntry& entry)
{
    const auto columns = Columns(line);
    if (!columns)
        return false;
    const std::string_view name = (*columns)[0], hash = (*columns)[1], size = (*columns)[2], source = (*columns)[3];
    if (!IsToken(name) || name.size() >= PatchEntry::kNameSize || hash.size() >= PatchEntry::kHashSize ||
        (!hash.empty() && !IsToken(hash)) || source.size() != 1 || !IsToken(source))
        return false;
    int32_t bytes = 0;
    const auto parsed = std::from_chars(size.data(), size.data() + size.size(), bytes);
    if (parsed.ec != std::errc() || parsed.ptr != size.data() + size.size() || bytes < 0)
        return false;

    entry = PatchEntry();
    std::memcpy(entry.name, name.data(), name.size());
    std::replace(entry.name, entry.name + name.size(), '?', ' ');
    std::memcpy(entry.hash, hash.data(), hash.size());
    entry.size = bytes;
    entry.source = source[0];
    if (columns->size() == 5) {
        const std::string_view mark = (*columns)[4];
        if (mark.size() != 1 || !IsToken(mark))
            return false;
        entry.mark = mark[0];
    }
    return IsSafeEntryName(entry.Name());
}

// Whether every entry has files of its own: no two entries share an installed
// or temporary name (one would overwrite, or delete, the other's file), and
// no file name is a folder of another.
bool FilesAreDistinct(const PatchEntry* begin, const PatchEntry* end)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(end - begin) * 2);
    for (const PatchEntry* entry = begin; entry != end; ++entry) {
        names.push_back(InstalledName(*entry));
        names.push_back(TemporaryName(*entry));
    }
    std::unordered_set<std::string_view> files;
    files.reserve(names.size());
    for (const std::string& name : names)
        if (!files.insert(name).second)
            return false;
    // Each folder is compared with the files once, however many files it
    // holds: a folder seen before was checked with every folder above it.
    std::unordered_set<std::string_view> folders;
    for (const std::string_view file : names) {
        for (size_t slash = file.rfind(platform::kPathSeparator); slash != std::string_view::npos && slash > 0;
             slash = file.rfind(platform::kPathSeparator, slash - 1)) {
            const std::string_view folder = file.substr(0, slash);
            if (!folders.insert(folder).second)
                break;
            if (files.count(folder) != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

int ParsePatchList(std::string_view text, std::vector<PatchEntry>& entries, bool& md5Mode, PatchListTotals& totals,
                   const std::atomic<bool>& cancel)
{
    // Room for the usual list at once; a line takes at least 8 bytes, so a
    // short text needs less.
    entries.reserve(std::max(entries.capacity(), std::min(kReservedEntries, text.size() / 8 + 1)));
    const size_t start = entries.size();
    bool first = true;
    for (size_t offset = 0; offset < text.size();) {
        size_t end = text.find('\n', offset);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(offset, (end == std::string_view::npos ? text.size() : end) - offset);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        PatchEntry entry;
        if (!ReadLine(line, entry))
            return kListInvalid;
        if (first && std::strlen(entry.hash) >= 32)
            md5Mode = true;
        first = false;
        offset = next;
        if (cancel)
            return kParseCancelled;
        entries.push_back(entry);
        if (entry.IsMarkedG())
            ++totals.gEntries;
        ++totals.entries;
        totals.AddBytes(entry.size);
    }
    if (!FilesAreDistinct(entries.data() + start, entries.data() + entries.size()))
        return kListInvalid;
    return kParsed;
}

int ParsePatchListFile(const std::string& path, std::vector<PatchEntry>& entries, bool& md5Mode,
                       PatchListTotals& totals, const std::atomic<bool>& cancel)
{
    const auto text = Mirev::Stream::ReadFileContents(path);
    if (!text)
        return kListInvalid;
    return ParsePatchList(*text, entries, md5Mode, totals, cancel);
}

}  // namespace Vorn
