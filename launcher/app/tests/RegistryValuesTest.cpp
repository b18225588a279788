// Against the real registry store, kept in a temporary configuration folder.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/PatchListName.h"
#include "app/RegistryValues.h"
#include "platform/Registry.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace {

// The store path that both the app code and these direct registry calls use, so a value written
// here is what the functions under test read.
constexpr char kKey[] = "Software\\ORMA\\ZARNORBIT\\Settings";

class RegistryValues : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so the registry store each test
    // touches starts empty and is private to it.
    void SetUp() override
    {
        environment.Set("HOME", home.Path());
        environment.Set("XDG_CONFIG_HOME", home / "config");
    }

    // home is declared before environment, so environment is destroyed first and the variables are
    // restored before the folder goes away.
    testsupport::TemporaryDirectory home;
    testsupport::ScopedEnvironment environment;
};

}  // namespace

// Only a Chunk of 1 selects the reboot list; a missing value, 0 and 2 all give the prologue list,
// and PatchListName(true) gives the full list whatever Chunk holds.
TEST_F(RegistryValues, PatchListDependsOnTheChunkValue)
{
    const struct {
        std::optional<uint32_t> chunk;
        std::string partial;
    } cases[] = {
        {std::nullopt, "patchlist_prologue.txt"},
        {0, "patchlist_prologue.txt"},
        {1, "patchlist_reboot.txt"},
        {2, "patchlist_prologue.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk ? std::to_string(*c.chunk) : "missing");
        // The value is deleted before each case so an earlier case's Chunk cannot leak in; the
        // first pass expects the delete to succeed although nothing is stored yet.
        ASSERT_TRUE(platform::registry::DeleteValue(kKey, "Chunk"));
        if (c.chunk) {
            ASSERT_TRUE(platform::registry::WriteDword(kKey, "Chunk", *c.chunk));
        }
        EXPECT_EQ(PatchListName(false), c.partial);
        EXPECT_EQ(PatchListName(true), "patchlist_all.txt");
    }

    ASSERT_TRUE(platform::registry::DeleteValue(kKey, "Chunk"));
    EXPECT_FALSE(ChunkSet());
    // SetChunk stores 1, which is the value that switches PatchListName(false) to the reboot list.
    EXPECT_TRUE(SetChunk());
    EXPECT_TRUE(ChunkSet());
    EXPECT_EQ(platform::registry::ReadDword(kKey, "Chunk"), 1u);
    EXPECT_EQ(PatchListName(false), "patchlist_reboot.txt");
}

TEST_F(RegistryValues, RuntimeInstallerMarkAndInstallPath)
{
    // In an empty store the runtime mark reads as not installed and InstallPath returns an empty
    // string.
    EXPECT_FALSE(VcRedistInstalled());
    EXPECT_EQ(InstallPath(), "");

    ASSERT_TRUE(platform::registry::WriteDword(kKey, "InstallVCRedist", 2));
    EXPECT_TRUE(VcRedistInstalled()) << "any non-zero value counts";
    ASSERT_TRUE(platform::registry::WriteDword(kKey, "InstallVCRedist", 0));
    EXPECT_FALSE(VcRedistInstalled());
    // SetVcRedistInstalled always writes 1, whatever non-zero value was there before.
    EXPECT_TRUE(SetVcRedistInstalled());
    EXPECT_EQ(platform::registry::ReadDword(kKey, "InstallVCRedist"), 1u);

    ASSERT_TRUE(platform::registry::WriteString(kKey, "InstallPath", "/games/ZARN ORBIT/"));
    EXPECT_EQ(InstallPath(), "/games/ZARN ORBIT/");
}
