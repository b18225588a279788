/*
 * Tests the directory helpers for how they treat symbolic links: EntryExists counts a link itself,
 * dangling ones included; IsRealDirectory holds only for a directory that is not a link;
 * ListDirectory lists link names too. RemoveTree deletes links and never what they point to,
 * succeeds on a missing path, and RemoveEmptyDirectory refuses a folder with content. The Links
 * fixture keeps its link targets in a second temporary directory so any deletion through a link
 * would show.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Directory.h"
#include "support/TemporaryDirectory.h"

using testsupport::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

// A folder, a file, a link to each, a dangling link and a missing name.
struct Links {
    TemporaryDirectory dir;
    // Target of folderLink and, later, of a nested link; its "kept" file proves nothing behind a
    // link was removed.
    TemporaryDirectory outside;

    Links()
    {
        fs::create_directory(dir / "folder");
        dir.WriteFile("file", "x");
        outside.WriteFile("kept", "must stay");
        fs::create_directory_symlink(outside.Path(), dir / "folderLink");
        fs::create_symlink(dir / "file", dir / "fileLink");
        // Points at a name that is never created.
        fs::create_symlink(dir / "nowhere", dir / "dangling");
    }
};

}  // namespace

TEST(Directory, LinksAreNeverTakenForWhatTheyPointTo)
{
    Links tree;
    const struct {
        const char* name;
        bool exists;
        bool realDirectory;
    } cases[] = {
        {"folder", true, true},     {"file", true, false},     {"folderLink", true, false},
        {"fileLink", true, false},  {"dangling", true, false}, {"missing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::EntryExists(tree.dir / c.name), c.exists);
        EXPECT_EQ(platform::IsRealDirectory(tree.dir / c.name), c.realDirectory);
    }
    // The expected names are in byte order, dangling link included, so the listing must come back
    // sorted.
    EXPECT_EQ(platform::ListDirectory(tree.dir.Path()),
              (std::vector<std::string>{"dangling", "file", "fileLink", "folder", "folderLink"}));
    // A missing folder lists as empty rather than failing.
    EXPECT_TRUE(platform::ListDirectory(tree.dir / "missing").empty());
}

TEST(Directory, RemovingATreeRemovesLinksNotWhatTheyLeadTo)
{
    Links tree;
    tree.dir.WriteFile("folder/deep/inner", "y");
    // A link deep inside the tree, so recursion must also stop at links.
    fs::create_directory_symlink(tree.outside.Path(), tree.dir / "folder/deep/escape");

    EXPECT_TRUE(platform::RemoveTree(tree.dir / "folderLink"));
    EXPECT_TRUE(platform::RemoveTree(tree.dir / "folder"));
    // A missing path counts as removed.
    EXPECT_TRUE(platform::RemoveTree(tree.dir / "missing"));
    EXPECT_FALSE(platform::EntryExists(tree.dir / "folderLink"));
    EXPECT_FALSE(platform::EntryExists(tree.dir / "folder"));
    EXPECT_TRUE(fs::exists(tree.outside / "kept"));
}

TEST(Directory, OnlyAnEmptyFolderIsRemovedAsEmpty)
{
    TemporaryDirectory dir;
    fs::create_directory(dir / "empty");
    dir.WriteFile("full/a", "x");
    EXPECT_TRUE(platform::RemoveEmptyDirectory(dir / "empty"));
    // A folder with content is refused and its files stay.
    EXPECT_FALSE(platform::RemoveEmptyDirectory(dir / "full"));
    EXPECT_TRUE(fs::exists(dir / "full/a"));
}
