// The progress output of zarntool patch, fetch and list-download as
// operators and scripts see it: on a terminal (through script(1)), in a log,
// as JSON lines, and quiet.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "ProgressMeter.h"
#include "foundation/Crypt/MD5.h"
#include "json/Reader.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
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

// The command line without the program, for messages.
std::string Shown(const std::vector<std::string>& command)
{
    std::string shown;
    for (size_t i = 1; i < command.size(); ++i)
        shown += (i > 1 ? " " : "") + command[i];
    return shown;
}

// `command` run on a terminal `columns` wide; stdout and stderr both reach it.
ChildProcess::Result OnTerminal(const std::vector<std::string>& command, int columns)
{
    std::string shell = "stty cols " + std::to_string(columns) + " && exec";
    for (const std::string& argument : command)
        shell += " " + ShellQuoted(argument);
    return ChildProcess::Run({"script", "-q", "-e", "-c", shell, "/dev/null"});
}

// The redraws of a progress line, which is all of `drawn`: each starts with
// "\r", clears what a longer line left and stays within the terminal.
std::vector<std::string> Redraws(const std::string& drawn, int columns)
{
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << "no line feed before the final one: " << drawn;
    std::vector<std::string> redraws = Split(drawn, '\r');
    if (redraws.empty())
        return {};
    redraws.erase(redraws.begin());  // before the first "\r"
    std::vector<std::string> lines;
    for (const std::string& redraw : redraws) {
        EXPECT_GE(redraw.size(), 3u) << redraw;
        if (redraw.size() < 3)
            continue;
        EXPECT_EQ(redraw.substr(redraw.size() - 3), "\x1b[K") << "clears what a longer line left: " << redraw;
        const std::string line = redraw.substr(0, redraw.size() - 3);
        EXPECT_LT(zarntool::ProgressMeter::DisplayWidth(line), columns) << line;
        EXPECT_EQ(line.rfind("[", 0), 0u) << line;
        lines.push_back(line);
    }
    return lines;
}

// Every line of `text` as a JSON object.
std::vector<json::Object> JsonLines(const std::string& text)
{
    std::vector<json::Object> objects;
    for (const std::string& line : Split(text, '\n')) {
        std::istringstream in(line);
        json::Object object;
        EXPECT_NO_THROW(json::Reader::Read(object, in)) << line;
        objects.push_back(object);
    }
    return objects;
}

int64_t Number(const json::Object& object, const char* name)
{
    return static_cast<int64_t>(static_cast<const json::Number&>(object[name]).Value());
}

std::string Text(const json::Object& object, const char* name)
{
    return static_cast<const json::String&>(object[name]).Value();
}

