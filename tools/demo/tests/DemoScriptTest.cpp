// scripts/demo.sh with its servers only, on the programs of this build: what
// the launcher would reach is checked with zarntool, and the servers must be
// gone once the script is stopped.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "patch/PatchList.h"
#include "platform/FileSystem.h"
#include "platform/Runner.h"
#include "DemoBuildFolder.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;

namespace {

// SetUp starts scripts/demo.sh with servers only and reads the server addresses it writes to
// servers.env; every test then reads `servers`, and TearDown stops the script and checks that its
// servers are gone.
class DemoScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Proxy variables are removed so that no proxy taken from the caller's environment sits
        // between zarntool and the demo's local servers.
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        // Points LeakSanitizer in zarntool at the project's suppression file and keeps it from
        // printing the suppressions it used.
        environment.Set("LSAN_OPTIONS", "print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
        // The script writes everything it prints into `output`, which the waits below and the
        // failure messages read.
        script = std::make_unique<ChildProcess>(
            std::vector<std::string>{"bash", ZARN_DEMO_SCRIPT, "--servers-only", "--no-build", "--build",
                                     ZARN_BUILD_DIR, "--demo-dir", directory / "demo"},
            output);
        // Also stops waiting when the script has already ended; the next assertion tells that case
        // apart and shows what the script printed.
        ASSERT_TRUE(testsupport::Eventually([&] {
            return ReadWholeFile(output).find("servers are up") != std::string::npos || !script->Running();
        }));
        ASSERT_TRUE(script->Running()) << ReadWholeFile(output);

        std::ifstream file(directory / "demo/servers.env");
        // Each KEY=VALUE line is split at its first '=', so a value may itself contain '='; lines
        // without '=' are skipped.
        for (std::string line; std::getline(file, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos)
                servers[line.substr(0, equals)] = line.substr(equals + 1);
        }
        // A key missing from the file reads as empty here, because map::operator[] inserts an
        // empty value.
        for (const char* key : {"PATCH_URL", "MASTER_URL", "AUTH_URL", "CA_FILE", "INSTALL_DIR", "NGINX_PID", "AUTH_PID",
                                "SIGNATURE_KEY"})
            ASSERT_FALSE(servers[key].empty()) << key << " is missing from servers.env";
        // Every server of the demo speaks HTTPS with the demo's CA.
        environment.Set("ZARN_CA_FILE", servers["CA_FILE"]);
    }

    // Stopping the script stops its servers.
    void TearDown() override
    {
        // Without a started script there is nothing to stop and no server ids to check.
        if (!script)
            return;
        // Bash reports death by signal n as 128+n; SIGTERM is 15 on Linux, so the expected code is
        // 143.
        EXPECT_EQ(script->Stop(SIGTERM), 128 + SIGTERM) << ReadWholeFile(output);
        for (const char* key : {"NGINX_PID", "AUTH_PID"}) {
            // kill with signal 0 only checks the process: -1 with ESRCH means no such process
            // exists.
            const pid_t pid = std::stoi(servers[key]);
            EXPECT_TRUE(::kill(pid, 0) == -1 && errno == ESRCH) << key << " " << pid << " still runs";
        }
    }

    // Runs zarntool with the given arguments and hands back its result.
    ChildProcess::Result Zarntool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{ZARNTOOL_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return ChildProcess::Run(argv);
    }

    // Fetches `url` into the test's folder and returns zarntool's MD5 of it.
    std::string Fetch(const std::string& url, const std::string& file)
    {
        const auto result = Zarntool({"fetch", url, directory / file});
        EXPECT_EQ(result.exitCode, 0) << url << ": " << result.err;
        // If the output has no newline, find gives npos and substr keeps the whole output.
        return result.out.substr(0, result.out.find('\n'));
    }

    // Members are built in declaration order, so `directory` must come before `output`, which is
    // made from it; `script` is destroyed before the folder it writes into.
    testsupport::ScopedEnvironment environment;
    testsupport::TemporaryDirectory directory;
    const std::string output = directory / "demo.out";
    std::unique_ptr<ChildProcess> script;
    std::map<std::string, std::string> servers;
};

}  // namespace

