/*
 * Switches the process's current directory for an object's lifetime and restores the previous one
 * when it is destroyed.
 */
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Runs a test step from another current directory.
class ScopedCurrentDirectory {
public:
    // If the switch throws, the object is never built, so no restore runs.
    explicit ScopedCurrentDirectory(const std::string& directory) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~ScopedCurrentDirectory() { std::filesystem::current_path(previous_); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace testsupport
