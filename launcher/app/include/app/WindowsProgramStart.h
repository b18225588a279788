#pragma once

#include <string>

#include "platform/Runner.h"

// Starts the game and the cloud client with the command lines built for them.
// A Windows program goes through the runner the player chose; the first time,
// its prefix is set up behind the progress view. Problems with the runner are
// shown to the player here, with the log's path where it helps.
class WindowsProgramStart {
public:
    enum class Result {
        Started,
        Failed,    // the system's start failed: `*errorCode` says why, nothing shown yet
        Reported,  // a runner problem, already shown
    };

    // Directories with or without a trailing separator.
    WindowsProgramStart(std::string launcherDirectory, std::string dataDirectory);

    Result StartWithParameters(const std::string& program, const std::string& parameters,
                               const std::string& workingDirectory, int* errorCode = nullptr) const;
    // The first word names the program, the one in `programDirectory` when it is a bare name.
    Result StartCommandLine(const std::string& commandLine, const std::string& programDirectory,
                            const std::string& workingDirectory, int* errorCode = nullptr) const;

    platform::RunnerSettings Settings() const;
    // The message for a runner error (kError... of platform/Runner.h), with
    // `exitCode` and the log's path where they help.
    static std::string RunnerMessage(int error, int exitCode, const platform::RunnerSettings& settings);

private:
    // False once the problem has been shown.
    bool PrepareFor(const std::string& program, const platform::RunnerSettings& settings) const;
    Result Finish(const platform::StartReport& report, const platform::RunnerSettings& settings, int* errorCode) const;

    std::string launcherDirectory_;
    std::string dataDirectory_;
};
