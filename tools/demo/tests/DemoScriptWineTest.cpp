// scripts/demo.sh where Wine is installed: the install holds the Windows
// stand-in, and a game the launcher started through Wine keeps the servers up
// after the launcher ended, as a Linux program from the install does.

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/FileSystem.h"
#include "DemoBuildFolder.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/WineTestPrefix.h"

using testsupport::ChildProcess;
using testsupport::Eventually;
using testsupport::ReadWholeFile;

namespace {

constexpr char kStandIn[] = ZARNFAKEGAME_WINDOWS_PATH;
constexpr char kPrefix[] = ZARN_WINE_TEST_PREFIX;

class DemoScriptThroughWine : public testsupport::WineSuite<kStandIn, kPrefix> {
};

}  // namespace

TEST_F(DemoScriptThroughWine, InstallsTheWindowsStandInAndKeepsTheServersUpWhileItRuns)
{
    testsupport::TemporaryDirectory directory;
    testsupport::ScopedEnvironment environment;
    environment.Set("LSAN_OPTIONS", "print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
    // A build folder with the real servers, tools and stand-ins, and a
    // launcher that starts the game as the real one does (zarntool run, on
    // the warm test prefix) and ends once the game runs.
    const std::string build = directory / "build";
    LinkDemoBuildFolder(build);
    std::filesystem::create_symlink(ZARNFAKEGAME_WINDOWS_PATH, build + "/tools/demo/zarnfakegame-windows.exe");
    directory.WriteFile("build/launcher/zarnlauncher",
                        "#!/bin/sh\n"
                        "\"" ZARNTOOL_PATH "\" run --prefix \"" ZARN_WINE_TEST_PREFIX "\" --data-dir \"$HOME/data\" "
                        "./zarn.exe -reboot -sgtoken 0123abcd@10000001 >/dev/null 2>&1 &\n"
                        "for _ in $(seq 600); do\n"
                        "    grep -q 'argument 3: 0123abcd@10000001' \"$HOME/data/wine.log\" 2>/dev/null && break\n"
                        "    sleep 0.05\n"
                        "done\n"
                        "echo started > launcher-ran\n");
    std::filesystem::permissions(build + "/launcher/zarnlauncher", std::filesystem::perms::owner_all);

    const std::string output = directory / "demo.out";
    const std::string demo = directory / "demo";
    ChildProcess script({"bash", ZARN_DEMO_SCRIPT, "--no-build", "--build", build, "--demo-dir", demo}, output);
    ASSERT_TRUE(Eventually([&] {
        return ReadWholeFile(output).find("the servers stay up while zarn.exe") != std::string::npos ||
               !script.Running();
    })) << ReadWholeFile(output);
    ASSERT_TRUE(script.Running()) << ReadWholeFile(output);
    EXPECT_EQ(ReadWholeFile(demo + "/install/launcher-ran"), "started\n");
    EXPECT_EQ(ReadWholeFile(demo + "/install/zarn.exe"), ReadWholeFile(ZARNFAKEGAME_WINDOWS_PATH));
    EXPECT_NE(ReadWholeFile(output).find("start through Wine"), std::string::npos) << ReadWholeFile(output);

    std::map<std::string, std::string> servers;
    std::ifstream file(demo + "/servers.env");
    for (std::string line; std::getline(file, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            servers[line.substr(0, equals)] = line.substr(equals + 1);
    }
    environment.Set("ZARN_CA_FILE", servers["CA_FILE"]);
    const auto fetched = ChildProcess::Run(
        {ZARNTOOL_PATH, "fetch", servers["PATCH_URL"] + "management_beta.txt", directory / "management.txt"});
    EXPECT_EQ(fetched.exitCode, 0) << "the servers still answer: " << fetched.err;

    // The player closes the game: the demo ends and its servers with it.
    testsupport::StopWinePrefix(Settings());
    ASSERT_TRUE(Eventually([&] { return !script.Running(); })) << ReadWholeFile(output);
    EXPECT_EQ(script.Stop(), 0) << ReadWholeFile(output);
    const pid_t nginx = std::stoi(servers["NGINX_PID"]);
    EXPECT_TRUE(::kill(nginx, 0) == -1 && errno == ESRCH) << "nginx stopped with the demo";
}
