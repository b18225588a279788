// The progress record's ranges and file, and an engine run that goes on from
// the part a cancelled run left.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

#include "patch/PatchManager.h"
#include "patch/PatchPaths.h"
#include "patch/ResumeRecord.h"
#include "support/Eventually.h"
#include "support/GameTree.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

using namespace Vorn;
using testsupport::GameTree;
using testsupport::NginxServer;
using testsupport::TemporaryDirectory;

TEST(ResumeRanges, JoinLeaveOutAndCutIntoRequests)
{
    ByteRanges done;
    AddRange(done, 10, 20);
    AddRange(done, 30, 40);
    AddRange(done, 20, 25);  // touches the first
    AddRange(done, 5, 5);    // empty
    EXPECT_EQ(done, (ByteRanges{{10, 25}, {30, 40}}));
    EXPECT_EQ(CoveredBytes(done), 25u);
    EXPECT_EQ(MissingRanges(done, 50), (ByteRanges{{0, 10}, {25, 30}, {40, 50}}));
    EXPECT_EQ(MissingRanges({}, 8), (ByteRanges{{0, 8}}));
    EXPECT_EQ(MissingRanges({{0, 8}}, 8), ByteRanges{});

    using Requests = std::vector<std::pair<uint64_t, uint64_t>>;
    // The largest gap is halved until there are enough requests; never more
    // requests than gaps are merged away.
    EXPECT_EQ(RequestRanges({{0, 100}}, 4), (Requests{{0, 24}, {25, 49}, {50, 74}, {75, 99}}));
    EXPECT_EQ(RequestRanges({{0, 10}, {20, 100}}, 3), (Requests{{0, 9}, {20, 59}, {60, 99}}));
    EXPECT_EQ(RequestRanges({{0, 10}, {20, 30}, {40, 50}}, 1), (Requests{{0, 9}, {20, 29}, {40, 49}}));
    EXPECT_EQ(RequestRanges({{0, 1}}, 4), (Requests{{0, 0}}));
}

// A record is believed only for the entry it names, with its ".pat" at full
// size; anything else goes, with the part.
TEST(ResumeRecordFile, BelievedOnlyForItsEntryAndAWholePart)
{
    TemporaryDirectory base;
    PatchEntry entry;
    std::strcpy(entry.name, "data/big.bin.pat");
    std::strcpy(entry.hash, "0123456789ABCDEF0123456789ABCDEF");
    entry.size = 9u << 20;
    ResumeRecord record{"data/big.bin.pat", entry.size, entry.Hash(), "\"abc\"", "", {{0, 4096}}};
    const auto writePart = [&](uint64_t size) {
        std::filesystem::create_directories(base / "data");
        std::ofstream(base / "data/big.bin.pat", std::ios::binary | std::ios::trunc).close();
        std::filesystem::resize_file(base / "data/big.bin.pat", size);
    };

    writePart(static_cast<uint64_t>(entry.size));
    ASSERT_TRUE(record.Save(base.Path()));
    const auto loaded = ResumeRecord::Load(base.Path(), entry);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->done, record.done);
    EXPECT_EQ(loaded->Validator(), "\"abc\"");

    struct Case {
        const char* what;
        std::function<void(PatchEntry&)> change;
    };
    for (const Case& c : {Case{"another size", [](PatchEntry& e) { e.size += 1; }},
                          Case{"another digest", [](PatchEntry& e) { e.hash[0] = 'F'; }},
                          Case{"a short part", [&](PatchEntry&) { writePart(100); }}}) {
        writePart(static_cast<uint64_t>(entry.size));
        ASSERT_TRUE(record.Save(base.Path()));
        PatchEntry changed = entry;
        c.change(changed);
        EXPECT_FALSE(ResumeRecord::Load(base.Path(), changed)) << c.what;
        EXPECT_FALSE(ResumeRecord::Exists(base.Path(), entry)) << c.what << ": the record went";
        EXPECT_FALSE(std::filesystem::exists(base / "data/big.bin.pat")) << c.what << ": the part went";
    }

    // At the start of a run: kept for a listed entry, gone for one no longer listed.
    writePart(static_cast<uint64_t>(entry.size));
    ASSERT_TRUE(record.Save(base.Path()));
    ResumeRecord::RemoveStale(base.Path(), {entry});
    EXPECT_TRUE(ResumeRecord::Exists(base.Path(), entry));
    ResumeRecord::RemoveStale(base.Path(), {});
    EXPECT_FALSE(ResumeRecord::Exists(base.Path(), entry));
    EXPECT_FALSE(std::filesystem::exists(base / "data/big.bin.pat"));
    EXPECT_FALSE(std::filesystem::exists(base / ResumeRecord::kFolder)) << "an empty folder goes too";
}

// A cancelled run keeps its part; the next one asks only for the rest and
// counts the part as done from its first look on.
TEST(ResumeEngine, ARunGoesOnFromThePartACancelledRunLeft)
{
    TemporaryDirectory server, install;
    const GameTree tree(server.Path(), {1, {32u << 20}, 4});
    NginxServer nginx(server.Path(), {nullptr, "limit_rate 4m;"});
    const auto& large = tree.Files().back();
    const auto start = [&](PatchManager& manager) {
        manager.SetCheckWorkers(1);
        manager.SetDownloadWorkers(2);
        manager.SetSegments(4);
        manager.SetSplitThreshold(8 << 20);
        manager.Start(nginx.BaseUrl(), install.Path(), nginx.BaseUrl());
    };
    const auto recordedBytes = [&] {
        PatchEntry entry;
        const std::string name = large.name + ".pat";
        std::strcpy(entry.name, name.c_str());
        std::strcpy(entry.hash, large.md5.c_str());
        entry.size = static_cast<int32_t>(large.size);
        const auto record = ResumeRecord::Load(install.Path(), entry);
        return record ? CoveredBytes(record->done) : 0;
    };
    {
        PatchManager first;
        start(first);
        ASSERT_TRUE(testsupport::Eventually([&] { return recordedBytes() >= (4u << 20); }));
        first.Cancel();
        ASSERT_TRUE(testsupport::Eventually([&] { return first.GetStatus() != PatchManager::kRunning; }));
    }
    const uint64_t part = recordedBytes();
    ASSERT_GT(part, 0u);
    ASSERT_LT(part, large.size);
    const size_t before = nginx.AccessLog().size();

    PatchManager second;
    start(second);
    int64_t firstSeen = 0;
    while (second.GetStatus() == PatchManager::kRunning) {
        const int64_t done = second.BytesDone();
        if (firstSeen == 0 && done > 0)
            firstSeen = done;
        EXPECT_GE(done, firstSeen) << "progress never goes back";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(second.GetStatus(), PatchManager::kSucceeded) << second.GetResultCode();
    EXPECT_TRUE(tree.Differences(install.Path()).empty());
    EXPECT_EQ(second.BytesDone(), second.TotalBytes());
    // What the first run left is counted as kept, not as fetched by this one.
    EXPECT_EQ(second.KeptBytes(), static_cast<int64_t>(part));

    uint64_t sent = 0;
    const auto log = nginx.AccessLog();
    for (size_t i = before; i < log.size(); ++i)
        if (log[i].uri != "/patchlist.txt")
            sent += log[i].bodyBytes;
    EXPECT_LE(sent, large.size - part + tree.Files().front().size) << "only the missing ranges are asked for";
}
