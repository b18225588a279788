#pragma once

#include <string>

#include "patch/PatchEntry.h"

namespace Vorn {

// Every list name ends in a four-character transfer suffix (".pat") that the
// installed file does not carry.
inline constexpr size_t kTransferSuffixLength = 4;

// Whether a list name, and the installed name made from it, stay inside the
// installation directory.
bool IsSafeEntryName(const std::string& name);

// Where the downloaded bytes go: base directory and the name.
std::string TemporaryPath(const std::string& baseDirectory, const PatchEntry& entry);
// The installed file: the temporary path without its transfer suffix.
std::string InstalledPath(const std::string& baseDirectory, const PatchEntry& entry);

// The URL of an entry: PatchURL for source 'p', else MasterURL, followed by the
// name (escaped where a URL needs it).
std::string EntryUrl(const std::string& patchUrl, const std::string& masterUrl, const PatchEntry& entry);

}  // namespace Vorn
