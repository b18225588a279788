// The patch engine against each way a server, a network, a disk or a list
// fails it. Every run ends with its code within a bound, leaves each installed
// name as it was or exactly right, writes nothing outside the installation,
// and the next good run completes without a temporary file left behind.
// Links inside the installation are covered by
// Engine.LinksInTheInstallationAreNeverFollowed, killed runs by the
// PatchKill test of zarntool.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "foundation/Crypt/MD5.h"
#include "patch/PatchManager.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/PrivateMount.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"

using namespace Vorn;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// A run that exceeds this bound fails the row. Rows that stall for 30 s still finish inside it
// only if the manager's 1000 timeout and two attempts stop them first.
constexpr auto kBound = std::chrono::seconds(60);
// Installed as patchlist.txt before each row. It must survive every row whose list never arrives.
const std::string kOldList = "the list of the last update\n";
// Differs from the served old.bin, so old.bin starts outdated. After a failed run it must hold
// either this text or the full new content, never a mix.
const std::string kOldFile = "an older old.bin";

// Formats one tab-separated list line: the name with .pat appended, the MD5 text, the byte count
// and a final p field. For example, Line("a", "xyz") gives a.pat, the MD5 text of xyz, 3 and p.
std::string Line(const std::string& name, const std::string& content)
{
    return name + ".pat\t" + Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\t" +
           std::to_string(content.size()) + "\tp\n";
}

// The update every row starts from: keep.bin is installed already, old.bin is
// outdated, new.bin is missing.
struct Game {
    // Fixed seeds give every row the same 20000, 30000 and 200000 bytes.
    std::map<std::string, std::string> files{{"keep.bin", testsupport::RandomBytes(20000, 1)},
                                             {"old.bin", testsupport::RandomBytes(30000, 2)},
                                             {"new.bin", testsupport::RandomBytes(200000, 3)}};
    // Lists the three files in a fixed order: keep, old, new.
    std::string List() const { return Line("keep.bin", files.at("keep.bin")) + Line("old.bin", files.at("old.bin")) +
                                      Line("new.bin", files.at("new.bin")); }
};

// What the faulty run is pointed at; a row changes what it needs.
struct Setup {
    FaultServer& server;
    // Variables a row sets through this object apply to the run it starts.
    testsupport::ScopedEnvironment& environment;
    const Game& game;
    std::string install;
    // Starts as the fault server's files/ URL. Rows that test reaching the list point it
    // elsewhere.
    std::string patchUrl;
    std::string list;  // served as the list unless the row takes the list's route
    std::vector<std::shared_ptr<void>> keep{};  // servers and certificates the row needs
    // Set once any route is given to the list, so RunRow does not add its default list route over
    // it.
    bool listRouted = false;

    // Routes live under /files/, matching the default patchUrl. Routing the list itself marks it
    // as taken by the row.
    void Route(const std::string& name, FaultServer::Behavior behavior)
    {
        server.SetRoute("/files/" + name, behavior);
        listRouted = listRouted || name == "patchlist.txt";
    }
};

struct Row {
    const char* name;
    // Runs after the default file routes are set and before the list is routed, so it can replace
    // either.
    std::function<void(Setup&)> arrange;
    // Expected result code. HTTP rows expect the status itself (404, 500, 503).
    int32_t code;
    // "patchlist.txt", an entry name, or empty for the installation folder.
    std::string errorText;
    // Compared with the manager's system error code only when set.
    std::optional<int32_t> systemError{};
    // The list never arrived: the copy from the last update must stay.
    bool listFault = false;
    // Runs on a file system of this many bytes of its own.
    uint64_t diskBytes = 0;
};

// Polls every 10 ms. It returns false only when the manager is still running at the deadline.
bool WaitUntilDone(const PatchManager& manager)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (manager.GetStatus() == PatchManager::kRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return manager.GetStatus() != PatchManager::kRunning;
}

