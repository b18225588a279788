#pragma once

#include <spawn.h>

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::detail {

// The spawn attributes and file actions, released on every way out.
class SpawnSetup {
public:
    SpawnSetup();
    ~SpawnSetup();
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // A detached child that starts in `workingDirectory` (empty: ours).
    // Returns 0 or the error code.
    int Configure(const std::string& workingDirectory);
    // Output and error streams appended to `path`, created 0600 when
    // missing. Returns 0 or the error code.
    int RedirectOutput(const std::string& path);

    const posix_spawnattr_t* Attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_{};
    posix_spawn_file_actions_t actions_{};
    int attributesError_ = 0;
    int actionsError_ = 0;
};

struct SpawnOptions {
    std::string workingDirectory;                                  // empty: ours
    std::vector<std::pair<std::string, std::string>> environment;  // set over ours
    std::string outputFile;                                        // empty: our streams
};

// Starts `program` (looked up in PATH when it has no separator) detached as
// SpawnSetup describes; `arguments` follow argv[0]. Returns 0 or the error code.
int SpawnProgram(const std::string& program, const std::vector<std::string>& arguments, const SpawnOptions& options,
                 pid_t* pid);
// Leaves a started child to a thread that reaps it.
void ReapWhenDone(pid_t pid);
// The exit code of a status from waitpid (128 + signal when a signal ended it).
int ExitCode(int status);

}  // namespace platform::detail
