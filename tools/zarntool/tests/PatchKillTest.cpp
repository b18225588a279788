// Kills `zarntool patch` at random moments and checks that no installed name
// ever holds bytes that were not verified, and that the next run finishes the
// installation exactly.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

std::vector<std::string> PatchCommand(const NginxServer& nginx, const std::string& directory)
{
    // 8u << 20 is 8388608 bytes (8 MiB). The same server acts as both patch and master URL.
    return {ZARNTOOL_PATH, "patch", "--patch-url", nginx.BaseUrl(), "--master-url", nginx.BaseUrl(), "--dir", directory,
            "--threads", "4", "--segments", "4", "--split-size", std::to_string(8u << 20)};
}

}  // namespace

TEST(PatchKill, KilledRunsNeverLeavePartialFilesAndTheNextRunCompletes)
{
    testsupport::ScopedEnvironment environment;
    const char* options = std::getenv("LSAN_OPTIONS");
    // Appends to any LSAN_OPTIONS already set instead of replacing them; when none is set, the
    // string starts with ':'.
    environment.Set("LSAN_OPTIONS", std::string(options ? options : "") +
                                        ":print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);

    TemporaryDirectory server, install, logs;
    const GameTree tree(server.Path(), {600, {24u << 20, 48u << 20}, 3});
    // Slow enough that a run takes a few seconds and every stage can be hit.
    NginxServer nginx(server.Path(), {nullptr, "limit_rate 12m;"});

    // A fixed seed gives the same kill moments on every run, so a failure can be reproduced.
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMs(20, 3000);
    // The install folder carries over, so each round starts from whatever the previous kill left.
    for (int round = 0; round < 8; ++round) {
        ChildProcess run(PatchCommand(nginx, install.Path()), logs / ("run" + std::to_string(round) + ".txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        // SIGKILL cannot be caught, so the program gets no chance to tidy up before it ends.
        run.Stop(SIGKILL);

        // Whatever an installed name holds is the verified file, or nothing.
        for (const auto& file : tree.Files()) {
            const std::string path = install / file.name;
            if (std::filesystem::exists(path)) {
                // Any file that exists under an installed name must already have its full size, so
                // a partly written file fails here.
                EXPECT_EQ(std::filesystem::file_size(path), file.size) << "round " << round << ": " << file.name;
            }
        }
        // A name whose content differs from the tree must not exist at all, which also catches a
        // file of the right size with wrong bytes.
        const auto different = tree.Differences(install.Path());
        for (const std::string& name : different) {
            EXPECT_FALSE(std::filesystem::exists(install / name)) << "round " << round << ": " << name;
        }
    }

    // One run with no kill, allowed up to 300 s, must finish what the killed rounds left.
    const auto finished = ChildProcess::Run(PatchCommand(nginx, install.Path()), std::chrono::seconds(300));
    ASSERT_EQ(finished.exitCode, 0) << finished.out << finished.err;
    EXPECT_TRUE(tree.Differences(install.Path()).empty());

    // Only the tree's files, the list and the cache may remain; any partial or temporary file
    // makes the two sets differ.
    std::set<std::string> expected{"patchlist.txt", "zarnfile.cache"};
    for (const auto& file : tree.Files())
        expected.insert(file.name);
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.Path()))
        if (entry.is_regular_file()) {
            // Relative names match the form of the tree's file names, including files in
            // subfolders.
            present.insert(entry.path().lexically_relative(install.Path()).string());
        }
    EXPECT_EQ(present, expected) << "no partial downloads or temporary files are left";
}

// A run killed while the list arrives leaves the list of the last update in
// place; the next run removes the killed run's temporary file.
TEST(PatchKill, KilledDuringTheListKeepsTheLastListAndTheNextRunCleansUp)
{
    testsupport::ScopedEnvironment environment;
    const char* options = std::getenv("LSAN_OPTIONS");
    environment.Set("LSAN_OPTIONS", std::string(options ? options : "") +
                                        ":print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);

    TemporaryDirectory server, install, logs;
    const GameTree tree(server.Path(), {20, {}, 5});
    NginxServer nginx(server.Path());
    const std::string oldList = "the list of the last update\n";
    // Written before any run, so the test can tell whether a killed run replaced it.
    std::ofstream(install / "patchlist.txt") << oldList;

    testsupport::FaultServer stalling;
    testsupport::FaultServer::Behavior list{200, testsupport::ReadWholeFile(server / "patchlist.txt")};
    // The real list is sent but stalls for 60 s partway through, so every round is killed while
    // the list is still arriving.
    list.stallMidBodyMs = 60000;
    stalling.SetRoute("/patchlist.txt", list);
    // Looks only at the top level of the install folder.
    const auto temporaryFiles = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(install.Path()))
            if (entry.path().extension() == ".tmp")
                names.insert(entry.path().filename().string());
        return names;
    };
    for (int round = 0; round < 3; ++round) {
        ChildProcess run({ZARNTOOL_PATH, "patch", "--patch-url", stalling.BaseUrl(), "--master-url",
                          stalling.BaseUrl(), "--dir", install.Path()},
                         logs / ("run" + std::to_string(round) + ".txt"));
        // Counted before waiting, so Eventually waits for this round's request and not one from an
        // earlier round.
        const size_t asked = stalling.RequestCount("/patchlist.txt");
        ASSERT_TRUE(testsupport::Eventually([&] { return stalling.RequestCount("/patchlist.txt") > asked; }));
        // Waiting for a .tmp file makes sure the kill comes after the program has started writing
        // the list.
        ASSERT_TRUE(testsupport::Eventually([&] { return !temporaryFiles().empty(); }))
            << "the list arrives under a temporary name";
        run.Stop(SIGKILL);
        // The previous list must survive each kill unchanged.
        EXPECT_EQ(testsupport::ReadWholeFile(install / "patchlist.txt"), oldList) << round;
    }
    // The killed runs left temporary files, so the cleanup check at the end tests something.
    EXPECT_FALSE(temporaryFiles().empty());

    // The nginx server sends the full list without stalling, so this run can finish.
    const auto finished = ChildProcess::Run(PatchCommand(nginx, install.Path()), std::chrono::seconds(120));
    ASSERT_EQ(finished.exitCode, 0) << finished.out << finished.err;
    EXPECT_TRUE(tree.Differences(install.Path()).empty());
    EXPECT_EQ(temporaryFiles(), std::set<std::string>()) << "the killed runs' list files are gone";
}
