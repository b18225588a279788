#include "patch/PatchList.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/Stream/FileContents.h"
#include "patch/PatchPaths.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"

namespace Vorn {
namespace {

// Totals are published in steps of this many lines: often enough for a
// progress line, rarely enough to cost nothing.
constexpr int kPublishEvery = 4096;

bool IsToken(std::string_view text)
{
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
    });
}

// Reads one line into `entry`, which is fresh; false when the line is not
// a list line.
bool ReadLine(std::string_view line, PatchEntry& entry)
{
    // "name TAB hash TAB size TAB source", then an optional "TAB mark".
    std::string_view columns[5];
    size_t count = 0;
    for (size_t start = 0;;) {
        const size_t end = line.find('\t', start);
        if (count == 5)
            return false;
        columns[count++] = line.substr(start, end == std::string_view::npos ? end : end - start);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (count < 4)
        return false;
    const std::string_view name = columns[0], hash = columns[1], size = columns[2], source = columns[3];
    if (!IsToken(name) || name.size() >= PatchEntry::kNameSize || hash.size() >= PatchEntry::kHashSize ||
        (!hash.empty() && !IsToken(hash)) || source.size() != 1 || !IsToken(source))
        return false;
    int32_t bytes = 0;
    const auto parsed = std::from_chars(size.data(), size.data() + size.size(), bytes);
    if (parsed.ec != std::errc() || parsed.ptr != size.data() + size.size() || bytes < 0)
        return false;

    std::memcpy(entry.name, name.data(), name.size());
    std::replace(entry.name, entry.name + name.size(), '?', ' ');
    std::memcpy(entry.hash, hash.data(), hash.size());
    entry.size = bytes;
    entry.source = source[0];
    if (count == 5) {
        const std::string_view mark = columns[4];
        if (mark.size() != 1 || !IsToken(mark))
            return false;
        entry.mark = mark[0];
    }
    return IsSafeEntryName({entry.name, name.size()});
}

// A set of names held as views, by open addressing over record numbers: no
// allocation per name, which for a long list costs more than the lookups.
class NameSet {
public:
    explicit NameSet(size_t expected)
    {
        names_.reserve(expected);
        Rehash(expected * 2);
    }

    // False when the name is in the set already.
    bool Insert(std::string_view name)
    {
        size_t slot = SlotOf(name);
        if (slots_[slot] != 0)
            return false;
        if ((names_.size() + 1) * 2 > slots_.size()) {
            Rehash(slots_.size() * 2);
            slot = SlotOf(name);
        }
        names_.push_back(name);
        slots_[slot] = static_cast<uint32_t>(names_.size());
        return true;
    }
    bool Contains(std::string_view name) const { return slots_[SlotOf(name)] != 0; }

private:
    // The slot holding `name`, or the free one where it would go.
    size_t SlotOf(std::string_view name) const
    {
        const size_t mask = slots_.size() - 1;
        size_t slot = std::hash<std::string_view>{}(name) & mask;
        while (slots_[slot] != 0 && names_[slots_[slot] - 1] != name)
            slot = (slot + 1) & mask;
        return slot;
    }
    void Rehash(size_t slotCount)
    {
        slots_.assign(std::bit_ceil(std::max<size_t>(slotCount, 16)), 0);
        const size_t mask = slots_.size() - 1;
        for (size_t i = 0; i < names_.size(); ++i) {
            size_t slot = std::hash<std::string_view>{}(names_[i]) & mask;
            while (slots_[slot] != 0)
                slot = (slot + 1) & mask;
            slots_[slot] = static_cast<uint32_t>(i + 1);
        }
    }

    std::vector<std::string_view> names_;
    std::vector<uint32_t> slots_;  // record number + 1, 0 when free
};

// Whether every entry has files of its own: no two entries share an installed
// or temporary name (one would overwrite, or delete, the other's file), and
// no file name is a folder of another.
bool FilesAreDistinct(const PatchEntry* begin, const PatchEntry* end)
{
    // The files of the usual name, a plain one ending in ".pat", are views of
    // the entry's own name. Only other names need text of their own.
    std::deque<std::string> made;
    NameSet files(static_cast<size_t>(end - begin) * 2);
    for (const PatchEntry* entry = begin; entry != end; ++entry) {
        const std::string_view name(entry->name, strnlen(entry->name, PatchEntry::kNameSize));
        std::string_view temporary, installed;
        if (!IsPlainName(name)) {
            temporary = made.emplace_back(TemporaryName(*entry));
            installed = made.emplace_back(InstalledName(*entry));
        } else if (HasTransferSuffix(name)) {
            temporary = name;
            installed = name.substr(0, name.size() - kTransferSuffix.size());
        } else {
            temporary = made.emplace_back(std::string(name) + std::string(kTransferSuffix));
            installed = name;
        }
        if (!files.Insert(installed) || !files.Insert(temporary))
            return false;
    }
    // Each folder is compared with the files once, however many files it
    // holds: a folder seen before was checked with every folder above it.
    NameSet folders(1024);
    const auto checkFolders = [&](std::string_view file) {
        for (size_t slash = file.rfind(platform::kPathSeparator); slash != std::string_view::npos && slash > 0;
             slash = file.rfind(platform::kPathSeparator, slash - 1)) {
            const std::string_view folder = file.substr(0, slash);
            if (!folders.Insert(folder))
                break;
            if (files.Contains(folder))
                return false;
        }
        return true;
    };
    for (const PatchEntry* entry = begin; entry != end; ++entry) {
        const std::string_view name(entry->name, strnlen(entry->name, PatchEntry::kNameSize));
        // A plain name's two files share its folders; the made names of
        // the others are looked at below.
        if (IsPlainName(name) && !checkFolders(name))
            return false;
    }
    for (const std::string& name : made)
        if (!checkFolders(name))
            return false;
    return true;
}

}  // namespace

int ParsePatchList(std::string_view text, std::vector<PatchEntry>& entries, bool& md5Mode, PatchListTotals& totals,
                   const std::atomic<bool>& cancel)
{
    // Room for every line at once, and no more: the table is the run's
    // largest block. A valid line takes at least 8 bytes, which bounds what
    // a text of empty lines can ask for.
    const size_t lineCount = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    entries.reserve(entries.size() + std::min(lineCount, text.size() / 8 + 1));
    platform::PrepareForFilling(entries.data() + entries.size(),
                                (entries.capacity() - entries.size()) * sizeof(PatchEntry));
    const size_t start = entries.size();
    int32_t lines = 0, gLines = 0;
    int64_t bytes = 0;
    const auto publish = [&] {
        totals.entries += lines;
        totals.gEntries += gLines;
        totals.AddBytes(bytes);
        lines = gLines = 0;
        bytes = 0;
    };
    bool first = true;
    for (size_t offset = 0; offset < text.size();) {
        size_t end = text.find('\n', offset);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(offset, (end == std::string_view::npos ? text.size() : end) - offset);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        PatchEntry& entry = entries.emplace_back();
        if (!ReadLine(line, entry)) {
            entries.pop_back();
            publish();
            return kListInvalid;
        }
        if (first && std::strlen(entry.hash) >= 32)
            md5Mode = true;
        first = false;
        offset = next;
        if (cancel) {
            entries.pop_back();
            publish();
            return kParseCancelled;
        }
        if (entry.IsMarkedG())
            ++gLines;
        ++lines;
        bytes += entry.size;
        if (lines == kPublishEvery)
            publish();
    }
    publish();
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
