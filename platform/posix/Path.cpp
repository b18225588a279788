/*
 * Binds the platform path functions to the POSIX path rules: each one forwards to the shared
 * helper in PathRules with kStyle, and kPathSeparator is '/'.
 */
#include "platform/Path.h"

#include <utility>

#include "../common/PathRules.h"

namespace platform {
namespace {

constexpr detail::PathStyle kStyle = detail::PathStyle::Posix;

}  // namespace

const char kPathSeparator = '/';

bool IsPathSeparator(char c)
{
    return detail::IsSeparator(kStyle, c);
}

bool HasDirectoryPart(const std::string& path)
{
    // Any '/' counts, a leading one too: "/x" and "a/b" have a directory part, "x" has none.
    return path.find('/') != std::string::npos;
}

std::string DirectoryOf(const std::string& path)
{
    return detail::DirectoryOf(kStyle, path);
}

std::string FileNameOf(const std::string& path)
{
    return detail::FileNameOf(kStyle, path);
}

std::string ParentOf(const std::string& path)
{
    return detail::ParentOf(kStyle, path);
}

std::string WithTrailingSeparator(std::string directory)
{
    return detail::WithTrailingSeparator(kStyle, std::move(directory));
}

std::string WithoutTrailingSeparators(std::string path)
{
    return detail::WithoutTrailingSeparators(kStyle, std::move(path));
}

}  // namespace platform
