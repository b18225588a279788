/*
 * Turns a name from the patch list into the names its file has beneath the base directory, and
 * into the URL it is fetched from. The temporary name carries the transfer suffix; the installed
 * name lacks it. Names that hold no backslash, on a platform whose separator is '/', are judged in
 * place. Other names go through platform::SafeRelativePath. Both name functions refuse a name by
 * returning an empty string, which is how IsSafeEntryName judges the non-plain names.
 */
#include "patch/PatchPaths.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/FileSystem.h"

namespace Vorn {
namespace {

// Characters a URL path carries as they are; everything else is %-escaped.
bool IsPathCharacter(unsigned char c)
{
    return std::isalnum(c) || std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr;
}

// platform::SafeRelativePath's rule for a plain name, judged without building
// the path: no ':' and no control character, and no empty, "." or ".." part.
bool IsSafePlainPath(std::string_view name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    for (size_t start = 0;;) {
        const size_t end = name.find('/', start);
        // With no further '/', end is npos and the substring runs to the end; "a//b" or "a/"
        // yields an empty part and is refused.
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string_view WithoutSuffix(std::string_view name)
{
    // Callers check HasTransferSuffix first; a shorter name would make the length wrap around.
    return name.substr(0, name.size() - kTransferSuffix.size());
}

}  // namespace

bool HasTransferSuffix(std::string_view name)
{
    return name.size() >= kTransferSuffix.size() && name.substr(name.size() - kTransferSuffix.size()) == kTransferSuffix;
}

bool IsPlainName(std::string_view listName)
{
    // A backslash, or a platform separator other than '/', sends the name through the general path
    // rules instead.
    return platform::kPathSeparator == '/' && listName.find('\\') == std::string_view::npos;
}

// Plain names, nearly all of them, are judged and cut without the copies
// the general path rules make of every part.
std::string TemporaryName(const std::string& listName)
{
    if (IsPlainName(listName)) {
        if (!IsSafePlainPath(listName))
            return std::string();
        // A name already ending in the suffix is its own temporary name; any other gets the suffix
        // appended.
        return HasTransferSuffix(listName) ? listName : listName + std::string(kTransferSuffix);
    }
    const auto safe = platform::SafeRelativePath(listName);
    if (!safe)
        return std::string();
    return HasTransferSuffix(*safe) ? *safe : *safe + std::string(kTransferSuffix);
}

std::string InstalledName(const std::string& listName)
{
    if (IsPlainName(listName)) {
        if (!IsSafePlainPath(listName))
            return std::string();
        if (!HasTransferSuffix(listName))
            return listName;
        const std::string_view installed = WithoutSuffix(listName);
        // A name that is the suffix alone, or "dir/" plus it, leaves an empty or empty-ended part
        // and is refused.
        return IsSafePlainPath(installed) ? std::string(installed) : std::string();
    }
    const auto safe = platform::SafeRelativePath(listName);
    if (!safe || !HasTransferSuffix(*safe))
        return safe.value_or(std::string());
    // ".pat" alone, or "data/.pat", names no file.
    const auto installed = platform::SafeRelativePath(safe->substr(0, safe->size() - kTransferSuffix.size()));
    return installed.value_or(std::string());
}

bool IsSafeEntryName(std::string_view name)
{
    if (IsPlainName(name))
        return IsSafePlainPath(name) && (!HasTransferSuffix(name) || IsSafePlainPath(WithoutSuffix(name)));
    const std::string copy(name);
    return !TemporaryName(copy).empty() && !InstalledName(copy).empty();
}

std::string TemporaryName(const PatchEntry& entry)
{
    return TemporaryName(entry.Name());
}

std::string InstalledName(const PatchEntry& entry)
{
    return InstalledName(entry.Name());
}

std::string FolderOf(const std::string& name)
{
    return platform::DirectoryOf(name);
}

std::string TemporaryPath(const std::string& baseDirectory, const PatchEntry& entry)
{
    return platform::JoinPath(baseDirectory, TemporaryName(entry));
}

std::string InstalledPath(const std::string& baseDirectory, const PatchEntry& entry)
{
    return platform::JoinPath(baseDirectory, InstalledName(entry));
}

std::string EntryUrl(const std::string& patchUrl, const std::string& masterUrl, const PatchEntry& entry)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = entry.source == 'p' ? patchUrl : masterUrl;
    for (unsigned char c : entry.Name()) {
        if (IsPathCharacter(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // High nibble then low nibble: a space, 0x20, becomes "%20" (0x20 >> 4 is 2, 0x20 & 15
            // is 0).
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace Vorn
