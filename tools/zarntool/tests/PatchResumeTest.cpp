// Large downloads go on where a killed or failed run left them, and start
// over whenever the part on disk may belong to another file.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/FaultServer.h"
#include "support/GameTree.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::GameTree;
using testsupport::NginxServer;
using testsupport::TemporaryDirectory;

namespace {

std::vector<std::string> PatchCommand(const std::string& url, const std::string& directory,
                                      std::vector<std::string> more = {})
{
    std::vector<std::string> command{ZARNTOOL_PATH, "patch", "--patch-url", url, "--master-url", url,
                                     "--dir", directory, "--threads", "4", "--segments", "4",
                                     "--split-size", std::to_string(8u << 20)};
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

class PatchResume : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* options = std::getenv("LSAN_OPTIONS");
        environment.Set("LSAN_OPTIONS", std::string(options ? options : "") +
                                            ":print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
    }

    // Progress records the install folder holds.
    size_t Records() const
    {
        std::error_code error;
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(install / ".zarnresume", error))
            count += entry.path().extension() == ".rec";
        return count;
    }

    // Starts a run and kills it once it has recorded progress.
    void KillOnceRecorded(const std::vector<std::string>& command, const std::string& log)
    {
        ChildProcess run(command, logs / log);
        ASSERT_TRUE(testsupport::Eventually([&] { return Records() > 0; }));
        run.Stop(SIGKILL);
    }

    testsupport::ScopedEnvironment environment;
    TemporaryDirectory server, install, logs;
};

}  // namespace

// Against a slow server every kill costs at most the little that arrived
// since the last record, so the bytes of all runs stay close to the tree's.
TEST_F(PatchResume, KilledRunsFetchLittleMoreThanTheTree)
{
    const GameTree tree(server.Path(), {20, {64u << 20}, 5});
    NginxServer nginx(server.Path(), {nullptr, "limit_rate 3m;"});

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMs(300, 1200);
    for (int round = 0; round < 5; ++round) {
        ChildProcess run(PatchCommand(nginx.BaseUrl(), install.Path()), logs / ("run" + std::to_string(round) + ".txt"));
        ASSERT_TRUE(testsupport::Eventually([&] { return Records() > 0 || round > 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        run.Stop(SIGKILL);
        // An installed name holds the verified file or nothing.
        for (const std::string& name : tree.Differences(install.Path()))
            EXPECT_FALSE(std::filesystem::exists(install / name)) << "round " << round << ": " << name;
    }
    const auto finished = ChildProcess::Run(PatchCommand(nginx.BaseUrl(), install.Path()), std::chrono::seconds(300));
    ASSERT_EQ(finished.exitCode, 0) << finished.out << finished.err;
    EXPECT_TRUE(tree.Differences(install.Path()).empty());

    uint64_t treeBytes = 0;
    for (const auto& file : tree.Files())
        treeBytes += file.size;
    const uint64_t sent = nginx.BodyBytesSent();
    std::printf("sent %.3f of the tree\n", static_cast<double>(sent) / static_cast<double>(treeBytes));
    EXPECT_LT(static_cast<double>(sent), 1.3 * static_cast<double>(treeBytes))
        << sent << " bytes sent for a tree of " << treeBytes;

    std::set<std::string> expected{"patchlist.txt", "zarnfile.cache"};
    for (const auto& file : tree.Files())
        expected.insert(file.name);
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.Path()))
        if (entry.is_regular_file())
            present.insert(entry.path().lexically_relative(install.Path()).string());
    EXPECT_EQ(present, expected) << "no partial downloads or progress records are left";
}

// A part on disk never mixes with another file's bytes: a new list entry
// (new size and digest) drops it before anything is asked for; the same entry
// with the server's file changed (a new ETag) gets the whole file back in
// answer to If-Range, and that starts over.
TEST_F(PatchResume, APartOfAChangedFileIsDiscarded)
{
    enum class Change { ListAndFile, OnlyTheServersFile };
    for (const Change change : {Change::ListAndFile, Change::OnlyTheServersFile}) {
        SCOPED_TRACE(change == Change::ListAndFile ? "list and file" : "only the server's file");
        std::filesystem::remove_all(install.Path());
        std::filesystem::create_directories(install.Path());
        std::optional<GameTree> tree(std::in_place, server.Path(), GameTree::Options{5, {24u << 20}, 1});
        NginxServer nginx(server.Path(), {nullptr, "limit_rate 2m;"});
        KillOnceRecorded(PatchCommand(nginx.BaseUrl(), install.Path()), "killed.txt");
        const size_t before = nginx.AccessLog().size();

        const std::string large = tree->Files().back().name;
        if (change == Change::ListAndFile) {
            tree.emplace(server.Path(), GameTree::Options{5, {(20u << 20) + 5}, 2});
        } else {
            const auto file = server / (large + ".pat");
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::hours(1));
        }
        const auto finished = ChildProcess::Run(PatchCommand(nginx.BaseUrl(), install.Path()), std::chrono::seconds(120));
        ASSERT_EQ(finished.exitCode, 0) << finished.out << finished.err;
        EXPECT_TRUE(tree->Differences(install.Path()).empty());
        EXPECT_EQ(Records(), 0u);

        // The whole file was sent again after the change.
        uint64_t largeBytes = 0;
        const auto log = nginx.AccessLog();
        for (size_t i = before; i < log.size(); ++i)
            if (log[i].uri.find("large") != std::string::npos)
                largeBytes += log[i].bodyBytes;
        EXPECT_GE(largeBytes, tree->Files().back().size) << large;
    }
}

// A server that ignores Range (and so If-Range) answers a resumed request
// with the whole file: the part is dropped and the file fetched whole.
TEST_F(PatchResume, AServerIgnoringRangeSendsTheWholeFile)
{
    const GameTree tree(server.Path(), {3, {12u << 20}, 3});
    testsupport::FaultServer faulty;
    for (const auto& file : tree.Files()) {
        testsupport::FaultServer::Behavior behavior{200, testsupport::ReadWholeFile(server / (file.name + ".pat"))};
        behavior.ranges = false;
        behavior.extraHeaders = {{"ETag", "\"v1\""}};
        faulty.SetRoute("/" + file.name + ".pat", behavior);
    }
    faulty.SetRoute("/patchlist.txt", {200, testsupport::ReadWholeFile(server / "patchlist.txt")});
    const std::string largeUri = "/" + tree.Files().back().name + ".pat";
    testsupport::FaultServer::Behavior stalling{200, testsupport::ReadWholeFile(server / (tree.Files().back().name + ".pat"))};
    stalling.ranges = false;
    stalling.extraHeaders = {{"ETag", "\"v1\""}};
    stalling.stallMidBodyMs = 60000;
    stalling.faultTimes = 1;
    faulty.SetRoute(largeUri, stalling);

    // The first answer stalls halfway and times out, leaving half a file and
    // its record; the next asks for the rest and gets everything.
    const auto finished = ChildProcess::Run(
        PatchCommand(faulty.BaseUrl(), install.Path(), {"--split-size", std::to_string(1u << 30), "--timeout", "1500",
                                                        "--retry-pause", "10"}),
        std::chrono::seconds(120));
    ASSERT_EQ(finished.exitCode, 0) << finished.out << finished.err;
    EXPECT_TRUE(tree.Differences(install.Path()).empty());
    EXPECT_EQ(Records(), 0u);
    EXPECT_EQ(faulty.RequestCount(largeUri), 3u) << "stalled, resumed and refused the range, whole";
    EXPECT_FALSE(std::filesystem::exists(install / (tree.Files().back().name + ".pat")));
}
