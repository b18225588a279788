#include "demo/SampleServerTree.h"

#include "WriteDemoFile.h"
#include "demo/LauncherDemoPage.h"
#include "foundation/Crypt/MD5.h"
#include "platform/Error.h"
#include "platform/Process.h"

#include <stdexcept>

namespace {

// The next version's files, by the part that brings them.
struct PrecedeFile {
    const char* name;
    uint64_t size;
    unsigned seed;
    int part;
};

// Seeds 900 to 903 do not overlap the game's 1 to 16. Part 0 brings the map and voice packs, and
// part 1 brings the event pack and the program.
constexpr PrecedeFile kPrecedeFiles[] = {
    {"data/next_map.pak", 3 * 1024 * 1024, 900, 0},
    {"data/next_voice.pak", 1024 * 1024, 901, 0},
    {"data/next_event.pak", 2 * 1024 * 1024, 902, 1},
    {"zarn_next.exe", 256 * 1024, 903, 1},
};

}  // namespace

std::string SampleServerTree::ServerUrl(const std::string& host)
{
    return "https://" + host + "/";
}

std::string SampleServerTree::PatchUrl(const std::string& host)
{
    return ServerUrl(host) + kPatchPath;
}

std::string SampleServerTree::MasterUrl(const std::string& host)
{
    return ServerUrl(host) + kMasterPath;
}

std::string SampleServerTree::PrecedeUrl(const std::string& host)
{
    return ServerUrl(host) + kPrecedePath;
}

std::string SampleServerTree::PrecedeListText(int part)
{
    std::string text;
    // Each call regenerates and hashes the part's contents, and Write generates them again for the
    // files. The two agree because Content depends only on size and seed.
    for (const PrecedeFile& file : kPrecedeFiles) {
        if (file.part != part)
            continue;
        const std::string content = SampleGame::Content(file.size, file.seed);
        // Unlike the patch lists, the size comes before the MD5 here, and no source column
        // follows.
        text += std::string(file.name) + ".pat\t" + std::to_string(file.size) + '\t' +
                Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\r\n";
    }
    return text;
}

std::string SampleServerTree::ManagementText(const std::string& host)
{
    // Every line ends in "\r\n". ParallelFileSize comes out as 1048576, which several demo files
    // exceed, for example next_map.pak at 3 MiB.
    return "; Read by every launcher at start. Set IsInMaintenance=1 to try the maintenance notice.\r\n"
           "PatchURL=" + PatchUrl(host) + "\r\n"
           "MasterURL=" + MasterUrl(host) + "\r\n"
           "IsInMaintenance=0\r\n"
           "IsExpired=0\r\n"
           "IsWin10StoreUpdateEnable=1\r\n"
           "MemoryOptimize=1\r\n"
           "ThreadNum=4\r\n"
           "CrcThreadNum=2\r\n"
           "ParallelThreadNum=2\r\n"
           "ParallelFileSize=" + std::to_string(kParallelFileSize) + "\r\n"
           "RetryNum=10\r\n"
           "TimeOut=30000\r\n"
           "CloudThreadControl=0\r\n"
           "PrecedeVersion=" + kPrecedeVersion + "\r\n"
           "PrecedeCurrent=" + std::to_string(kPrecedeCurrent) + "\r\n";
}

void SampleServerTree::Write(const SampleGame& game, const std::string& root, const std::string& host)
{
    const std::string patches = root + "/" + kPatchPath;
    const std::string master = root + "/" + kMasterPath;
    WriteDemoFile(patches + "version.ver", std::string(SampleGame::kVersion) + "\r\n");
    WriteDemoFile(patches + "management_beta.txt", ManagementText(host));
    // Empty: the launcher has nothing of its own to update.
    WriteDemoFile(patches + "launcherlist.txt", "");
    for (const SampleGame::PatchList list : SampleGame::kPatchLists)
        WriteDemoFile(patches + SampleGame::PatchListName(list), game.PatchListText(list));
    for (const bool store : {false, true})
        WriteDemoFile(patches + SampleGame::AlwaysListName(store), game.AlwaysListText(store));

    for (const SampleGame::File& file : game.Files())
        WriteDemoFile((file.source == 'p' ? patches : master) + file.name + ".pat",
                      SampleGame::Content(file.size, file.seed));
    for (const SampleGame::AlwaysFile& file : game.AlwaysFiles())
        WriteDemoFile(patches + file.name, SampleGame::Content(file.size, file.seed));

    const std::string precede = root + "/" + kPrecedePath;
    // One list is written for each part from 0 up to kPrecedeCurrent, so with kPrecedeCurrent at 1
    // there are patchlist0.txt and patchlist1.txt.
    for (int part = 0; part <= kPrecedeCurrent; ++part)
        WriteDemoFile(precede + "patchlist" + std::to_string(part) + ".txt", PrecedeListText(part));
    for (const PrecedeFile& file : kPrecedeFiles)
        WriteDemoFile(precede + file.name + ".pat", SampleGame::Content(file.size, file.seed));

    // The launcher page is written last, below the root itself rather than below a base path.
    LauncherDemoPage::Write(root);
}

std::vector<std::string> SampleServerTree::ListPaths(const std::string& root)
{
    const std::string patches = root + "/" + kPatchPath;
    // These are the same ten list files Write produces: three fixed files, three patch lists, two
    // always-checked lists and one list for each of the two pre-download parts.
    std::vector<std::string> paths = {patches + "version.ver", patches + "management_beta.txt",
                                      patches + "launcherlist.txt"};
    for (const SampleGame::PatchList list : SampleGame::kPatchLists)
        paths.push_back(patches + SampleGame::PatchListName(list));
    for (const bool store : {false, true})
        paths.push_back(patches + SampleGame::AlwaysListName(store));
    for (int part = 0; part <= kPrecedeCurrent; ++part)
        paths.push_back(root + "/" + kPrecedePath + "patchlist" + std::to_string(part) + ".txt");
    return paths;
}

void SampleServerTree::Sign(const std::string& root, const std::string& secretKey)
{
    // Paths are arguments of their own, never parsed by a shell; "./" keeps
    // a relative name that starts with "-" from reading as an option.
    const auto operand = [](const std::string& path) { return path.starts_with("-") ? "./" + path : path; };
    // Lists are signed one at a time. The first failure throws, which leaves the lists before it
    // signed and the rest unsigned.
    for (const std::string& list : ListPaths(root)) {
        int exitCode = 0;
        // A false return means minisign could not be started at all. This is kept apart from a run
        // that exits with an error code.
        if (!platform::RunProgramAndWait("minisign", {"-S", "-s", operand(secretKey), "-m", operand(list)}, &exitCode))
            throw std::runtime_error("cannot start minisign: " + platform::ErrorText(platform::LastError()));
        if (exitCode != 0)
            throw std::runtime_error("minisign could not sign " + list + " (exit code " + std::to_string(exitCode) +
                                     ")");
    }
}
