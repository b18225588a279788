#pragma once

#include <spawn.h>

#include <string>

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

    const posix_spawnattr_t* Attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_{};
    posix_spawn_file_actions_t actions_{};
    int attributesError_ = 0;
    int actionsError_ = 0;
};

}  // namespace platform::detail
