#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// The path rules of both systems, so that each is tested on any machine; the
// system's own Path.cpp picks its style.
enum class PathStyle { Posix, Windows };

bool IsSeparator(PathStyle style, char c);

// The length of the root at the start of `path`: "/" on POSIX; "C:\\", "C:",
// "\\\\server\\share\\" or a leading separator on Windows; 0 for a relative path.
size_t RootLength(PathStyle style, std::string_view path);

std::string DirectoryOf(PathStyle style, std::string_view path);
std::string FileNameOf(PathStyle style, std::string_view path);
std::string ParentOf(PathStyle style, std::string_view path);
std::string WithTrailingSeparator(PathStyle style, std::string directory);
std::string WithoutTrailingSeparators(PathStyle style, std::string path);

}  // namespace platform::detail