// The management file must name both bases exactly, each line ending in CRLF.
TEST_F(DemoScript, ServesTheManagementFileAndAPatchListWhoseFilesMatchIt)
{
    const std::string patchUrl = servers["PATCH_URL"];
    Fetch(patchUrl + "management_beta.txt", "management_beta.txt");
    const std::string management = ReadWholeFile(directory / "management_beta.txt");
    EXPECT_NE(management.find("PatchURL=" + patchUrl + "\r\n"), std::string::npos) << management;
    EXPECT_NE(management.find("MasterURL=" + servers["MASTER_URL"] + "\r\n"), std::string::npos) << management;

    Fetch(patchUrl + "patchlist_prologue.txt", "patchlist_prologue.txt");
    std::vector<Vorn::PatchEntry> entries;
    bool md5 = false;
    Vorn::PatchListTotals totals;
    // Never set; the parser only takes a cancel flag.
    const std::atomic<bool> cancel{false};
    ASSERT_EQ(Vorn::ParsePatchListFile(directory / "patchlist_prologue.txt", entries, md5, totals, cancel),
              Vorn::kParsed);
    std::map<char, int> checkedBySource;
    for (const Vorn::PatchEntry& entry : entries) {
        // One file from each base is enough to show both are served.
        if (checkedBySource[entry.source]++ > 0)
            continue;
        // Source 'p' is fetched from the patch base, any other source from the master base.
        const std::string base = entry.source == 'p' ? patchUrl : servers["MASTER_URL"];
        std::string name = entry.Name();
        // Each space becomes %20 and the search goes on from the '%', which cannot match: "a b c"
        // becomes "a%20b%20c".
        for (size_t space = name.find(' '); space != std::string::npos; space = name.find(' ', space))
            name.replace(space, 1, "%20");
        EXPECT_EQ(Fetch(base + name, "entry.pat"), entry.Hash()) << entry.Name();
    }
    EXPECT_EQ(checkedBySource.size(), 2u) << "the list uses both bases";

    // The Windows stand-ins where the launcher finds Wine, so the demo shows
    // the start through it; else the Linux ones.
    platform::RunnerCommand wine;
    const bool throughWine = platform::FileExists(ZARNFAKEGAME_WINDOWS_PATH) &&
                             platform::BuildRunnerCommand({}, "zarn.exe", {}, &wine) == 0;
    const std::string standIn = ReadWholeFile(throughWine ? ZARNFAKEGAME_WINDOWS_PATH : ZARNFAKEGAME_PATH);
    const std::string install = servers["INSTALL_DIR"];
    EXPECT_EQ(ReadWholeFile(install + "/zarn.exe"), standIn);
    EXPECT_EQ(ReadWholeFile(install + "/zarncloud.exe"), standIn);
    EXPECT_NE(ReadWholeFile(output).find(throughWine ? "start through Wine" : "are Linux stand-ins"),
              std::string::npos)
        << ReadWholeFile(output);
    EXPECT_NE(ReadWholeFile(install + "/zarnlauncher_config.txt").find("PatchServerHostName=" + patchUrl + "\n"),
              std::string::npos);
    std::string authHost = servers["AUTH_URL"].substr(std::string("https://").size());
    authHost.erase(authHost.find('/'));
    EXPECT_NE(ReadWholeFile(install + "/zarn_deployment.txt").find("authHost=" + authHost + "\n"), std::string::npos);
}

