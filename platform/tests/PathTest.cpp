/*
 * Checks the style-parameterised path helpers against a table of POSIX and Windows paths, then
 * checks that the plain functions on this system behave as the POSIX style does. Under the POSIX
 * style a backslash is an ordinary character, so a drive or share path is a single file name whose
 * parent is ".". Under the Windows style both slashes separate, and drive letters and server
 * shares stay as roots that splitting never cuts into.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/PathRules.h"
#include "platform/Path.h"

namespace {

using platform::detail::PathStyle;

// Holds one input per row. Each string is the expected result of the function named beside it for
// that path in that style.
struct PathCase {
    PathStyle style;
    std::string path;
    std::string directory;  // DirectoryOf
    std::string name;       // FileNameOf
    std::string parent;     // ParentOf
    std::string trimmed;    // WithoutTrailingSeparators
};

// POSIX rows are what the launcher has always done with its paths; Windows
// rows are where drives and shares must survive.
const std::vector<PathCase> kCases = {
    {PathStyle::Posix, "data/a.pak", "data", "a.pak", "data", "data/a.pak"},
    {PathStyle::Posix, "a.pak", "", "a.pak", ".", "a.pak"},
    {PathStyle::Posix, "/game/zarn/", "/game/zarn", "", "/game", "/game/zarn"},
    {PathStyle::Posix, "/game", "", "game", "/", "/game"},
    {PathStyle::Posix, "/", "", "", "/", "/"},
    {PathStyle::Posix, "///", "//", "", "///", "/"},
    {PathStyle::Posix, "", "", "", "", ""},
    {PathStyle::Posix, "a//b", "a/", "b", "a/", "a//b"},
    {PathStyle::Posix, "C:\\game\\zarn.exe", "", "C:\\game\\zarn.exe", ".", "C:\\game\\zarn.exe"},
    {PathStyle::Posix, "\\\\server\\share\\dir", "", "\\\\server\\share\\dir", ".", "\\\\server\\share\\dir"},
    {PathStyle::Windows, "data\\a.pak", "data", "a.pak", "data", "data\\a.pak"},
    {PathStyle::Windows, "data/sub\\a.pak", "data/sub", "a.pak", "data/sub", "data/sub\\a.pak"},
    {PathStyle::Windows, "C:\\game\\zarn.exe", "C:\\game", "zarn.exe", "C:\\game", "C:\\game\\zarn.exe"},
    {PathStyle::Windows, "C:\\game\\", "C:\\game", "", "C:\\", "C:\\game"},
    {PathStyle::Windows, "C:\\game", "C:\\", "game", "C:\\", "C:\\game"},
    {PathStyle::Windows, "C:\\", "C:\\", "", "C:\\", "C:\\"},
    {PathStyle::Windows, "C:zarn.exe", "C:", "zarn.exe", "C:", "C:zarn.exe"},
    {PathStyle::Windows, "\\\\server\\share\\dir\\a.pak", "\\\\server\\share\\dir", "a.pak", "\\\\server\\share\\dir",
     "\\\\server\\share\\dir\\a.pak"},
    {PathStyle::Windows, "\\\\server\\share\\dir", "\\\\server\\share\\", "dir", "\\\\server\\share\\",
     "\\\\server\\share\\dir"},
    {PathStyle::Windows, "\\\\server\\share\\", "\\\\server\\share\\", "", "\\\\server\\share\\",
     "\\\\server\\share\\"},
    {PathStyle::Windows, "\\\\server\\share", "\\\\server\\share", "", "\\\\server\\share", "\\\\server\\share"},
    {PathStyle::Windows, "\\game", "", "game", "\\", "\\game"},
};

TEST(Path, SplitsEachStyleAsItsSystemDoes)
{
    // Here is a worked POSIX row: "///" gives directory "//" and parent "///", while trimming
    // leaves one "/" rather than an empty string. Likewise "/" keeps "/" as both parent and
    // trimmed form.
    for (const PathCase& c : kCases) {
        SCOPED_TRACE((c.style == PathStyle::Posix ? "posix: " : "windows: ") + c.path);
        EXPECT_EQ(platform::detail::DirectoryOf(c.style, c.path), c.directory);
        // The Windows drive-relative path C:zarn.exe splits into directory C: and name zarn.exe.
        // Its parent is also C:, because the drive is treated as a root.
        EXPECT_EQ(platform::detail::FileNameOf(c.style, c.path), c.name);
        // In the Windows style the share prefix is never split. For example, \\server\share\dir
        // has parent \\server\share\, and \\server\share is its own parent.
        EXPECT_EQ(platform::detail::ParentOf(c.style, c.path), c.parent);
        EXPECT_EQ(platform::detail::WithoutTrailingSeparators(c.style, c.path), c.trimmed);
    }
}

TEST(Path, TrailingSeparatorIsAddedOnlyWhenMissing)
{
    const struct {
        PathStyle style;
        std::string directory;
        std::string expected;
    } cases[] = {
        {PathStyle::Posix, "/game", "/game/"},
        {PathStyle::Posix, "/game/", "/game/"},
        {PathStyle::Posix, "", ""},
        {PathStyle::Posix, "C:\\game\\", "C:\\game\\/"},
        {PathStyle::Windows, "C:\\game", "C:\\game\\"},
        {PathStyle::Windows, "C:/game/", "C:/game/"},
        {PathStyle::Windows, "C:", "C:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(platform::detail::WithTrailingSeparator(c.style, c.directory), c.expected);
    }
}

// The functions the launcher calls follow this system's rules.
TEST(Path, SystemFunctionsFollowPosixRules)
{
    // These expectations hold only where the separator is '/', so this test describes the POSIX
    // build.
    EXPECT_EQ(platform::kPathSeparator, '/');
    EXPECT_TRUE(platform::IsPathSeparator('/'));
    EXPECT_FALSE(platform::IsPathSeparator('\\'));
    EXPECT_TRUE(platform::HasDirectoryPart("bin/wine"));
    EXPECT_FALSE(platform::HasDirectoryPart("wine"));
    EXPECT_EQ(platform::DirectoryOf("/game/data/a.pak"), "/game/data");
    EXPECT_EQ(platform::FileNameOf("/game/zarnlauncher"), "zarnlauncher");
    // Trailing separators are dropped before the parent is taken, so a folder path ending in "/"
    // yields the folder above it rather than itself.
    EXPECT_EQ(platform::ParentOf("/home/player/.local/share/zarn/"), "/home/player/.local/share");
    EXPECT_EQ(platform::WithTrailingSeparator("/game"), "/game/");
    EXPECT_EQ(platform::WithoutTrailingSeparators("/game//"), "/game");
}

}  // namespace
