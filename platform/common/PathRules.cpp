/*
 * Splits and trims paths as plain strings under POSIX or Windows rules, the style chosen by the
 * caller; no file system is touched. Everything rests on RootLength, the part at the front that
 * the other functions never cut into. The UNC form "\\\\srv\\sh\\x" gives 9: PastPart from 2 stops
 * after the separator at 5, then after the one at 8.
 */
#include "PathRules.h"

#include <algorithm>

namespace platform::detail {
namespace {

char PreferredSeparator(PathStyle style)
{
    return style == PathStyle::Windows ? '\\' : '/';
}

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The position of the last separator before `end`, or npos.
size_t LastSeparator(PathStyle style, std::string_view path, size_t end)
{
    for (size_t i = end; i > 0; --i)
        if (IsSeparator(style, path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

// Past the part that starts at `from` and its separator; the end when none follows.
size_t PastPart(PathStyle style, std::string_view path, size_t from)
{
    for (size_t i = from; i < path.size(); ++i)
        if (IsSeparator(style, path[i]))
            return i + 1;
    return path.size();
}

}  // namespace

bool IsSeparator(PathStyle style, char c)
{
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

size_t RootLength(PathStyle style, std::string_view path)
{
    if (path.empty())
        return 0;
    if (style == PathStyle::Posix)
        return path[0] == '/' ? 1 : 0;
    if (path.size() >= 2 && IsSeparator(style, path[0]) && IsSeparator(style, path[1]))
        return PastPart(style, path, PastPart(style, path, 2));
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
        return path.size() >= 3 && IsSeparator(style, path[2]) ? 3 : 2;
    return IsSeparator(style, path[0]) ? 1 : 0;
}

std::string DirectoryOf(PathStyle style, std::string_view path)
{
    const size_t root = RootLength(style, path);
    const size_t slash = LastSeparator(style, path, path.size());
    // A drive or share is a place of its own; a bare leading separator is
    // left off, as the callers add the root themselves.
    if (root > 1 && (slash == std::string_view::npos || slash < root))
        return std::string(path.substr(0, root));
    // "C:\\a" gives "C:\\" above; "/a" gives "" here, as its slash sits at 0.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string FileNameOf(PathStyle style, std::string_view path)
{
    const size_t slash = LastSeparator(style, path, path.size());
    // The name never starts inside the root: "C:x" has no separator, but root 2 still gives "x",
    // and "/" gives "".
    const size_t start = std::max(slash == std::string_view::npos ? 0 : slash + 1, RootLength(style, path));
    return std::string(path.substr(std::min(start, path.size())));
}

std::string ParentOf(PathStyle style, std::string_view path)
{
    const size_t root = RootLength(style, path);
    size_t end = path.size();
    // Trailing separators are ignored, so the parent of "a/b/" is "a".
    while (end > root && IsSeparator(style, path[end - 1]))
        --end;
    if (end <= root)
        return std::string(path);
    const size_t slash = LastSeparator(style, path, end);
    if (slash == std::string_view::npos || slash < root)
        return root > 0 ? std::string(path.substr(0, root)) : std::string(".");
    return std::string(path.substr(0, slash));
}

std::string WithTrailingSeparator(PathStyle style, std::string directory)
{
    if (!directory.empty() && !IsSeparator(style, directory.back()))
        directory += PreferredSeparator(style);
    return directory;
}

std::string WithoutTrailingSeparators(PathStyle style, std::string path)
{
    // At least one character is kept, so "/" stays as it is and "C:\\" keeps its separator, while
    // "a//" becomes "a".
    const size_t keep = std::max<size_t>(RootLength(style, path), 1);
    while (path.size() > keep && IsSeparator(style, path.back()))
        path.pop_back();
    return path;
}

}  // namespace platform::detail
