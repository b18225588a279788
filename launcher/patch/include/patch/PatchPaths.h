#pragma once

#include <string>
#include <string_view>

#include "patch/PatchEntry.h"

namespace Vorn {

// List names end in this transfer suffix, which the installed file does not
// carry. A name without it is installed under the name itself and downloaded
// to the name with the suffix added, so nothing unverified ever sits under an
// installed name.
inline constexpr std::string_view kTransferSuffix = ".pat";
bool HasTransferSuffix(std::string_view name);

// Whether a list name, and the installed name made from it, stay inside the
// installation directory.
bool IsSafeEntryName(std::string_view name);
// Whether the names below only add or strip the suffix of this list name,
// its separators already being this system's.
bool IsPlainName(std::string_view listName);

// The names beneath the base directory, with this system's separators: where
// the downloaded bytes go, and the installed file (without the suffix). Files
// are reached through these with the confined-path calls, never by a path
// that could follow a link.
std::string TemporaryName(const PatchEntry& entry);
std::string InstalledName(const PatchEntry& entry);
// The same for a bare list name; empty when the name is not safe.
std::string TemporaryName(const std::string& listName);
std::string InstalledName(const std::string& listName);
// The folder part of such a name; empty for a file directly in the base.
std::string FolderOf(const std::string& name);

// The same as full paths, for messages and tests.
std::string TemporaryPath(const std::string& baseDirectory, const PatchEntry& entry);
std::string InstalledPath(const std::string& baseDirectory, const PatchEntry& entry);

// The URL of an entry: PatchURL for source 'p', else MasterURL, followed by the
// name (escaped where a URL needs it).
std::string EntryUrl(const std::string& patchUrl, const std::string& masterUrl, const PatchEntry& entry);

}  // namespace Vorn
