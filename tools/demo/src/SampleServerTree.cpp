#include "demo/SampleServerTree.h"

#include "WriteDemoFile.h"

std::string SampleServerTree::ServerUrl(const std::string& host)
{
    return "http://" + host + "/";
}

std::string SampleServerTree::PatchUrl(const std::string& host)
{
    return ServerUrl(host) + kPatchPath;
}

std::string SampleServerTree::MasterUrl(const std::string& host)
{
    return ServerUrl(host) + kMasterPath;
}

std::string SampleServerTree::ManagementText(const std::string& host)
{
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
           "CloudThreadControl=0\r\n";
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
}
