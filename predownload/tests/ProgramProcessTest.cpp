// The built program as the launcher starts it: a real process in a game
// folder of its own, with its lock in a private runtime folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "PrecedeServer.h"
#include "platform/InstanceLock.h"
#include "predownload/PredownloadApp.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"

using predownloadtest::PrecedeServer;
using testsupport::ChildProcess;
using testsupport::Eventually;
namespace fs = std::filesystem;

namespace {

class ProgramProcess : public ::testing::Test {
protected:
    PrecedeServer server{"limit_rate 20k;"};
    testsupport::TemporaryDirectory runtime;
    testsupport::ScopedEnvironment environment;
    std::string program = server.game + "zarnpredownload.exe";

    void SetUp() override
    {
        environment.Set("XDG_RUNTIME_DIR", runtime.Path());
        environment.Set("HOME", runtime.Path());
        fs::copy_file(ZARNPREDOWNLOAD_PATH, program);
        server.AddList("patchlist1.txt", {{"slow.bin", testsupport::RandomBytes(400000, 3)}});
    }

    // The arguments as the launcher's parameters split into them.
    std::vector<std::string> Arguments(const std::vector<std::string>& tokens) const
    {
        std::vector<std::string> argv{program, "9.9.9", server.data};
        argv.insert(argv.end(), tokens.begin(), tokens.end());
        return argv;
    }
};

TEST_F(ProgramProcess, ShortCommandLinesEndWithoutAWindow)
{
    // Qt cannot start on this platform: a window would end the program with
    // an error instead of 0.
    environment.Set("QT_QPA_PLATFORM", "no-such-platform");
    const std::vector<std::string> cases[] = {
        {program},
        {program, "9.9.9"},
        Arguments({server.BaseUrl(), "2", "1"}),
        Arguments({server.BaseUrl() + " 2 1 "}),
    };
    for (const auto& argv : cases) {
        const ChildProcess::Result result = ChildProcess::Run(argv);
        EXPECT_EQ(result.exitCode, 0) << argv.size() << " arguments: " << result.err;
    }
    EXPECT_FALSE(fs::exists(server.precede));
    EXPECT_FALSE(platform::InstanceLock::Exists(PredownloadApp::kLockName));
}

TEST_F(ProgramProcess, ASecondCopyWhileOneRunsDoesNothing)
{
    environment.Set("QT_QPA_PLATFORM", "offscreen");
    ChildProcess first(Arguments({server.BaseUrl(), "2", "1", "patchlist1.txt"}), runtime / "first.log");
    // Its temporary file appears when the download begins; nginx makes it last.
    const auto slowBegun = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(server.precede, error))
            if (entry.path().filename().string().rfind("slow.bin", 0) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(Eventually(slowBegun))
        << testsupport::ReadWholeFile(runtime / "first.log");
    EXPECT_TRUE(platform::InstanceLock::Exists(PredownloadApp::kLockName));

    server.AddList("patchlist9.txt", {{"other.bin", "other"}});
    environment.Set("QT_QPA_PLATFORM", "no-such-platform");
    const ChildProcess::Result second = ChildProcess::Run(Arguments({server.BaseUrl(), "9", "1", "patchlist9.txt"}));
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_FALSE(fs::exists(server.precede + "patchlist9.txt"));
    EXPECT_EQ(server.Requests("patchlist9.txt"), 0u);
    EXPECT_TRUE(first.Running());
    first.Stop(SIGKILL);
    EXPECT_FALSE(fs::exists(server.data + "precede.txt"));
}

}  // namespace
