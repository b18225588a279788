/*
 * Starts test programs as child processes, either running one to completion with stdout and stderr
 * captured through pipes, or leaving one in the background with both written to a file. Both paths
 * go through Spawn, which resolves the program, forks and execs, and sends an exec failure back
 * through a close-on-exec pipe, so the caller gets an exception rather than a bare exit code 127.
 * Run polls both output pipes until each reaches end of file and kills the child at the deadline.
 * Running and Stop reap the background child with waitpid and keep its exit code in ended_ and
 * exitCode_.
 */
#include "support/ChildProcess.h"

#include "support/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// Passed to execve so the child gets the test process's current environment.
extern char** environ;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A name containing a slash is used as given; otherwise each PATH entry is tried in order and the
// first executable match wins. An empty entry means the current directory, as in "/bin::/usr/bin"
// or a trailing colon, which is why the loop also runs when start equals the length. Without PATH,
// a fixed default list is searched.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string directories = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        std::size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        const std::string directory = end > start ? directories.substr(start, end - start) : ".";
        const std::string candidate = directory + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    throw std::runtime_error("cannot find " + name + " in PATH");
}

// Turns a wait status into a shell-style code: a normal exit gives its status, a signal gives 128
// plus its number (SIGKILL, 9, gives 137), and anything else gives -1.
int ExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Retries waitpid when a signal interrupts it; any other failure returns -1 without a status.
int WaitBlocking(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return ExitCode(status);
}

// Runs in the forked child: dup2 to itself would keep the close-on-exec flag.
void Redirect(int from, int to)
{
    if (from == to)
        ::fcntl(to, F_SETFD, 0);
    else
        ::dup2(from, to);
}

// fork + exec rather than posix_spawn: the child must ask to die with us and
// must drop every inherited descriptor, which posix_spawn cannot both do.
pid_t Spawn(const std::vector<std::string>& argv, int in, int out, int err)
{
    if (argv.empty())
        throw std::invalid_argument("ChildProcess needs a program to run");
    const std::string program = FindProgram(argv[0]);
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // Queried before the fork, so the child's fallback loop needs nothing beyond close.
    const long maxFd = ::sysconf(_SC_OPEN_MAX);

    // Exec-failure channel: a successful exec closes the child's copy of the write end, so the
    // parent reads end of file; on failure the child first writes its errno here.
    std::array<int, 2> report{};
    if (::pipe2(report.data(), O_CLOEXEC) != 0)
        throw SystemError("pipe");
    UniqueFd reportRead(report[0]);
    UniqueFd reportWrite(report[1]);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw SystemError("fork");
    if (pid == 0) {
        // Only async-signal-safe calls until exec: other threads may hold locks.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent death after the prctl call; if the parent already
        // died after the fork, the parent ID has changed and the child quits.
        if (::getppid() != parent)
            ::_exit(127);
        Redirect(in, STDIN_FILENO);
        Redirect(out, STDOUT_FILENO);
        Redirect(err, STDERR_FILENO);
        // Marks every descriptor from 3 up close-on-exec, so the report pipe still closes only at
        // exec. If close_range fails, each descriptor is closed by hand, except the report pipe's
        // write end, which an exec failure still needs.
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3; fd < maxFd; ++fd) {
                if (fd != report[1])
                    ::close(fd);
            }
        }
        // The signal mask and the SIGPIPE disposition survive exec, so the child starts with no
        // signal blocked and default SIGPIPE, whatever the test process set.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &defaultAction, nullptr);
        ::execve(program.c_str(), arguments.data(), environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t ignored = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }

    // The parent's copy of the write end must go, or the read below would never see end of file.
    reportWrite.Reset();
    int error = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.Get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    // A full errno means exec failed: the child is reaped so no zombie remains, and its errno
    // becomes the message. End of file or a short read counts as a successful start.
    if (got == static_cast<ssize_t>(sizeof error)) {
        WaitBlocking(pid);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    return pid;
}

UniqueFd OpenOrThrow(const std::string& path, int flags)
{
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC, 0644));
    if (!fd.Valid())
        throw SystemError("open " + path);
    return fd;
}

}  // namespace

ChildProcess::Result ChildProcess::Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout)
{
    std::array<int, 2> outPipe{};
    std::array<int, 2> errPipe{};
    if (::pipe2(outPipe.data(), O_CLOEXEC) != 0)
        throw SystemError("pipe");
    UniqueFd outRead(outPipe[0]);
    UniqueFd outWrite(outPipe[1]);
    if (::pipe2(errPipe.data(), O_CLOEXEC) != 0)
        throw SystemError("pipe");
    UniqueFd errRead(errPipe[0]);
    UniqueFd errWrite(errPipe[1]);
    // Stdin reads /dev/null, so a program that reads input gets end of file instead of waiting.
    const UniqueFd nothing = OpenOrThrow("/dev/null", O_RDONLY);

    const pid_t pid = Spawn(argv, nothing.Get(), outWrite.Get(), errWrite.Get());
    // While our write ends stay open, the pipes never reach end of file and the loop below would
    // not end.
    outWrite.Reset();
    errWrite.Reset();

    Result result;
    const Clock::time_point deadline = Clock::now() + timeout;
    bool killed = false;
    std::array<pollfd, 2> fds{{{outRead.Get(), POLLIN, 0}, {errRead.Get(), POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    // Runs until both pipes report end of file or an error; a descriptor set to -1 is skipped by
    // poll. After the kill, poll waits with no timeout while the remaining output drains.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        int wait = -1;
        if (!killed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        const int ready = ::poll(fds.data(), fds.size(), wait);
        if (ready < 0 && errno != EINTR)
            break;
        // The deadline passed with nothing ready: kill once, then keep reading whatever is left.
        if (ready == 0 && !killed) {
            ::kill(pid, SIGKILL);
            killed = true;
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[16384];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                fds[i].fd = -1;
        }
    }
    result.exitCode = WaitBlocking(pid);
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath)
{
    const UniqueFd nothing = OpenOrThrow("/dev/null", O_RDONLY);
    const UniqueFd output = OpenOrThrow(outputPath, O_WRONLY | O_CREAT | O_APPEND);
    pid_ = Spawn(argv, nothing.Get(), output.Get(), output.Get());
}

ChildProcess::~ChildProcess()
{
    Stop();
}

// Non-blocking reap: 0 from waitpid means still alive. Any other result marks the process ended
// for good, and a waitpid failure records -1 as the exit code.
bool ChildProcess::Running()
{
    if (ended_)
        return false;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == 0)
        return true;
    ended_ = true;
    exitCode_ = got == pid_ ? ExitCode(status) : -1;
    return false;
}

// Checks every 5 ms during the grace period; once it passes, SIGKILL and a blocking wait settle
// the exit code.
int ChildProcess::Stop(int signal, std::chrono::milliseconds grace)
{
    if (!Running())
        return exitCode_;
    ::kill(pid_, signal);
    const Clock::time_point deadline = Clock::now() + grace;
    while (Running()) {
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            exitCode_ = WaitBlocking(pid_);
            ended_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitCode_;
}

}  // namespace testsupport
