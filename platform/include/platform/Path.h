#pragma once

#include <string>

namespace platform {

// Path text in this system's rules, without touching the disk. Here '/' is
// the only separator; on Windows '\\' and '/' both are, and a path may begin
// with a drive ("C:\\") or a share ("\\\\server\\share\\"), which stays whole.

// The separator this system writes between parts.
extern const char kPathSeparator;

bool IsPathSeparator(char c);

// Whether `path` names a folder as well as a file ("bin/wine", not "wine").
bool HasDirectoryPart(const std::string& path);

// The text before the last separator ("a/b" of "a/b/c.txt"); empty when there
// is none. Meant for names below a folder: on POSIX the root of "/c.txt" is
// empty too.
std::string DirectoryOf(const std::string& path);

// The text after the last separator: the whole path when there is none.
std::string FileNameOf(const std::string& path);

// The folder that holds `path`, trailing separators ignored: "." for a bare
// name, and a root ("/", "C:\\") is its own parent.
std::string ParentOf(const std::string& path);

// `directory` ending in one separator; an empty one stays empty.
std::string WithTrailingSeparator(std::string directory);

// `path` without trailing separators, a root left whole ("/" stays "/").
std::string WithoutTrailingSeparators(std::string path);

}  // namespace platform
