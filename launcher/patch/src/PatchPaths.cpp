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

bool HasTransferSuffix(const std::string& name)
{
    return name.size() >= kTransferSuffix.size() &&
           name.compare(name.size() - kTransferSuffix.size(), kTransferSuffix.size(), kTransferSuffix) == 0;
}

}  // namespace

std::string TemporaryName(const std::string& listName)
{
    const auto safe = platform::SafeRelativePath(listName);
    if (!safe)
        return std::string();
    return HasTransferSuffix(*safe) ? *safe : *safe + std::string(kTransferSuffix);
}

std::string InstalledName(const std::string& listName)
{
    const auto safe = platform::SafeRelativePath(listName);
    if (!safe || !HasTransferSuffix(*safe))
        return safe.value_or(std::string());
    // ".pat" alone, or "data/.pat", names no file.
    const auto installed = platform::SafeRelativePath(safe->substr(0, safe->size() - kTransferSuffix.size()));
    return installed.value_or(std::string());
}

bool IsSafeEntryName(const std::string& name)
{
    return !TemporaryName(name).empty() && !InstalledName(name).empty();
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
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace Vorn
