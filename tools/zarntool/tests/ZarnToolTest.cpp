// Runs the built zarntool as operators do and checks exit codes, output and
// the files it leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Crypt/MD5.h"
#include "support/ChildProcess.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// Takes the arguments by value, puts the tool's own path in front as the first argument, and runs
// it as a child process. Any LSAN_OPTIONS already set are kept and the suppressions are appended
// after them; when none are set, the value starts with a colon.
ChildProcess::Result Tool(std::vector<std::string> arguments)
{
    // Sanitizer builds only: the transport's known leak at exit must not
    // turn every run into a failure.
    testsupport::ScopedEnvironment environment;
    const char* options = std::getenv("LSAN_OPTIONS");
    environment.Set("LSAN_OPTIONS", std::string(options ? options : "") +
                                        ":print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
    arguments.insert(arguments.begin(), ZARNTOOL_PATH);
    return ChildProcess::Run(arguments);
}

// Gives the digest as the text form the tool is expected to print for a file.
std::string Md5(const std::string& content)
{
    return Mirev::Crypt::MD5::Text(content.data(), content.size());
}

// Builds one list line in the form the list-download command reads: name, byte count and digest,
// separated by tabs. For example, 3000 bytes named small.bin give "small.bin\t3000\t" followed by
// the digest and a newline.
std::string ListLine(const std::string& name, const std::string& content)
{
    return name + "\t" + std::to_string(content.size()) + "\t" + Md5(content) + "\n";
}

// Drops the trailing newlines, then keeps whatever follows the last remaining newline. "a\nb\n\n"
// gives "b". Text with no newline comes back whole, because rfind's npos plus one is zero. Text
// made only of newlines gives an empty string.
std::string LastLine(const std::string& text)
{
    const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

class ZarnTool : public ::testing::Test {
protected:
    // Each test gets a fresh directory for the web server's root and another for the files the
    // tool writes.
    TemporaryDirectory server, target;
    // Over 2 MiB, so the file is written in more than one buffer.
    std::string big = testsupport::RandomBytes(5 * 1024 * 1024 + 7, 11);
};

}  // namespace

TEST_F(ZarnTool, FetchWritesTheFileAndPrintsItsDigest)
{
    // The tool is asked to write into sub/, which does not exist yet, so the run shows that it
    // creates missing parent directories.
    server.WriteFile("files/big.bin", big);
    NginxServer nginx(server.Path());
    const auto result = Tool({"fetch", nginx.Url("files/big.bin"), target / "sub/big.bin"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, Md5(big) + "\n");
    EXPECT_TRUE(ReadWholeFile(target / "sub/big.bin") == big);
}

// The cap holds the whole download back (a lower bound on its time, which a
// loaded machine only makes longer) and the file still arrives whole; K and
// M count in 1024s, as curl's option does.
TEST_F(ZarnTool, LimitRateCapsTheDownloadAndRefusesWhatIsNotARate)
{
    server.WriteFile("files/big.bin", big);
    NginxServer nginx(server.Path());
    const auto begun = std::chrono::steady_clock::now();
    const auto result = Tool({"fetch", "--limit-rate", "2M", nginx.Url("files/big.bin"), target / "big.bin"});
    // Measures the wall time of the whole child run, which includes process start-up, so it can
    // only overstate the download time.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, Md5(big) + "\n");
    // 5 MiB at 2 MiB/s, less the starting burst and a chunk of debt.
    EXPECT_GE(seconds, 1.5);

    // Every value here is refused: zero, text that is not a number, an unknown unit, a fraction, a
    // negative number, a unit with no number, and an empty value. The placeholder arguments "a"
    // and "b" are never reached, because the test expects the rate message rather than a fetch
    // error.
    for (const std::string value : {"0", "abc", "5G", "1.5M", "-3", "M", ""}) {
        for (const char* command : {"fetch", "list-download", "patch"}) {
            const auto refused = Tool({command, "--limit-rate", value, "a", "b"});
            EXPECT_EQ(refused.exitCode, 2) << command << " " << value;
            EXPECT_NE(refused.err.find("--limit-rate needs BYTES[K|M]"), std::string::npos) << refused.err;
        }
    }
    // A --limit-rate given as the last argument has no value after it, and it gets a different
    // message from a value that is malformed.
    const auto missing = Tool({"patch", "--dir", "x", "--limit-rate"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("--limit-rate needs a value"), std::string::npos) << missing.err;
}

TEST_F(ZarnTool, FetchFailuresSayWhatWentWrong)
{
    server.WriteFile("files/big.bin", big);
    target.WriteFile("blocker", "a file where a directory should be");
    NginxServer nginx(server.Path());
    // A port with nothing listening on it gives a connection failure that does not depend on the
    // network.
    const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/x";
    struct Case {
        std::string url;
        std::string file;
        std::string message;
    } cases[] = {
        {nginx.Url("missing.bin"), target / "a.bin", "HTTP status 404 for " + nginx.Url("missing.bin")},
        {closed, target / "b.bin", "WinHTTP error 12029 (cannot connect) for " + closed},
        {nginx.Url("files/big.bin"), target / "blocker/c.bin", "cannot write " + target / "blocker/c.bin"},
    };
    for (const Case& c : cases) {
        const auto result = Tool({"fetch", c.url, c.file});
        EXPECT_NE(result.exitCode, 0) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The first newline must also be the last character, so the error is exactly one line. An
        // empty stderr would pass this check because size minus one wraps to npos, but the
        // previous check already fails in that case.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_EQ(result.out, "") << c.message;
    }
}

TEST_F(ZarnTool, ListDownloadFetchesTheListedFilesAndEndsWithItsFinalEvent)
{
    const std::string small = testsupport::RandomBytes(3000, 12);
    server.WriteFile("files/data/big.bin", big);
    server.WriteFile("files/small.bin", small);
    // The middle entry tries to climb out of the install directory with "..". It must be rejected
    // while the entries on either side of it are still installed.
    server.WriteFile("list.txt", ListLine("data/big.bin", big) + ListLine("../outside.bin", small) +
                                     ListLine("small.bin", small));
    // This list names a file that the server does not have, so its download returns 404.
    server.WriteFile("broken.txt", ListLine("nowhere.bin", small));
    NginxServer nginx(server.Path());

    const auto done = Tool({"list-download", "--events", nginx.Url("list.txt"), target / "list.txt",
                            nginx.Url("files/"), target / "installed"});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_TRUE(ReadWholeFile(target / "installed/data/big.bin") == big);
    EXPECT_EQ(ReadWholeFile(target / "installed/small.bin"), small);
    EXPECT_NE(done.out.find("7 file-done " + target / "installed/data/big.bin"), std::string::npos) << done.out;
    EXPECT_NE(done.out.find("7 file-done " + target / "installed/small.bin"), std::string::npos) << done.out;
    // rfind with a start position of zero tests whether the last line begins with the all-done
    // event.
    EXPECT_EQ(LastLine(done.out).rfind("8 all-done ", 0), 0u) << "the final event comes last: " << done.out;
    EXPECT_NE(done.err.find("../outside.bin"), std::string::npos) << "rejected lines go to stderr";
    EXPECT_FALSE(std::filesystem::exists(target / "outside.bin"));

    const auto missing = Tool({"list-download", "--events", nginx.Url("broken.txt"), target / "broken.txt",
                               nginx.Url("files/"), target / "installed"});
    // The exit code is expected to equal the number of the failing event, which is 11 here.
    EXPECT_EQ(missing.exitCode, 11) << "file-http-status: " << missing.out;
    EXPECT_NE(missing.out.find("11 file-http-status"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("value=404"), std::string::npos) << missing.out;
}

// HTTP statuses as result codes stay distinct in the 8-bit exit status.
TEST_F(ZarnTool, PatchExitStatusesKeepHttpStatusesApart)
{
    testsupport::FaultServer faults;
    faults.SetRoute("/p500/patchlist.txt", testsupport::FaultServer::Behavior{.status = 500, .body = "down"});
    faults.SetRoute("/p503/patchlist.txt", testsupport::FaultServer::Behavior{.status = 503, .body = "busy"});
    const struct {
        const char* base;
        int resultCode;
        int exitStatus;
    } cases[] = {{"p404/", 404, 104}, {"p500/", 500, 200}, {"p503/", 503, 203}};
    for (const auto& c : cases) {
        // The single retry keeps each failing case short.
        const auto result = Tool({"patch", "--patch-url", faults.Url(c.base), "--master-url", faults.Url(c.base),
                                  "--dir", target.Path(), "--list", "patchlist.txt", "--retries", "1"});
        EXPECT_EQ(result.exitCode, c.exitStatus) << result.out << result.err;
        EXPECT_NE(result.out.find("result code: " + std::to_string(c.resultCode)), std::string::npos) << result.out;
    }
}

// This uses a plain test, because no directories or servers are needed.
TEST(ZarnToolUsage, WrongArgumentsPrintUsageAndExitWithTwo)
{
    // The cases cover no arguments, help, too few or too many positional arguments, help mixed
    // into a command, and an unknown command.
    const std::vector<std::string> cases[] = {
        {},
        {"--help"},
        {"fetch"},
        {"fetch", "http://127.0.0.1/x"},
        {"fetch", "http://127.0.0.1/x", "file", "extra"},
        {"fetch", "--help", "file"},
        {"list-download", "a", "b", "c"},
        {"frobnicate"},
    };
    for (const auto& arguments : cases) {
        const auto result = Tool(arguments);
        const std::string shown = arguments.empty() ? "(none)" : arguments.front();
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_NE(result.err.find("usage: zarntool"), std::string::npos) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
    // This runs the unknown command again to check that its name is quoted in the message, on top
    // of the usage text.
    EXPECT_NE(Tool({"frobnicate"}).err.find("unknown command \"frobnicate\""), std::string::npos);
}
