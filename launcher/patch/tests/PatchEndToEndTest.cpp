#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "patch/PatchCache.h"
#include "patch/PatchManager.h"
#include "support/GameTree.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

using namespace Vorn;
using testsupport::GameTree;
using testsupport::NginxServer;
using testsupport::TemporaryDirectory;

namespace {

void Update(const NginxServer& nginx, const std::string& directory)
{
    PatchManager manager;
    manager.SetCheckWorkers(2);
    manager.SetDownloadWorkers(4);
    manager.SetSegments(4);
    manager.SetCachePath(directory + "/" + PatchCache::kFileName);
    manager.EnableCache(true);
    manager.Start(nginx.BaseUrl(), directory, nginx.BaseUrl());
    while (manager.GetStatus() == PatchManager::kRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(manager.GetStatus(), PatchManager::kSucceeded)
        << manager.GetResultCode() << " " << manager.GetErrorText();
}

// Request paths since `from` in the access log, the list excluded.
std::multiset<std::string> Requests(const NginxServer& nginx, size_t from)
{
    std::multiset<std::string> uris;
    const auto log = nginx.AccessLog();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].uri != "/patchlist.txt")
            uris.insert(log[i].uri);
    return uris;
}

void Overwrite(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace

TEST(PatchEndToEnd, EmptyThenDamagedThenCachedInstallationsEndExact)
{
    TemporaryDirectory server, install;
    const GameTree tree(server.Path(), {2000, {12u << 20, 40u << 20, 200u << 20}, 7});
    NginxServer nginx(server.Path());

    // (a) An empty directory receives everything; large files come in four ranges.
    Update(nginx, install.Path());
    EXPECT_TRUE(tree.Differences(install.Path()).empty());
    auto requested = Requests(nginx, 0);
    for (const auto& file : tree.Files())
        EXPECT_EQ(requested.count(file.Uri()), file.size >= (10u << 20) ? 4u : 1u) << file.name;

    // (b) Without the cache: only the files that are wrong are fetched again.
    std::filesystem::remove(install / PatchCache::kFileName);
    const auto& files = tree.Files();
    std::set<std::string> damaged;
    auto damage = [&](size_t index, auto&& how) {
        const auto& file = files[index];
        how(install / file.name, tree.Content(file));
        damaged.insert(file.Uri());
    };
    damage(3, [](const std::string& path, const std::string&) { std::filesystem::remove(path); });
    damage(10, [](const std::string& path, const std::string& content) { Overwrite(path, content.substr(0, content.size() - 1)); });
    damage(11, [](const std::string& path, std::string content) {
        content[content.size() / 2] ^= 0x20;
        Overwrite(path, content);
    });
    damage(12, [](const std::string& path, const std::string& content) { Overwrite(path, std::string(content.size(), 'x')); });
    damage(files.size() - 2, [](const std::string& path, std::string content) {  // 40 MiB, middle byte
        content[content.size() / 2] ^= 1;
        Overwrite(path, content);
    });
    const size_t before = nginx.AccessLog().size();
    Update(nginx, install.Path());
    EXPECT_TRUE(tree.Differences(install.Path()).empty());
    requested = Requests(nginx, before);
    EXPECT_EQ(std::set<std::string>(requested.begin(), requested.end()), damaged);

    // (c) With an up-to-date cache the check reads no file data: a file whose
    // bytes changed behind the cache's back, size unchanged, is not noticed.
    const auto& sample = files[20];
    Overwrite(install / sample.name, std::string(sample.size, 'y'));
    const size_t beforeCached = nginx.AccessLog().size();
    Update(nginx, install.Path());
    EXPECT_TRUE(Requests(nginx, beforeCached).empty());
    Overwrite(install / sample.name, tree.Content(sample));
    EXPECT_TRUE(tree.Differences(install.Path()).empty());

    // A missing file is noticed even with the cache (its size is checked).
    std::filesystem::remove(install / sample.name);
    Update(nginx, install.Path());
    EXPECT_TRUE(tree.Differences(install.Path()).empty());
}
