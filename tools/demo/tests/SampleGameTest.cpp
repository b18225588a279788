// The demo game's lists as the launcher's two list readers take them.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo/SampleGame.h"
#include "foundation/Crypt/MD5.h"
#include "http/DownloadList.h"
#include "patch/PatchList.h"

namespace {

// The MD5 text of the bytes SampleGame::Content makes for this size and seed; a list digest equals
// it only when the list and the content generator agree.
std::string ContentDigest(uint64_t size, unsigned seed)
{
    const std::string content = SampleGame::Content(size, seed);
    return Mirev::Crypt::MD5::Text(content.data(), content.size());
}

}  // namespace

TEST(SampleGame, PatchListsAreWhatThePatchEngineReadsAndEachHoldsTheSmallerOnes)
{
    const SampleGame game;
    std::set<std::string> previous;
    // Lists are taken in kPatchLists order, and each must name strictly more files than the one
    // before and keep all of its names, so the last one names every file (checked after the loop).
    for (const SampleGame::PatchList list : SampleGame::kPatchLists) {
        SCOPED_TRACE(SampleGame::PatchListName(list));
        std::vector<Vorn::PatchEntry> entries;
        bool md5 = false;
        Vorn::PatchListTotals totals;
        const std::atomic<bool> cancel{false};
        ASSERT_EQ(Vorn::ParsePatchList(game.PatchListText(list), entries, md5, totals, cancel), Vorn::kParsed);
        EXPECT_TRUE(md5);

        // Patch lists name each file with ".pat" appended, so the lookup key is the file's name
        // plus ".pat".
        std::map<std::string, const SampleGame::File*> files;
        for (const SampleGame::File& file : game.Files())
            files[file.name + ".pat"] = &file;
        std::set<std::string> names;
        int gFiles = 0;
        for (const Vorn::PatchEntry& entry : entries) {
            const auto found = files.find(entry.Name());
            ASSERT_NE(found, files.end()) << entry.Name();
            const SampleGame::File& file = *found->second;
            // A file may first appear in this list or an earlier one, never in a later one, as
            // PatchList values compare in list order.
            EXPECT_LE(file.firstList, list) << entry.Name();
            EXPECT_EQ(entry.Hash(), ContentDigest(file.size, file.seed)) << entry.Name();
            EXPECT_EQ(entry.size, static_cast<int32_t>(file.size)) << entry.Name();
            EXPECT_EQ(entry.source, file.source) << entry.Name();
            EXPECT_EQ(entry.mark, file.mark) << entry.Name();
            names.insert(entry.Name());
            // Counts the entries marked 'g' to compare with the total the parser keeps on its own.
            gFiles += file.mark == 'g';
        }
        EXPECT_EQ(totals.gEntries, gFiles);
        EXPECT_GT(names.size(), previous.size());
        for (const std::string& name : previous)
            EXPECT_TRUE(names.count(name)) << name << " is missing from the bigger list";
        previous = names;
    }
    EXPECT_EQ(previous.size(), game.Files().size()) << "the full list names every file";
}

TEST(SampleGame, AlwaysCheckedListsAreWhatTheListDownloaderReads)
{
    const SampleGame game;
    // Reads the list without and then with store; files marked storeOnly must be absent from the
    // first reading and present in the second.
    for (const bool store : {false, true}) {
        SCOPED_TRACE(SampleGame::AlwaysListName(store));
        std::map<std::string, Mirev::Http::DownloadEntry> entries;
        Mirev::Http::DownloadListReport report;
        Mirev::Http::ReadDownloadList(game.AlwaysListText(store), "http://base/", {}, entries, report);
        EXPECT_TRUE(report.rejected.empty());
        EXPECT_FALSE(report.crcMode);

        size_t expected = 0;
        for (const SampleGame::AlwaysFile& file : game.AlwaysFiles()) {
            if (file.storeOnly && !store) {
                EXPECT_FALSE(entries.count(file.name));
                continue;
            }
            ++expected;
            const auto found = entries.find(file.name);
            ASSERT_NE(found, entries.end()) << file.name;
            EXPECT_EQ(found->second.size, file.size);
            EXPECT_EQ(found->second.md5, ContentDigest(file.size, file.seed));
            // The entry's URL is the base given to ReadDownloadList joined with the file name.
            EXPECT_EQ(found->second.url, "http://base/" + file.name);
        }
        // Together with the lookups above, no entry appears that the game does not list.
        EXPECT_EQ(entries.size(), expected);
    }
}
