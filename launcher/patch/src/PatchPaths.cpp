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

}  // namespace

bool IsSafeEntryName(const std::string& name)
{
    if (name.size() <= kTransferSuffixLength)
        return false;
    return platform::SafeRelativePath(name).has_value() &&
           platform::SafeRelativePath(name.substr(0, name.size() - kTransferSuffixLength)).has_value();
}

std::string TemporaryName(const PatchEntry& entry)
{
    return platform::SafeRelativePath(entry.Name()).value_or(std::string());
}

std::string InstalledName(const PatchEntry& entry)
{
    const std::string temporary = TemporaryName(entry);
    return temporary.substr(0, temporary.size() - std::min(temporary.size(), kTransferSuffixLength));
}

std::string FolderOf(const std::string& name)
{
    const auto slash = name.find_last_of(platform::kPathSeparator);
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string TemporaryPath(const std::string& baseDirectory, const PatchEntry& entry)
{
    return platform::JoinPath(baseDirectory, TemporaryName(entry));
}

std::string InstalledPath(const std::string& baseDirectory, const PatchEntry& entry)
{
    const std::string temporary = TemporaryPath(baseDirectory, entry);
    return temporary.substr(0, temporary.size() - std::min(temporary.size(), kTransferSuffixLength));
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
