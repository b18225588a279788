/*
 * Checks that group and others may both read and run a file, and sets the mode to 0755 when they
 * may not.
 */
#include "platform/FilePermissions.h"

#include <sys/stat.h>

#include "ErrorState.h"

namespace platform {
namespace {

constexpr mode_t kEveryoneReadsAndRuns = S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;

}  // namespace

bool HasUsersEntry(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return detail::Fail(false);
    return (info.st_mode & kEveryoneReadsAndRuns) == kEveryoneReadsAndRuns;
}

bool RepairFilePermissions(const std::string& path)
{
    if (HasUsersEntry(path))
        return true;
    // chmod replaces every mode bit, so 0700 becomes 0755 and any other bits are cleared.
    if (::chmod(path.c_str(), 0755) != 0)
        return detail::Fail(false);
    return true;
}

}  // namespace platform
