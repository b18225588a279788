#pragma once

#include <optional>
#include <string>

namespace platform {

// Small files read in one call, by paths in this system's own text (UTF-8
// here; on Windows a std::ifstream would read a std::string path in the local
// code page and miss a Japanese user name). Nothing, LastError() set, when the
// file cannot be opened or read.

std::optional<std::string> ReadWholeFile(const std::string& path);

// The first line without its "\n" and one "\r" before it; reads no further
// than that line. An empty file gives an empty line.
std::optional<std::string> ReadFirstLine(const std::string& path);

}  // namespace platform