// The launcher pins the demo key and every list it reads is signed with it.
TEST_F(DemoScript, ServesOnlyHttpsAndSignsEveryListWithThePinnedKey)
{
    for (const char* key : {"PATCH_URL", "MASTER_URL", "PRECEDE_URL"})
        EXPECT_EQ(servers[key].rfind("https://", 0), 0u) << key << "=" << servers[key];
    const std::string install = servers["INSTALL_DIR"];
    EXPECT_NE(ReadWholeFile(install + "/zarn_deployment.txt").find("signatureKeys=" + servers["SIGNATURE_KEY"] + "\n"),
              std::string::npos);
    const std::string override = ReadWholeFile(install + "/zarnlauncher_config.txt");
    EXPECT_EQ(override.find("http://"), std::string::npos) << override;

    // minisign -V checks the file against the file of the same name with .minisig added, using the
    // public key passed with -P; -q keeps it quiet.
    for (const std::string file : {"management_beta.txt", "version.ver", "launcherlist.txt", "patchlist_prologue.txt"}) {
        Fetch(servers["PATCH_URL"] + file, file);
        Fetch(servers["PATCH_URL"] + file + ".minisig", file + ".minisig");
        const auto verified = ChildProcess::Run(
            {"minisign", "-V", "-q", "-P", servers["SIGNATURE_KEY"], "-m", directory / file});
        EXPECT_EQ(verified.exitCode, 0) << file << ": " << verified.err;
    }
    // The pre-download list is served from its own base and must be signed with the same key.
    Fetch(servers["PRECEDE_URL"] + "patchlist0.txt", "patchlist0.txt");
    Fetch(servers["PRECEDE_URL"] + "patchlist0.txt.minisig", "patchlist0.txt.minisig");
    EXPECT_EQ(ChildProcess::Run({"minisign", "-V", "-q", "-P", servers["SIGNATURE_KEY"], "-m",
                                 directory / "patchlist0.txt"})
                  .exitCode,
              0);
}

// The launcher's right-hand page: served over HTTPS with the demo CA at the
// address the deployment file gives the launcher, for both editions.
TEST_F(DemoScript, ServesTheLauncherPageOverHttps)
{
    environment.Set("ZARN_CA_FILE", servers["CA_FILE"]);
    // PAGE_URL is not among the keys SetUp requires, so a missing value reads empty and fails the
    // https check below.
    const std::string pageUrl = servers["PAGE_URL"];
    ASSERT_EQ(pageUrl.rfind("https://", 0), 0u) << pageUrl;
    // Each path must answer with an HTML document.
    for (const char* path : {"vur/01/", "launcher", "vur/01/notes.html"}) {
        const auto result = Zarntool({"fetch", pageUrl + path, directory / "page.html"});
        EXPECT_EQ(result.exitCode, 0) << path << ": " << result.err;
        EXPECT_NE(ReadWholeFile(directory / "page.html").find("<!DOCTYPE html>"), std::string::npos) << path;
    }
    // Host is cut from the URL as for the auth host, and both editions must point at it.
    std::string pageHost = pageUrl.substr(std::string("https://").size());
    pageHost.erase(pageHost.find('/'));
    const std::string deployment = ReadWholeFile(servers["INSTALL_DIR"] + "/zarn_deployment.txt");
    EXPECT_NE(deployment.find("launcherSiteHost=" + pageHost + "\n"), std::string::npos) << deployment;
    EXPECT_NE(deployment.find("overseasLauncherSiteHost=" + pageHost + "\n"), std::string::npos) << deployment;
}

TEST_F(DemoScript, AuthenticationServiceTakesTheDemoAccountsOverTheDemoCa)
{
    environment.Set("ZARN_CA_FILE", servers["CA_FILE"]);
    const struct {
        std::string account;
        std::string password;
        int exitCode;
        std::string out;
    } cases[] = {
        {"player", "zarn", 0, "result: 0\nuserId: 10000001\notpRequired: no\n"},
        {"otpplayer", "zarn", 0, "result: 0\nuserId: 10000002\notpRequired: yes\n"},
        {"locked", "zarn", 1, "result: 5003\nuserId: \notpRequired: no\n"},
        {"player", "wrong", 1, "result: 5001\nuserId: \notpRequired: no\n"},
    };
    for (const auto& c : cases) {
        // Under sh -c, the first argument after the script is $0, so $0 is zarntool, $1 the
        // password fed on stdin with a trailing newline, $2 the auth URL and $3 the account.
        const auto result = ChildProcess::Run({"sh", "-c", "printf '%s\\n' \"$1\" | exec \"$0\" login \"$2\" \"$3\"",
                                               ZARNTOOL_PATH, c.password, servers["AUTH_URL"], c.account});
        // A refused login ends zarntool with code 1, still printing its three lines with an empty
        // userId.
        EXPECT_EQ(result.exitCode, c.exitCode) << c.account << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.account;
    }
}

