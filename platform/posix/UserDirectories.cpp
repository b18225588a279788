/*
 * Resolves the user's home, config and data folders from the environment with fixed fallbacks, and
 * creates folder chains that only the owner can enter. ConfigHome and DataHome build on
 * HomeDirectory, so an unset or relative XDG variable leads below whatever HomeDirectory returns.
 */
#include "UserDirectories.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrorState.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace platform::detail {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::string XdgDirectory(const char* variable, const char* fallbackBelowHome)
{
    if (const auto value = EnvironmentValue(variable); value && IsAbsolutePath(*value))
        return *value;
    return JoinPath(HomeDirectory(), fallbackBelowHome);
}

}  // namespace

std::string HomeDirectory()
{
    if (const auto home = EnvironmentValue("HOME"); home && !home->empty())
        return *home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string ConfigHome()
{
    return XdgDirectory("XDG_CONFIG_HOME", ".config");
}

std::string DataHome()
{
    return XdgDirectory("XDG_DATA_HOME", ".local/share");
}

bool CreatePrivateDirectories(const std::string& directory)
{
    // Creates each prefix in turn: for "/a/b" the search starts at 1, so "/a" and then "/a/b" are
    // made and "/" is never tried. EEXIST is accepted, so existing folders keep their mode.
    for (size_t end = directory.find(kPathSeparator, 1);; end = directory.find(kPathSeparator, end + 1)) {
        const std::string part = directory.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Fail(false);
        if (end == std::string::npos)
            break;
    }
    return DirectoryExists(directory);
}

}  // namespace platform::detail
