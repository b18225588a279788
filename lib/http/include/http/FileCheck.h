#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "http/DownloadList.h"

namespace Mirev::Http {

// Digests of local files, read with one buffer of 64 KiB to 1 MiB sized to
// the file. Nothing when the file cannot be read.
std::optional<std::string> FileMD5Text(const std::string& path);
// The CRC-32 of the first `limit` bytes (all when the file is shorter).
std::optional<uint32_t> FileCrc32(const std::string& path, uint64_t limit = UINT64_MAX);

// Whether the file at `path` is the entry: same size and same digest. In CRC
// mode a game archive (starting with "ICE" and a zero byte) is compared by
// the CRC-32 of its first 16384 bytes with the quick CRC-32. Once `stop` is
// set the reading ends and the answer is false.
bool FileMatchesEntry(const std::string& path, const DownloadEntry& entry, bool crcMode,
                      const std::atomic<bool>* stop = nullptr);

}  // namespace Mirev::Http
