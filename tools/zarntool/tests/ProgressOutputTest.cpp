// zarntool patch's progress output as operators and scripts see it: on a
// terminal (through script(1)), in a log, as JSON lines, and quiet.

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "ProgressMeter.h"
#include "json/Reader.h"
#include "support/ChildProcess.h"
#include "support/GameTree.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::GameTree;
using testsupport::NginxServer;
using testsupport::TemporaryDirectory;

namespace {

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

class ProgressOutput : public ::testing::Test {
protected:
    ProgressOutput()
    {
        const char* options = std::getenv("LSAN_OPTIONS");
        environment.Set("LSAN_OPTIONS", std::string(options ? options : "") +
                                            ":print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
    }

    std::vector<std::string> Patch(const std::vector<std::string>& extra) const
    {
        std::vector<std::string> command{ZARNTOOL_PATH, "patch", "--patch-url", nginx.BaseUrl(), "--master-url",
                                         nginx.BaseUrl(), "--dir", install.Path(), "--threads", "2"};
        command.insert(command.end(), extra.begin(), extra.end());
        return command;
    }

    uint64_t TreeBytes() const
    {
        return std::accumulate(tree.Files().begin(), tree.Files().end(), uint64_t{0},
                               [](uint64_t sum, const GameTree::File& file) { return sum + file.size; });
    }

    testsupport::ScopedEnvironment environment;
    TemporaryDirectory server, install;
    // A few seconds of downloading at the server's pace, so that the output
    // has several reports before the final one.
    const GameTree tree{server.Path(), {12, {3u << 20}, 7}};
    NginxServer nginx{server.Path(), {nullptr, "limit_rate 1m;"}};
};

}  // namespace

TEST_F(ProgressOutput, OnATerminalOneLineIsRedrawnInPlaceAndEndsWithTheTotals)
{
    constexpr int kColumns = 72;
    std::string command = "stty cols " + std::to_string(kColumns) + " && exec";
    for (const std::string& argument : Patch({}))
        command += " " + ShellQuoted(argument);
    const auto result = ChildProcess::Run({"script", "-q", "-e", "-c", command, "/dev/null"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    // The terminal turns "\n" into "\r\n"; every other "\r" starts a redraw.
    const size_t end = result.out.find("\r\nstatus: succeeded\r\n");
    ASSERT_NE(end, std::string::npos) << result.out;
    const std::string drawn = result.out.substr(0, end);
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << "no line feed before the final one: " << drawn;
    std::vector<std::string> redraws = Split(drawn, '\r');
    ASSERT_FALSE(redraws.empty());
    redraws.erase(redraws.begin());  // before the first "\r"
    EXPECT_GE(redraws.size(), 3u) << drawn;
    for (const std::string& redraw : redraws) {
        ASSERT_GE(redraw.size(), 3u) << redraw;
        EXPECT_EQ(redraw.substr(redraw.size() - 3), "\x1b[K") << "clears what a longer line left: " << redraw;
        const std::string line = redraw.substr(0, redraw.size() - 3);
        EXPECT_LT(zarntool::ProgressMeter::DisplayWidth(line), kColumns) << line;
        EXPECT_EQ(line.rfind("[", 0), 0u) << line;
    }
    const std::string files = std::to_string(tree.Files().size());
    const std::string bytes = zarntool::ProgressMeter::Bytes(static_cast<double>(TreeBytes()));
    EXPECT_EQ(redraws.back().rfind("[download] " + files + "/" + files + " files  " + bytes + "/" + bytes + " (100%)", 0),
              0u)
        << redraws.back();
    EXPECT_TRUE(tree.Differences(install.Path()).empty());
}

TEST_F(ProgressOutput, JsonLinesParseAndTheFinalOneCarriesTheResult)
{
    const auto result = ChildProcess::Run(Patch({"--json"}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::vector<std::string> lines = Split(result.out, '\n');
    ASSERT_GE(lines.size(), 3u) << "one a second while downloading, and the final one: " << result.out;
    std::vector<json::Object> objects;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        json::Object object;
        ASSERT_NO_THROW(json::Reader::Read(object, in)) << line;
        objects.push_back(object);
    }
    const auto number = [](const json::Object& object, const char* name) {
        return static_cast<int64_t>(static_cast<const json::Number&>(object[name]).Value());
    };
    const auto text = [](const json::Object& object, const char* name) {
        return static_cast<const json::String&>(object[name]).Value();
    };
    for (size_t i = 0; i + 1 < objects.size(); ++i) {
        EXPECT_EQ(objects[i].Find("status"), nullptr) << lines[i];
        EXPECT_LE(number(objects[i], "bytes_done"), number(objects[i], "bytes_total")) << lines[i];
    }
    const json::Object& last = objects.back();
    EXPECT_EQ(text(last, "status"), "succeeded") << lines.back();
    EXPECT_EQ(number(last, "result_code"), 0);
    EXPECT_EQ(text(last, "phase"), "download");
    const auto files = static_cast<int64_t>(tree.Files().size());
    EXPECT_EQ(number(last, "files_done"), files);
    EXPECT_EQ(number(last, "files_total"), files);
    EXPECT_EQ(number(last, "downloaded"), files);
    EXPECT_EQ(number(last, "bytes_done"), static_cast<int64_t>(TreeBytes()));
    EXPECT_EQ(number(last, "bytes_total"), static_cast<int64_t>(TreeBytes()));

    // A run that ends before any check ends in the list phase.
    const auto missing = ChildProcess::Run(Patch({"--json", "--list", "missing.txt", "--retries", "1"}));
    EXPECT_EQ(missing.exitCode, 104) << missing.out << missing.err;
    const std::vector<std::string> failed = Split(missing.out, '\n');
    ASSERT_FALSE(failed.empty());
    std::istringstream in(failed.back());
    json::Object end;
    ASSERT_NO_THROW(json::Reader::Read(end, in)) << failed.back();
    EXPECT_EQ(text(end, "status"), "failed");
    EXPECT_EQ(number(end, "result_code"), 404);
    EXPECT_EQ(text(end, "phase"), "list");
}

TEST_F(ProgressOutput, QuietPrintsOnlyTheOutcomeAndALogGetsPlainLines)
{
    const auto quiet = ChildProcess::Run(Patch({"--quiet"}));
    ASSERT_EQ(quiet.exitCode, 0) << quiet.out << quiet.err;
    EXPECT_EQ(quiet.out, "status: succeeded\nresult code: 0\nsystem error code: 0\nerror text: \n");
    EXPECT_TRUE(tree.Differences(install.Path()).empty());

    // Up to date now: a second run in a log only checks.
    const auto plain = ChildProcess::Run(Patch({}));
    ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    EXPECT_EQ(plain.out.find_first_of("\r\x1b"), std::string::npos) << "no terminal codes in a log: " << plain.out;
    const std::vector<std::string> lines = Split(plain.out, '\n');
    ASSERT_GE(lines.size(), 5u) << plain.out;
    const std::string files = std::to_string(tree.Files().size());
    const std::string bytes = std::to_string(TreeBytes());
    EXPECT_EQ(lines[lines.size() - 5].rfind("check: files " + files + "/" + files + ", bytes " + bytes + "/" + bytes +
                                                " (100%)",
                                            0),
              0u)
        << plain.out;

    const auto both = ChildProcess::Run(Patch({"--json", "--quiet"}));
    EXPECT_EQ(both.exitCode, 2) << both.err;
}
