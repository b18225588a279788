#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "ErrorState.h"

extern char** environ;

namespace platform {
namespace {

// The spawn attributes and file actions, released on every way out.
class SpawnSetup {
public:
    SpawnSetup()
    {
        attributesError_ = ::posix_spawnattr_init(&attributes_);
        actionsError_ = ::posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup()
    {
        if (attributesError_ == 0)
            ::posix_spawnattr_destroy(&attributes_);
        if (actionsError_ == 0)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // A detached child: its own session, so a hang-up or Ctrl+C meant for us
    // does not reach it; input from /dev/null; none of our other descriptors
    // (they would keep our files and sockets open for as long as it runs);
    // default signal handling, whatever we ignore or block.
    int Configure()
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
        return ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    }

    const posix_spawnattr_t* Attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_{};
    posix_spawn_file_actions_t actions_{};
    int attributesError_ = 0;
    int actionsError_ = 0;
};

// Each child gets a thread that waits for it, so it leaves no zombie. Ignoring
// SIGCHLD or reaping in a SIGCHLD handler would steal the exit status from
// every other waitpid in the process; a double fork would have to start the
// program from a forked copy of a threaded process, where only
// async-signal-safe calls are allowed.
void ReapWhenDone(pid_t pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the program still runs, and its zombie goes
        // when we exit.
    }
}

bool Failed(int error, int* errorCode)
{
    detail::SetLastError(error);
    if (errorCode)
        *errorCode = error;
    return false;
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, int* errorCode)
{
    SpawnSetup setup;
    if (const int error = setup.Configure())
        return Failed(error, errorCode);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // glibc reports a failed exec (missing program, no permission) here, not
    // as an exit status of the child.
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, program.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environ);
    if (error != 0)
        return Failed(error, errorCode);
    ReapWhenDone(pid);
    if (errorCode)
        *errorCode = 0;
    return true;
}

}  // namespace platform
