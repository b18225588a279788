#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "settings/EnvironmentReport.h"
#include "support/TemporaryDirectory.h"

using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Polls as the window does, counting the calls that said "there", until one
// did or long enough that only a fault explains the wait.
int PollUntilAnnounced(EnvironmentReport& report)
{
    int announced = 0;
    Eventually([&] { return (announced += report.Poll()) > 0; });
    for (int i = 0; i < 3; ++i)
        announced += report.Poll();
    return announced;
}

// A report program that records how it was called and whether a report was
// there when it began, then waits for "go" beside it (boundedly, so a failed
// test leaves nothing running for long) before writing its report.
std::string WriteFakeReportProgram(const TemporaryDirectory& dir)
{
    const std::string path = dir.WriteFile("report tool", R"(#!/bin/sh
here=$(dirname "$0")
{ echo $#; for a in "$@"; do echo "[$a]"; done
  if [ -e "$2" ]; then echo "report present"; else echo "no report"; fi; } > "$here/call.part"
mv "$here/call.part" "$here/call"
i=0; while [ ! -e "$here/go" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done
echo "fresh report" > "$2"
)");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

}  // namespace

TEST(EnvironmentReport, RemovesTheOldReportStartsTheProgramAndAnnouncesTheNewOneOnce)
{
    TemporaryDirectory root, tool;
    const std::string program = WriteFakeReportProgram(tool);
    const std::string data = root / "Zarn Data";
    std::filesystem::create_directories(data);
    const std::string expected = data + "/zarn_dxdiag.txt";

    for (const std::string& dataDirectory : {data, data + "/"}) {
        SCOPED_TRACE(dataDirectory);
        std::filesystem::remove(tool / "call");
        std::filesystem::remove(tool / "go");
        root.WriteFile("Zarn Data/zarn_dxdiag.txt", "stale report");

        EnvironmentReport report;
        report.Start(dataDirectory, program);
        EXPECT_EQ(report.OutputPath(), expected);
        EXPECT_FALSE(Exists(expected)) << "the old report must go before anything is shown";
        EXPECT_FALSE(report.Poll());

        ASSERT_TRUE(Eventually([&] { return Exists(tool / "call"); }));
        EXPECT_FALSE(report.Poll()) << "announced before the program wrote its report";
        // The path follows "/t" as written, blanks and all, with no quotes added.
        EXPECT_EQ(ReadWholeFile(tool / "call"), "2\n[/t]\n[" + expected + "]\nno report\n");

        std::ofstream(tool / "go").put('\n');
        ASSERT_EQ(PollUntilAnnounced(report), 1);
        EXPECT_EQ(ReadWholeFile(expected), "fresh report\n");

        // Asked again, the finished report is replaced and announced again.
        report.Start(dataDirectory, program);
        EXPECT_EQ(PollUntilAnnounced(report), 1);
    }
}

TEST(EnvironmentReport, RealReportProgramWritesIntoADirectoryWithBlanks)
{
    TemporaryDirectory root;
    const std::string data = root / "Zarn Data/with  two blanks";
    std::filesystem::create_directories(data);
    root.WriteFile("Zarn Data/with  two blanks/zarn_dxdiag.txt", "stale report");
    root.WriteFile("Zarn Data/with  two blanks/wine.log", "wine: the runner's own words\n");

    EnvironmentReport report;
    report.Start(data, ZARNSYSREPORT_PATH);
    ASSERT_EQ(PollUntilAnnounced(report), 1);
    const std::string text = ReadWholeFile(report.OutputPath());
    EXPECT_EQ(text.rfind("ZARN environment report\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nAudio\n"), std::string::npos) << text;
    // The runner's log from the data folder comes along.
    EXPECT_NE(text.find("\nWine log (wine.log)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  wine: the runner's own words\n"), std::string::npos) << text;
}

TEST(EnvironmentReport, ProgramThatDoesNotStartIsNeverAnnounced)
{
    TemporaryDirectory data;
    const std::string old = data.WriteFile("zarn_dxdiag.txt", "stale report");

    EnvironmentReport report;
    report.Start(data.Path(), data / "no such program");
    EXPECT_FALSE(Exists(old));
    EXPECT_FALSE(report.Poll());
    // Whatever appears under the name later was not written by our program.
    data.WriteFile("zarn_dxdiag.txt", "not ours");
    EXPECT_FALSE(report.Poll());

    EnvironmentReport neverStarted;
    EXPECT_FALSE(neverStarted.Poll());
}
