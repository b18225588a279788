// Two and more real launcher processes meeting through their locks and the
// shared OpenID memory.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/Desktop.h"
#include "platform/InstanceLock.h"
#include "platform/Registry.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;
using testsupport::ScopedEnvironment;
using testsupport::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

constexpr const char* kBrowserEmulationKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

class LauncherProcesses : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    ScopedEnvironment environment;
    std::string launcher = dir / "game/zarnlauncher";

    void SetUp() override
    {
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            fs::create_directories(dir / name);
            environment.Set(name, dir / name);
        }
        fs::create_directories(dir / "HOME/Documents");
        fs::create_directories(dir / "game");
        // The launcher finds its files beside its own executable.
        fs::copy_file(LAUNCHER_PROBE_PATH, launcher);
    }

    // Starts a launcher in the background; its output goes to `name`.log.
    std::unique_ptr<ChildProcess> Start(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{launcher};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(argv, dir / (name + ".log"));
    }

    std::string Output(const std::string& name) { return ReadWholeFile(dir / (name + ".log")); }

    // Waits until `name`'s output holds `text`.
    bool WaitFor(const std::string& name, const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Output(name).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    ChildProcess::Result RunToEnd(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{launcher};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return ChildProcess::Run(argv);
    }
};

TEST_F(LauncherProcesses, SecondLauncherReports126AndTheCallbackReachesTheFirst)
{
    auto first = Start("first", {"-bm"});
    ASSERT_TRUE(WaitFor("first", "main\n")) << Output("first");

    const ChildProcess::Result second = RunToEnd({"-bm"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, "message 126\n");
    EXPECT_TRUE(first->Running());

    // What the desktop runs for a "cis-oidc" URL.
    const ChildProcess::Result callback = RunToEnd({"-cbauth", "cis-oidc://callback?result=0&authToken=T0K"});
    EXPECT_EQ(callback.exitCode, 0);
    EXPECT_EQ(callback.out, "");
    ASSERT_TRUE(WaitFor("first", "continue T0K\n")) << Output("first");
    // Its main window closed: the launcher ends on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (first->Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(first->Stop(), 0);
}

// Players move and rename the launcher: its lock and the handler the desktop
// starts for "cis-oidc" links follow the program to where it now is.
TEST_F(LauncherProcesses, ARenamedLauncherLocksAndRegistersItself)
{
    const std::string renamed = dir / "other games/zarnlauncher-beta";
    fs::create_directories(dir / "other games");
    fs::copy_file(LAUNCHER_PROBE_PATH, renamed);
    ChildProcess first({renamed, "-bm"}, dir / "renamed.log");
    ASSERT_TRUE(WaitFor("renamed", "main\n")) << Output("renamed");
    EXPECT_TRUE(platform::InstanceLock::Exists("zarnlauncher-beta"));
    EXPECT_FALSE(platform::InstanceLock::Exists("zarnlauncher"));

    // What the desktop does with the browser's callback.
    ASSERT_TRUE(platform::OpenWithDesktop("cis-oidc://callback?result=0&authToken=T0K"));
    ASSERT_TRUE(WaitFor("renamed", "continue T0K\n")) << Output("renamed");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (first.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(first.Stop(), 0);
}

TEST_F(LauncherProcesses, RunningGameMakesTheLauncherReport125)
{
    // The game's lock, held by a process of its own.
    ChildProcess game({PLATFORM_PEER_PATH, "hold-lock", "zarn"}, dir / "game.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!platform::InstanceLock::Exists("zarn") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(platform::InstanceLock::Exists("zarn"));

    EXPECT_EQ(RunToEnd({"-bm"}).out, "message 125\n");
    game.Stop(SIGKILL);
}

// The application object is on main's stack, which a fatal error's exit does
// not unwind: what start-up registered goes all the same.
TEST_F(LauncherProcesses, AFatalSystemErrorStillRemovesWhatStartUpRegistered)
{
    environment.Set("ZARN_PROBE_FATAL", "1");
    const ChildProcess::Result fatal = RunToEnd({"-bm"});
    EXPECT_EQ(fatal.exitCode, 0);
    EXPECT_EQ(fatal.out, "message 590\n");
    EXPECT_FALSE(platform::registry::ReadDword(kBrowserEmulationKey, "zarnlauncher.exe"));
    EXPECT_FALSE(fs::exists(dir / "XDG_DATA_HOME/applications/orma-zarn-oidc.desktop"));
}

TEST_F(LauncherProcesses, AKilledLauncherLeavesNoStaleLock)
{
    auto killed = Start("killed", {"-bm"});
    ASSERT_TRUE(WaitFor("killed", "main\n")) << Output("killed");
    killed->Stop(SIGKILL);

    auto next = Start("next", {"-bm"});
    EXPECT_TRUE(WaitFor("next", "main\n")) << Output("next");
    next->Stop(SIGKILL);
}

}  // namespace
