#pragma once

// The Wine prefix the Wine suites share in the build tree: made once (10-20 s)
// and warm for every later run. Suites that use it hold the ctest
// RESOURCE_LOCK wine_test_prefix and stop its wineserver at their end.
// Header-only: it needs the platform library, which test_support does not link.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Runner.h"
#include "support/ChildProcess.h"

namespace testsupport {

// Runner settings on the shared prefix; each run is bounded, so a Wine that
// hangs cannot hold the suite.
inline platform::RunnerSettings WineTestSettings(const std::string& prefix)
{
    platform::RunnerSettings settings;
    settings.prefix = prefix;
    settings.logFile = prefix + ".log";
    settings.launchTemplate = "timeout -k 5 60 %command%";
    return settings;
}

// Makes the prefix unless it is ready. Empty when Wine can run programs in
// it, else why the suite skips (a prefix Wine cannot make fails the test).
inline std::string PrepareWinePrefix(const platform::RunnerSettings& settings)
{
    platform::RunnerCommand command;
    if (platform::BuildRunnerCommand(settings, "probe.exe", {}, &command) != 0)
        return "Wine is not installed (wine and wine64, see scripts/setup.sh)";
    if (platform::PrefixReady(settings))
        return std::string();
    int exitCode = -1;
    const int error = platform::CreatePrefix(settings, &exitCode);
    if (error != 0) {
        ADD_FAILURE() << platform::RunnerErrorText(error) << ", exit code " << exitCode << ", log "
                      << settings.logFile;
        return "the Wine prefix could not be made";
    }
    return std::string();
}

// Ends the prefix's wineserver and every program still running in it.
inline void StopWinePrefix(const platform::RunnerSettings& settings)
{
    const std::string wineserver = platform::FindProgram("wineserver");
    if (!wineserver.empty())
        ChildProcess::Run({"env", "WINEPREFIX=" + settings.prefix, wineserver, "-k"}, std::chrono::seconds(30));
}

// The frame of a suite that runs the Windows program `Program` (built with
// mingw-w64) on the shared prefix `Prefix`: it skips, saying why, without
// mingw-w64 or Wine, and ends the prefix's wineserver, which outlives the
// programs for a while, at its end.
template <const char* Program, const char* Prefix, class Base = testing::Test>
class WineSuite : public Base {
protected:
    static void SetUpTestSuite()
    {
        skipReason_.clear();
        if (std::string(Program).empty() || !platform::FileExists(Program)) {
            skipReason_ = "mingw-w64 is not installed (gcc-mingw-w64-x86-64, see scripts/setup.sh)";
            return;
        }
        skipReason_ = PrepareWinePrefix(Settings());
    }

    static void TearDownTestSuite()
    {
        if (skipReason_.empty())
            StopWinePrefix(Settings());
    }

    void SetUp() override
    {
        if (!skipReason_.empty())
            GTEST_SKIP() << skipReason_;
    }

    static platform::RunnerSettings Settings() { return WineTestSettings(Prefix); }

private:
    static inline std::string skipReason_;
};

}  // namespace testsupport