// Both runs of a row use these settings. Two attempts and a 1 to 2 ms retry pause keep the failing
// rows short, and the cache file lives inside the installation.
void Configure(PatchManager& manager, const std::string& install)
{
    manager.SetCheckWorkers(2);
    manager.SetDownloadWorkers(2);
    manager.SetSegments(2);
    manager.SetSplitThreshold(1 << 20);
    manager.SetAttempts(2);
    manager.SetTimeout(1000);
    manager.SetRetryPause(std::make_shared<RetryPause>(std::chrono::milliseconds(1), std::chrono::milliseconds(2)));
    manager.SetCachePath(install + "/zarnfile.cache");
    manager.EnableCache(true);
}

// Every file and link below `root`, relative to it.
std::set<std::string> Tree(const std::string& root)
{
    // Directories are left out, but a link to one is kept. recursive_directory_iterator does not
    // descend through directory links by default, so nothing outside root is listed.
    std::set<std::string> names;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root))
        if (!item.is_directory() || item.is_symlink())
            names.insert(std::filesystem::relative(item.path(), root).string());
    return names;
}

// The whole row in `sandbox`: an installation in game/ beside a file of
// someone else's.
void RunRow(const Row& row, const std::string& sandbox)
{
    const Game game;
    const std::string install = sandbox + "/game";
    // notes/mine.txt is absent from every list, so any run that touches it fails the check below.
    std::filesystem::create_directories(install + "/notes");
    const auto write = [](const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    };
    write(sandbox + "/outside.txt", "not the game's");
    write(install + "/keep.bin", game.files.at("keep.bin"));
    write(install + "/old.bin", kOldFile);
    write(install + "/notes/mine.txt", "the player's");
    write(install + "/patchlist.txt", kOldList);

    // The list expected in patchlist.txt after the failed run. It stays empty for rows whose list
    // never arrives.
    std::string served;
    {
        // The server, environment and manager live only in this block, so every request and
        // variable ends before the tree is inspected.
        FaultServer server;
        testsupport::ScopedEnvironment environment;
        Setup setup{server, environment, game, install, server.Url("files/"), game.List()};
        // Every game file is served with its right content unless the row replaces a route.
        for (const auto& [name, content] : game.files)
            setup.Route(name + ".pat", {200, content});
        row.arrange(setup);
        // Routed after arrange, so a list changed through ServeList is the one served.
        if (!setup.listRouted)
            setup.Route("patchlist.txt", {200, setup.list});
        // A list that did arrive is expected in patchlist.txt even though the run itself fails.
        if (!row.listFault)
            served = setup.list;

        PatchManager manager;
        Configure(manager, install);
        manager.Start(setup.patchUrl, install, setup.patchUrl);
        // ASSERT leaves RunRow at once, so a hung run skips the tree checks.
        ASSERT_TRUE(WaitUntilDone(manager)) << "no end within " << kBound.count() << " s";
        EXPECT_EQ(manager.GetStatus(), PatchManager::kFailed);
        EXPECT_EQ(manager.GetResultCode(), row.code);
        // An empty expected text stands for the installation path itself.
        EXPECT_EQ(manager.GetErrorText(), row.errorText.empty() ? install : row.errorText);
        if (row.systemError) {
            EXPECT_EQ(manager.GetSystemErrorCode(), *row.systemError);
        }
    }  // every worker has ended here

    EXPECT_EQ(ReadWholeFile(install + "/keep.bin"), game.files.at("keep.bin"));
    const std::string old = ReadWholeFile(install + "/old.bin");
    // Accepts only the old or the complete new content.
    EXPECT_TRUE(old == kOldFile || old == game.files.at("old.bin")) << "old.bin holds " << old.size() << " bytes";
    // new.bin may be absent, but if present it must be whole.
    if (std::filesystem::exists(install + "/new.bin")) {
        EXPECT_TRUE(ReadWholeFile(install + "/new.bin") == game.files.at("new.bin"));
    }
    EXPECT_EQ(ReadWholeFile(install + "/notes/mine.txt"), "the player's");
    EXPECT_EQ(ReadWholeFile(install + "/patchlist.txt"), row.listFault ? kOldList : served);
    EXPECT_EQ(ReadWholeFile(sandbox + "/outside.txt"), "not the game's");
    // Every name found must be outside.txt or lie under game/. Anything else was written outside
    // the installation.
    const std::set<std::string> around = Tree(sandbox);
    for (const std::string& name : around) {
        EXPECT_TRUE(name == "outside.txt" || name.rfind("game/", 0) == 0) << "written outside: " << name;
    }

    // The next good run completes and cleans up.
    TemporaryDirectory good;
    for (const auto& [name, content] : game.files)
        good.WriteFile("files/" + name + ".pat", content);
    good.WriteFile("files/patchlist.txt", game.List());
    NginxServer nginx(good.Path());
    {
        PatchManager manager;
        Configure(manager, install);
        manager.Start(nginx.Url("files/"), install, nginx.Url("files/"));
        ASSERT_TRUE(WaitUntilDone(manager));
        EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded)
            << manager.GetResultCode() << " " << manager.GetErrorText();
    }
    for (const auto& [name, content] : game.files) {
        EXPECT_TRUE(ReadWholeFile(install + "/" + name) == content) << name;
    }
    // The exact set means any leftover temporary or partial file fails the row. The cache must
    // exist after a good run.
    EXPECT_EQ(Tree(install), (std::set<std::string>{"keep.bin", "old.bin", "new.bin", "notes/mine.txt",
                                                    "patchlist.txt", "zarnfile.cache"}))
        << "no temporary file is left";
}

