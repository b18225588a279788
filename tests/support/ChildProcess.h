#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace testsupport {

// A program a test starts. The child keeps only stdin, stdout and stderr (so it
// cannot hold our sockets open), and is killed when the thread that started it
// ends, so a crashing test leaves no servers behind.
class ChildProcess {
public:
    struct Result {
        int exitCode = -1;  // 128 + signal number when a signal ended it
        std::string out;
        std::string err;
    };

    // Runs `argv` to the end and captures its output. `argv[0]` is a path or a
    // name looked up in PATH. A child still running after `timeout` is killed,
    // so a stuck program cannot hang the test.
    static Result Run(const std::vector<std::string>& argv,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // Starts `argv` in the background; its stdout and stderr are appended to `outputPath`.
    ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // False once the process has ended; its exit code is then kept.
    bool Running();

    // Sends `signal`, then SIGKILL if the process is still there after `grace`,
    // and waits for it. Returns the exit code; later calls return it again.
    int Stop(int signal = SIGTERM, std::chrono::milliseconds grace = std::chrono::seconds(5));

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
};

}  // namespace testsupport
