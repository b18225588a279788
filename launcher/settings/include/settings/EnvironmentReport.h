#pragma once

#include <string>

// What the environment report window decides: where the report goes, starting
// the program that writes it, and when to tell the player it is there. The
// window calls Poll every 500 ms and shows its message (with OutputPath) the
// one time Poll says so.
class EnvironmentReport {
public:
    static constexpr const char* kFileName = "zarn_dxdiag.txt";

    // Removes the report of an earlier run, since a stale report must never be
    // shown, and starts `reportProgram /t <dataDirectory>/zarn_dxdiag.txt`.
    // A program that does not start is not reported: the window keeps waiting
    // until the player closes it.
    void Start(const std::string& dataDirectory, const std::string& reportProgram);

    // True exactly once after a successful Start: on the first call that finds
    // the report.
    bool Poll();

    const std::string& OutputPath() const { return outputPath_; }

private:
    std::string outputPath_;
    bool waiting_ = false;
};

