/*
 * Finds and checks the per-user folder for runtime files. XdgRuntimeDirectory accepts
 * XDG_RUNTIME_DIR only when it is absolute, a folder and owned by us; otherwise the path falls
 * back to /tmp. MakePrivate creates the folder, or refuses an existing one that is a link, someone
 * else's or open to others. It never repairs such a folder. Each call to PrivateRuntimeFile
 * repeats this check.
 */
#include "PrivateRuntimeDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include "ErrorState.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace platform::detail {
namespace {

// The XDG rules promise a folder owned by the user; anything else is unusable.
std::optional<std::string> XdgRuntimeDirectory()
{
    const auto value = EnvironmentValue("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!value || !IsAbsolutePath(*value) || ::stat(value->c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return std::nullopt;
    return value;
}

// lstat, so a symbolic link planted under that name is refused rather than followed.
std::optional<std::string> MakePrivate(const std::string& directory)
{
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return Fail(std::optional<std::string>());
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0)
        return Fail(std::optional<std::string>());
    // lstat reports a link as a link, so S_ISDIR fails for one. A mode such as 0755 is refused
    // with EACCES instead of being changed.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        SetLastError(EACCES);
        return std::nullopt;
    }
    return directory;
}

}  // namespace

std::string PrivateRuntimeDirectoryPath()
{
    if (const auto runtime = XdgRuntimeDirectory())
        return JoinPath(*runtime, "zarn");
    // With an effective uid of 1000 this gives "/tmp/zarn-1000".
    return "/tmp/zarn-" + std::to_string(::geteuid());
}

std::optional<std::string> PrivateRuntimeDirectory()
{
    return MakePrivate(PrivateRuntimeDirectoryPath());
}

std::optional<std::string> PrivateRuntimeFile(const std::string& name, const char* suffix)
{
    // Only the name is checked, not the suffix. For example, name "game" with suffix ".lock" gives
    // "<folder>/game.lock".
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.find('\0') != std::string::npos) {
        SetLastError(EINVAL);
        return std::nullopt;
    }
    const auto directory = PrivateRuntimeDirectory();
    if (!directory)
        return std::nullopt;
    return JoinPath(*directory, name + suffix);
}

}  // namespace platform::detail