// Starts from a 200 reply with body and lets the caller change any field.
FaultServer::Behavior With(const std::string& body, const std::function<void(FaultServer::Behavior&)>& change)
{
    FaultServer::Behavior behavior{200, body};
    change(behavior);
    return behavior;
}

// Only replaces the list text. RunRow then routes it with the default 200 reply.
void ServeList(Setup& s, const std::string& list)
{
    s.list = list;
}

const Row kRows[] = {
    // Where the list comes from.
    {"ListRefused",
     [](Setup& s) { s.patchUrl = "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/files/"; }, 26,
     "patchlist.txt", {}, true},
    {"ListHostUnknown", [](Setup& s) { s.patchUrl = "http://zarn-no-such-host.invalid/files/"; }, 34, "patchlist.txt",
     {}, true},
    {"ListCertificateFromAnUnknownAuthority",
     [](Setup& s) {
         // Two separate authorities: the server's certificate comes from one while ZARN_CA_FILE
         // names the other, so the certificate cannot be verified.
         auto authority = std::make_shared<testsupport::TestCertificateAuthority>();
         auto stranger = std::make_shared<testsupport::TestCertificateAuthority>();
         auto root = std::make_shared<TemporaryDirectory>();
         root->WriteFile("files/patchlist.txt", s.list);
         auto nginx = std::make_shared<NginxServer>(root->Path(), NginxServer::Options{authority.get()});
         s.environment.Set("ZARN_CA_FILE", stranger->CaFile());
         s.patchUrl = nginx->Url("files/");
         // Holding the shared pointers in keep keeps the server and its files alive until the
         // Setup is destroyed.
         s.keep = {authority, stranger, root, nginx};
     },
     37, "patchlist.txt", {}, true},
    {"ProxyDown",
     [](Setup& s) {
         // A free port with nothing listening. Both letter cases are set, and the no_proxy
         // variables are removed so no exclusion bypasses the proxy.
         const std::string proxy = "http://127.0.0.1:" + std::to_string(testsupport::FreePort());
         for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy"})
             s.environment.Set(name, proxy);
         for (const char* name : {"no_proxy", "NO_PROXY"})
             s.environment.Unset(name);
     },
     26, "patchlist.txt", {}, true},
    // How the list arrives.
    {"ListStalls",
     [](Setup& s) { s.Route("patchlist.txt", With(s.list, [](auto& b) { b.stallBeforeHeadersMs = 30000; })); }, 39,
     "patchlist.txt", {}, true},
    {"ListMissing", [](Setup& s) { s.Route("patchlist.txt", {404, "not here"}); }, 404, "patchlist.txt", {}, true},
    {"ListReset", [](Setup& s) { s.Route("patchlist.txt", With(s.list, [](auto& b) { b.resetAfter = 40; })); }, 28,
     "patchlist.txt", {}, true},
    {"ListOversized",
     [](Setup& s) { s.Route("patchlist.txt", {200, std::string(PatchManager::kListSizeLimit + 1, '#')}); }, 36,
     "patchlist.txt", {}, true},
    // How a file arrives.
    {"FileStalls", [](Setup& s) { s.Route("new.bin.pat", With(s.game.files.at("new.bin"), [](auto& b) {
                                      // Stalls 30 s mid-body, far longer than the 1000 timeout.
                                      b.stallMidBodyMs = 30000;
                                  })); },
     39, "new.bin.pat"},
    {"FileDrips", [](Setup& s) { s.Route("new.bin.pat", With(s.game.files.at("new.bin"), [](auto& b) {
                                     // Sends the 200000 bytes in small pieces every 20 ms. The row
                                     // expects the same code as a stall.
                                     b.dripEveryMs = 20;
                                 })); },
     39, "new.bin.pat"},
    {"FileReset", [](Setup& s) { s.Route("new.bin.pat", With(s.game.files.at("new.bin"), [](auto& b) {
                                     // The connection is reset after 5000 bytes of the body.
                                     b.resetAfter = 5000;
                                 })); },
     28, "new.bin.pat"},
    {"FileTruncated", [](Setup& s) { s.Route("new.bin.pat", With(s.game.files.at("new.bin"), [](auto& b) {
                                         // The body ends after 5000 bytes, short of the 200000
                                         // announced.
                                         b.truncateAfter = 5000;
                                     })); },
     28, "new.bin.pat"},
    {"FileMissing", [](Setup& s) { s.Route("new.bin.pat", {404, "not here"}); }, 404, "new.bin.pat"},
    {"ServerError", [](Setup& s) { s.Route("new.bin.pat", {500, "broken"}); }, 500, "new.bin.pat"},
    {"ServerBusy",
     [](Setup& s) { s.Route("new.bin.pat", With("busy", [](auto& b) {
                                b.status = 503;
                                // Retry-After of one second, yet the row still must end within
                                // kBound with code 503.
                                b.extraHeaders = {{"Retry-After", "1"}};
                            })); },
     503, "new.bin.pat"},
    {"FileCorrupt", [](Setup& s) { s.Route("new.bin.pat", With(s.game.files.at("new.bin"), [](auto& b) {
                                       // 100 corruptions outnumber the two attempts, so every
                                       // download of new.bin fails its digest.
                                       b.corruptTimes = 100;
                                   })); },
     2, "new.bin.pat"},
    {"FileOversized", [](Setup& s) { s.Route("new.bin.pat", {200, s.game.files.at("new.bin") + "and more"}); }, 36,
     "new.bin.pat"},
    {"FileOversizedChunked", [](Setup& s) { s.Route("new.bin.pat", With(s.game.files.at("new.bin") + "and more", [](auto& b) {
                                                // Without Content-Length, the excess can only be
                                                // found while the body is being received.
                                                b.omitContentLength = true;
                                            })); },
     36, "new.bin.pat"},
    // Hostile lists: nothing of them is fetched or written.
    {"ListLeavesTheInstallation",
     [](Setup& s) { ServeList(s, s.list + Line("../outside.txt", "overwritten")); }, 20, "patchlist.txt"},
    {"ListWithAnAbsoluteName", [](Setup& s) { ServeList(s, Line("/tmp/zarn-matrix", "x") + s.list); }, 20,
     "patchlist.txt"},
    {"ListWithAControlCharacter", [](Setup& s) { ServeList(s, s.list + Line("new\x1b.bin", "x")); }, 20,
     "patchlist.txt"},
    {"ListNamesOneFileTwice", [](Setup& s) { ServeList(s, s.list + "new.bin\t\t3\tp\n"); }, 20, "patchlist.txt"},
    {"ListDownloadsOverAnInstalledFile", [](Setup& s) { ServeList(s, s.list + Line("keep.bin.pat", "x")); }, 20,
     "patchlist.txt"},
    {"ListWithAFileAsAFolder", [](Setup& s) { ServeList(s, s.list + Line("keep.bin/inside", "x")); }, 20,
     "patchlist.txt"},
    // The disk: a 4 MiB new.bin cannot fit on 2 MiB; nothing is fetched.
    {"DiskFull",
     [](Setup& s) {
         // 4 MiB cannot fit on the 2 MiB disk given below. The expected error text is the
         // installation folder with ENOSPC.
         const std::string big = testsupport::RandomBytes(4 << 20, 4);
         s.Route("new.bin.pat", {200, big});
         ServeList(s, Line("keep.bin", s.game.files.at("keep.bin")) + Line("new.bin", big));
     },
     17, "", ENOSPC, false, 2 << 20},
};