class ProgressOutput : public ::testing::Test {
protected:
    ProgressOutput()
    {
        const char* options = std::getenv("LSAN_OPTIONS");
        environment.Set("LSAN_OPTIONS", std::string(options ? options : "") +
                                            ":print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
        // The same files as a list for list-download.
        std::string list;
        for (const GameTree::File& file : tree.Files())
            list += file.name + ".pat\t" + std::to_string(file.size) + "\t" + file.md5 + "\n";
        std::ofstream(server / "list.txt", std::ios::binary) << list;
    }

    std::vector<std::string> Patch(const std::vector<std::string>& extra) const
    {
        std::vector<std::string> command{ZARNTOOL_PATH, "patch", "--patch-url", nginx.BaseUrl(), "--master-url",
                                         nginx.BaseUrl(), "--dir", install.Path(), "--threads", "2"};
        command.insert(command.end(), extra.begin(), extra.end());
        return command;
    }

    // The large file of the tree, unless `path` names another.
    std::vector<std::string> Fetch(const std::vector<std::string>& extra, const std::string& path = "") const
    {
        std::vector<std::string> command{ZARNTOOL_PATH, "fetch"};
        command.insert(command.end(), extra.begin(), extra.end());
        command.insert(command.end(), {nginx.Url(path.empty() ? Large().Uri() : path), install / "large.bin"});
        return command;
    }

    std::vector<std::string> ListDownload(const std::vector<std::string>& extra,
                                          const std::string& list = "list.txt") const
    {
        std::vector<std::string> command{ZARNTOOL_PATH, "list-download"};
        command.insert(command.end(), extra.begin(), extra.end());
        command.insert(command.end(), {nginx.Url(list), install / list, nginx.BaseUrl(), install / "files"});
        return command;
    }

    // The file that takes a few seconds on its own.
    const GameTree::File& Large() const
    {
        return *std::max_element(tree.Files().begin(), tree.Files().end(),
                                 [](const GameTree::File& a, const GameTree::File& b) { return a.size < b.size; });
    }

    std::string LargeMd5() const
    {
        const std::string content = tree.Content(Large());
        return Mirev::Crypt::MD5::Text(content.data(), content.size());
    }

    // The listed files that list-download did not leave whole.
    std::vector<std::string> MissingFromList() const
    {
        std::vector<std::string> wrong;
        for (const GameTree::File& file : tree.Files()) {
            if (testsupport::ReadWholeFile(install / ("files/" + file.name + ".pat")) != tree.Content(file))
                wrong.push_back(file.name);
        }
        return wrong;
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
    const auto result = OnTerminal(Patch({}), kColumns);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    // The terminal turns "\n" into "\r\n"; every other "\r" starts a redraw.
    const size_t end = result.out.find("\r\nstatus: succeeded\r\n");
    ASSERT_NE(end, std::string::npos) << result.out;
    const std::vector<std::string> redraws = Redraws(result.out.substr(0, end), kColumns);
    EXPECT_GE(redraws.size(), 3u) << result.out;
    ASSERT_FALSE(redraws.empty());
    const std::string files = std::to_string(tree.Files().size());
    const std::string bytes = zarntool::ProgressMeter::Bytes(static_cast<double>(TreeBytes()));
    EXPECT_EQ(redraws.back().rfind("[download] " + files + "/" + files + " files  " + bytes + "/" + bytes + " (100%)", 0),
              0u)
        << redraws.back();
    EXPECT_TRUE(tree.Differences(install.Path()).empty());
}

// fetch draws on stderr and keeps stdout for the digest, list-download draws
// on stdout; on a terminal both reach the same screen. Either way the last
// drawing shows the totals the result then states.
TEST_F(ProgressOutput, FetchAndListDownloadRedrawOneLineAndEndWithTheirResult)
{
    constexpr int kColumns = 100;
    const std::string files = std::to_string(tree.Files().size());
    const std::string treeBytes = zarntool::ProgressMeter::Bytes(static_cast<double>(TreeBytes()));
    const std::string largeBytes = zarntool::ProgressMeter::Bytes(static_cast<double>(Large().size));
    const struct {
        std::vector<std::string> command;
        std::string result;     // what follows the drawing, as the terminal shows it
        std::string lastDrawn;  // how the last drawing starts
    } cases[] = {
        {Fetch({}), "\r\n" + LargeMd5() + "\r\n",
         "[download] 1/1 files  " + largeBytes + "/" + largeBytes + " (100%)"},
        {ListDownload({}),
         "\r\nstatus: all-done\r\nfinal event: 8\r\nfiles fetched: " + files +
             "\r\nbytes fetched: " + std::to_string(TreeBytes()) + "\r\n",
         "[download] " + files + "/" + files + " files  " + treeBytes + "/" + treeBytes + " (100%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.command));
        const auto result = OnTerminal(c.command, kColumns);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        ASSERT_TRUE(result.out.ends_with(c.result)) << result.out;
        const std::vector<std::string> redraws =
            Redraws(result.out.substr(0, result.out.size() - c.result.size()), kColumns);
        EXPECT_GE(redraws.size(), 3u) << result.out;
        ASSERT_FALSE(redraws.empty());
        EXPECT_EQ(redraws.back().rfind(c.lastDrawn, 0), 0u) << redraws.back();
    }
    EXPECT_TRUE(MissingFromList().empty());
}

TEST_F(ProgressOutput, JsonLinesParseAndTheFinalOneCarriesTheResult)
{
    const auto result = ChildProcess::Run(Patch({"--json"}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::vector<std::string> lines = Split(result.out, '\n');
    ASSERT_GE(lines.size(), 3u) << "one a second while downloading, and the final one: " << result.out;
    const std::vector<json::Object> objects = JsonLines(result.out);
    ASSERT_EQ(objects.size(), lines.size());
    for (size_t i = 0; i + 1 < objects.size(); ++i) {
        EXPECT_EQ(objects[i].Find("status"), nullptr) << lines[i];
        EXPECT_LE(Number(objects[i], "bytes_done"), Number(objects[i], "bytes_total")) << lines[i];
    }
    const json::Object& last = objects.back();
    EXPECT_EQ(Text(last, "status"), "succeeded") << lines.back();
    EXPECT_EQ(Number(last, "result_code"), 0);
    EXPECT_EQ(Text(last, "phase"), "download");
    const auto files = static_cast<int64_t>(tree.Files().size());
    EXPECT_EQ(Number(last, "files_done"), files);
    EXPECT_EQ(Number(last, "files_total"), files);
    EXPECT_EQ(Number(last, "downloaded"), files);
    EXPECT_EQ(Number(last, "bytes_done"), static_cast<int64_t>(TreeBytes()));
    EXPECT_EQ(Number(last, "bytes_total"), static_cast<int64_t>(TreeBytes()));

    // A run that ends before any check ends in the list phase.
    const auto missing = ChildProcess::Run(Patch({"--json", "--list", "missing.txt", "--retries", "1"}));
    EXPECT_EQ(missing.exitCode, 104) << missing.out << missing.err;
    const std::vector<std::string> failed = Split(missing.out, '\n');
    ASSERT_FALSE(failed.empty());
    std::istringstream in(failed.back());
    json::Object end;
    ASSERT_NO_THROW(json::Reader::Read(end, in)) << failed.back();
    EXPECT_EQ(Text(end, "status"), "failed");
    EXPECT_EQ(Number(end, "result_code"), 404);
    EXPECT_EQ(Text(end, "phase"), "list");
}

// Each line one object, the running ones without a status, the final one
// with the outcome and the totals, for runs that succeed and runs that fail.
TEST_F(ProgressOutput, FetchAndListDownloadJsonLinesEndWithTheOutcome)
{
    const auto large = static_cast<int64_t>(Large().size);
    const auto files = static_cast<int64_t>(tree.Files().size());
    const auto bytes = static_cast<int64_t>(TreeBytes());
    const struct {
        std::vector<std::string> command;
        int exitCode;
        size_t leastLines;  // one a second while downloading, and the final one
        std::string status, phase;
        int64_t filesDone, filesTotal, bytesDone, bytesTotal;
        std::vector<std::pair<const char*, std::string>> texts;  // more of the final object
        std::vector<std::pair<const char*, int64_t>> numbers;
        std::vector<const char*> nulls;
    } cases[] = {
        {Fetch({"--json"}), 0, 3, "succeeded", "download", 1, 1, large, large,
         {{"md5", LargeMd5()}, {"error_text", ""}}, {}, {}},
        {Fetch({"--json"}, "missing.bin"), 1, 1, "failed", "download", 0, 1, 0, 0,
         {{"error_text", "HTTP status 404 for " + nginx.Url("missing.bin")}}, {}, {"md5"}},
        {ListDownload({"--json"}), 0, 3, "all-done", "download", files, files, bytes, bytes, {},
         {{"final_kind", 8}, {"entries", files}, {"fetched", files}}, {}},
        {ListDownload({"--json"}, "missing.txt"), 10, 1, "list-http-status", "list", 0, 0, 0, 0, {},
         {{"final_kind", 10}, {"fetched", 0}}, {}},
        // Nowhere to put the list: no event at all, and still a final object.
        {{ZARNTOOL_PATH, "list-download", "--json", nginx.Url("list.txt"), "/proc/none/list.txt", nginx.BaseUrl(),
          install / "files"},
         1, 1, "not-started", "list", 0, 0, 0, 0, {}, {}, {"final_kind"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.command));
        const auto result = ChildProcess::Run(c.command);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        const std::vector<std::string> lines = Split(result.out, '\n');
        const std::vector<json::Object> objects = JsonLines(result.out);
        ASSERT_GE(objects.size(), c.leastLines) << result.out;
        for (size_t i = 0; i + 1 < objects.size(); ++i) {
            EXPECT_EQ(objects[i].Find("status"), nullptr) << lines[i];
            EXPECT_LE(Number(objects[i], "bytes_done"), Number(objects[i], "bytes_total")) << lines[i];
        }
        const json::Object& last = objects.back();
        EXPECT_EQ(Text(last, "status"), c.status) << lines.back();
        EXPECT_EQ(Text(last, "phase"), c.phase) << lines.back();
        EXPECT_EQ(Number(last, "files_done"), c.filesDone) << lines.back();
        EXPECT_EQ(Number(last, "files_total"), c.filesTotal) << lines.back();
        EXPECT_EQ(Number(last, "bytes_done"), c.bytesDone) << lines.back();
        EXPECT_EQ(Number(last, "bytes_total"), c.bytesTotal) << lines.back();
        for (const auto& [name, value] : c.texts)
            EXPECT_EQ(Text(last, name), value) << lines.back();
        for (const auto& [name, value] : c.numbers)
            EXPECT_EQ(Number(last, name), value) << lines.back();
        for (const char* name : c.nulls)
            EXPECT_NO_THROW((void)static_cast<const json::Null&>(last[name])) << lines.back();
    }
    EXPECT_TRUE(MissingFromList().empty());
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

// fetch's stdout is the digest line alone, whatever the progress does;
// list-download's log ends with the last progress line and the result.
TEST_F(ProgressOutput, FetchAndListDownloadQuietOrInALog)
{
    enum class Log { None, OnStderr, BeforeResult };
    const std::string digestLine = LargeMd5() + "\n";
    const std::string large = std::to_string(Large().size);
    const std::string files = std::to_string(tree.Files().size());
    const std::string bytes = std::to_string(TreeBytes());
    const struct {
        std::vector<std::string> command;
        std::string out;  // stdout exactly, or after the log when that is there
        Log log;
        std::string lastLogged;  // how the last progress line starts
    } cases[] = {
        {Fetch({}), digestLine, Log::OnStderr, "download: files 1/1, bytes " + large + "/" + large + " (100%)"},
        {Fetch({"--quiet"}), digestLine, Log::None, ""},
        {ListDownload({}),
         "status: all-done\nfinal event: 8\nfiles fetched: " + files + "\nbytes fetched: " + bytes + "\n",
         Log::BeforeResult, "download: files " + files + "/" + files + ", bytes " + bytes + "/" + bytes + " (100%)"},
        // Up to date now: nothing to fetch.
        {ListDownload({"--quiet"}), "status: all-done\nfinal event: 8\nfiles fetched: 0\nbytes fetched: 0\n", Log::None,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.command));
        const auto result = ChildProcess::Run(c.command);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_EQ((result.out + result.err).find_first_of("\r\x1b"), std::string::npos)
            << "no terminal codes in a log: " << result.out << result.err;
        switch (c.log) {
        case Log::None:
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, "");
            break;
        case Log::OnStderr: {
            EXPECT_EQ(result.out, c.out);
            const std::vector<std::string> logged = Split(result.err, '\n');
            ASSERT_FALSE(logged.empty());
            EXPECT_EQ(logged.back().rfind(c.lastLogged, 0), 0u) << result.err;
            break;
        }
        case Log::BeforeResult: {
            ASSERT_TRUE(result.out.ends_with("\n" + c.out)) << result.out;
            const std::vector<std::string> logged =
                Split(result.out.substr(0, result.out.size() - c.out.size()), '\n');
            ASSERT_FALSE(logged.empty());
            EXPECT_EQ(logged.back().rfind(c.lastLogged, 0), 0u) << result.out;
            EXPECT_EQ(result.err, "");
            break;
        }
        }
    }
    EXPECT_TRUE(MissingFromList().empty());

    const std::vector<std::string> exclusive[] = {
        Fetch({"--json", "--quiet"}),
        Fetch({"--events"}),
        ListDownload({"--json", "--events"}),
        ListDownload({"--quiet", "--events"}),
    };
    for (const auto& command : exclusive) {
        const auto refused = ChildProcess::Run(command);
        EXPECT_EQ(refused.exitCode, 2) << Shown(command) << refused.err;
        EXPECT_EQ(refused.out, "") << Shown(command);
    }
}

// Ctrl-C (SIGINT) cancels: the run ends with its cancelled outcome and
// leaves no partial file under a real name. A rate limit starts the
// transport's thread early, which must not take the interrupt either.
TEST_F(ProgressOutput, AnInterruptCancelsFetchAndListDownload)
{
    TemporaryDirectory logs;
    const struct {
        std::vector<std::string> command;
        int exitCode;
        std::string status;
    } cases[] = {
        {Fetch({"--json", "--limit-rate", "4M"}), 1, "cancelled"},
        {ListDownload({"--json"}), 9, "cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.command));
        const std::string log = logs / (c.command[1] + ".txt");
        ChildProcess run(c.command, log);
        // The first report comes a second in, well before the end.
        ASSERT_TRUE(testsupport::Eventually([&] { return !testsupport::ReadWholeFile(log).empty(); }));
        EXPECT_EQ(run.Stop(SIGINT), c.exitCode) << testsupport::ReadWholeFile(log);
        // The log holds stderr too, whose reason follows the objects.
        const std::string output = "\n" + testsupport::ReadWholeFile(log);
        const size_t lastObject = output.rfind("\n{");
        ASSERT_NE(lastObject, std::string::npos) << output;
        std::istringstream in(output.substr(lastObject + 1, output.find('\n', lastObject + 1) - lastObject - 1));
        json::Object last;
        ASSERT_NO_THROW(json::Reader::Read(last, in)) << output;
        EXPECT_EQ(Text(last, "status"), c.status) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(install / "large.bin"));
    // Whatever list-download left is whole and listed; nothing else is there.
    std::set<std::string> listed;
    for (const GameTree::File& file : tree.Files())
        listed.insert(file.name + ".pat");
    if (!std::filesystem::exists(install / "files"))
        return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install / "files")) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().lexically_relative(install / "files").string();
        ASSERT_EQ(listed.count(name), 1u) << name;
        const auto file = std::find_if(tree.Files().begin(), tree.Files().end(),
                                       [&](const GameTree::File& f) { return f.name + ".pat" == name; });
        EXPECT_EQ(testsupport::ReadWholeFile(entry.path().string()), tree.Content(*file)) << name;
    }
}