// Start ends the launcher and starts the pre-download program, which still
// needs the servers: the demo keeps them up until such programs have ended.
TEST(DemoScriptRun, ServersOutliveTheLauncherWhileItsProgramsRun)
{
    testsupport::TemporaryDirectory directory;
    testsupport::ScopedEnvironment environment;
    environment.Set("LSAN_OPTIONS", "print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
    // A build folder with the real servers and tools, and a launcher that
    // only starts the "pre-download program" (a sleep) and ends.
    const std::string build = directory / "build";
    // Links the real servers and tools; the test writes only the launcher itself.
    LinkDemoBuildFolder(build);
    // The launcher backgrounds the program, waits until /proc shows the process running the
    // program's file, then writes launcher-ran into its working directory, which the test later
    // finds in the install.
    directory.WriteFile("build/launcher/zarnlauncher",
                        "#!/bin/sh\n./zarnpredownload.exe 4 >/dev/null 2>&1 &\n"
                        // As the real launcher, end only once the program runs.
                        "until [ \"$(readlink /proc/$!/exe)\" = \"$PWD/zarnpredownload.exe\" ]; do sleep 0.05; done\n"
                        "echo started > launcher-ran\n");
    // The file is written without execute permission; owner_all makes it runnable.
    std::filesystem::permissions(build + "/launcher/zarnlauncher", std::filesystem::perms::owner_all);
    // /bin/sleep stands in for the pre-download program; given 4 it runs four seconds, the time in
    // which the servers must stay up.
    std::filesystem::copy_file("/bin/sleep", build + "/launcher/zarnpredownload");

    const std::string output = directory / "demo.out";
    ChildProcess script({"bash", ZARN_DEMO_SCRIPT, "--no-build", "--build", build, "--demo-dir", directory / "demo"},
                        output);
    ASSERT_TRUE(testsupport::Eventually([&] {
        return ReadWholeFile(output).find("the servers stay up while zarnpredownload.exe") != std::string::npos ||
               !script.Running();
    })) << ReadWholeFile(output);
    // Still running means the script waits for the program rather than having ended with the
    // launcher.
    ASSERT_TRUE(script.Running()) << ReadWholeFile(output);
    EXPECT_EQ(ReadWholeFile(directory / "demo/install/launcher-ran"), "started\n");
    // A build without the Windows stand-in installs the Linux one.
    EXPECT_EQ(ReadWholeFile(directory / "demo/install/zarn.exe"), ReadWholeFile(ZARNFAKEGAME_PATH));
    EXPECT_NE(ReadWholeFile(output).find("are Linux stand-ins"), std::string::npos) << ReadWholeFile(output);

    std::map<std::string, std::string> servers;
    std::ifstream file(directory / "demo/servers.env");
    for (std::string line; std::getline(file, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            servers[line.substr(0, equals)] = line.substr(equals + 1);
    }
    environment.Set("ZARN_CA_FILE", servers["CA_FILE"]);
    // The launcher has ended by now, yet the fetch must still succeed while the sleep runs.
    const auto fetched = ChildProcess::Run(
        {ZARNTOOL_PATH, "fetch", servers["PATCH_URL"] + "management_beta.txt", directory / "management.txt"});
    EXPECT_EQ(fetched.exitCode, 0) << "the servers still answer: " << fetched.err;

    // When the sleep ends, the script must end by itself with code 0, and nginx with it.
    ASSERT_TRUE(testsupport::Eventually([&] { return !script.Running(); })) << ReadWholeFile(output);
    EXPECT_EQ(script.Stop(), 0) << ReadWholeFile(output);
    const pid_t nginx = std::stoi(servers["NGINX_PID"]);
    EXPECT_TRUE(::kill(nginx, 0) == -1 && errno == ESRCH) << "nginx stopped with the demo";
}
