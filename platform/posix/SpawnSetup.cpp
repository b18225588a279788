#include "SpawnSetup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace platform::detail {

SpawnSetup::SpawnSetup()
{
    attributesError_ = ::posix_spawnattr_init(&attributes_);
    actionsError_ = ::posix_spawn_file_actions_init(&actions_);
}

SpawnSetup::~SpawnSetup()
{
    if (attributesError_ == 0)
        ::posix_spawnattr_destroy(&attributes_);
    if (actionsError_ == 0)
        ::posix_spawn_file_actions_destroy(&actions_);
}

// Its own session, so a hang-up or Ctrl+C meant for us does not reach it;
// input from /dev/null; none of our other descriptors (they would keep our
// files and sockets open for as long as it runs); default signal handling,
// whatever we ignore or block.
int SpawnSetup::Configure(const std::string& workingDirectory)
{
    if (attributesError_ != 0)
        return attributesError_;
    if (actionsError_ != 0)
        return actionsError_;
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (const int error = ::posix_spawnattr_setflags(&attributes_, flags))
        return error;
    if (const int error = ::posix_spawnattr_setsigmask(&attributes_, &none))
        return error;
    if (const int error = ::posix_spawnattr_setsigdefault(&attributes_, &all))
        return error;
    if (const int error = ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0))
        return error;
    if (!workingDirectory.empty()) {
        if (const int error = ::posix_spawn_file_actions_addchdir_np(&actions_, workingDirectory.c_str()))
            return error;
    }
    return ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
}

int SpawnSetup::RedirectOutput(const std::string& path)
{
    if (const int error = ::posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, path.c_str(),
                                                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600))
        return error;
    return ::posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace platform::detail
