#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "http/HttpPatchManager.h"
#include "support/Eventually.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

#include "ManagerEventLog.h"

using namespace Mirev::Http;
using managertest::EventLog;
using testsupport::NginxServer;
using testsupport::TemporaryDirectory;

namespace {

// Bytes this process has read from files so far, over all its threads.
uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

}  // namespace

TEST(PatchManagerFaults, CancelOrCloseStopsTheComparison)
{
    // Sparse files: hashing them takes seconds, storing them takes nothing.
    constexpr int kFiles = 12;
    constexpr uint64_t kSize = 256u << 20;
    TemporaryDirectory server, installed, downloads;
    std::string list;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "big" + std::to_string(i) + ".pat";
        std::filesystem::resize_file(installed.WriteFile(name, ""), kSize);
        // A wrong digest with the right size: every file is read to its end.
        list += name + "\t" + std::to_string(kSize) + "\t" + std::string(32, '0') + "\n";
    }
    server.WriteFile("big.txt", list);
    NginxServer nginx(server.Path());

    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closing the manager" : "cancelling");
        EventLog run;
        auto manager = std::make_unique<HttpPatchManager>(nginx.Url("big.txt"), downloads / "big.txt",
                                                          nginx.Url("files/"), "", installed.Path(), run.Callback());
        const uint64_t before = BytesRead();
        ASSERT_TRUE(manager->Start());
        // Stopped in the middle: one file hashed, the next one begun.
        ASSERT_TRUE(testsupport::Eventually([&] { return manager->GetCheckedCount() >= 1; }));
        const uint64_t checked = static_cast<uint64_t>(manager->GetCheckedCount());
        if (close) {
            // Returns only once the comparison has let go of the manager.
            manager.reset();
        } else {
            manager->Cancel();
            EXPECT_EQ(run.Wait(), sManagerInfo::kCancelled);
            EXPECT_LE(static_cast<uint64_t>(manager->GetCheckedCount()), checked + 1);
            EXPECT_EQ(run.Count(sManagerInfo::kDownloading), 0);
        }
        EXPECT_LT(BytesRead() - before, (checked + 2) * kSize) << "hashing went on after the run was stopped";
    }
}