// In the death-test child: a tmpfs of `bytes` seen by this process only.
std::string MountSmallDisk(uint64_t bytes)
{
    // The process ID in the name keeps concurrent children from sharing a mount point.
    const std::string disk = std::filesystem::temp_directory_path() / ("zarn-matrix-" + std::to_string(::getpid()));
    std::filesystem::create_directories(disk);
    const std::string options = "size=" + std::to_string(bytes);
    // A new mount namespace with the root made recursively private keeps the tmpfs from
    // propagating outside this process. Any failure exits with 3, which EXPECT_EXIT reports as a
    // failure.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        std::cerr << "cannot mount: " << std::strerror(errno) << std::endl;
        std::exit(3);
    }
    return disk;
}

class FaultMatrix : public ::testing::TestWithParam<Row> {};

}  // namespace

TEST_P(FaultMatrix, EndsWithItsCodeAndLeavesTheTreeSound)
{
    const Row& row = GetParam();
    // Rows without a disk size run directly in a temporary sandbox.
    if (row.diskBytes == 0) {
        TemporaryDirectory sandbox;
        RunRow(row, sandbox.Path());
        return;
    }
    if (!testsupport::CanMountPrivately())
        GTEST_SKIP() << "no permission to mount a tmpfs in a private mount namespace";
    // The threadsafe style re-runs the test binary for the child, so the child does not fork from
    // a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child turns any failed expectation into exit code 1, since its results reach the parent
    // only through the exit code.
    EXPECT_EXIT(
        {
            const std::string disk = MountSmallDisk(row.diskBytes);
            RunRow(row, disk);
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each instance takes its name from the row, for example
// Faults/FaultMatrix.EndsWithItsCodeAndLeavesTheTreeSound/DiskFull.
INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// The files fit exactly and the cache finds no room: the update stands, and
// the run says why the cache is missing instead of passing it over.
TEST(FaultMatrixDisk, ACacheThatCannotBeSavedIsReported)
{
    if (!testsupport::CanMountPrivately())
        GTEST_SKIP() << "no permission to mount a tmpfs in a private mount namespace";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The file's size is the available blocks less one page. For example, with 4096-byte pages and
    // 256 available blocks it is 255 × 4096 = 1044480 bytes. The list fills the last page, the
    // cache save fails with ENOSPC, and neither a cache nor a temporary file may remain.
    EXPECT_EXIT(
        {
            const std::string disk = MountSmallDisk(1 << 20);
            struct statvfs info {};
            ASSERT_EQ(::statvfs(disk.c_str(), &info), 0);
            // The list takes one page, the file every other.
            const uint64_t page = info.f_frsize;
            const std::string file = testsupport::RandomBytes(info.f_bavail * page - page, 7);
            FaultServer server;
            server.SetRoute("/files/patchlist.txt", {200, Line("full.bin", file)});
            server.SetRoute("/files/full.bin.pat", {200, file});
            {
                PatchManager manager;
                Configure(manager, disk);
                manager.Start(server.Url("files/"), disk, server.Url("files/"));
                ASSERT_TRUE(WaitUntilDone(manager));
                EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded) << manager.GetResultCode();
                EXPECT_EQ(manager.CacheSaveError(), ENOSPC);
            }
            EXPECT_TRUE(ReadWholeFile(disk + "/full.bin") == file);
            EXPECT_EQ(Tree(disk), (std::set<std::string>{"full.bin", "patchlist.txt"})) << "no cache, no temporary";
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
