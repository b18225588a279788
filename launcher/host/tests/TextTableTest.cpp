// The built-in table is the resource file compiled in; bundles are read from
// real files in a temporary folder.

#include <gtest/gtest.h>

#include "host/TextTable.h"
#include "hosttest/TarFile.h"
#include "support/TemporaryDirectory.h"

using testsupport::TemporaryDirectory;

// With no bundle, Text gives the built-in resource texts with "\n" escapes turned into line
// breaks, keeps printf-style formats as written, and gives "" for number 0 and for unknown
// numbers.
TEST(TextTable, BuiltInTableHoldsTheResourceTextsWithEscapesResolved)
{
    const TextTable texts;
    EXPECT_FALSE(texts.BundleLoaded());
    const struct {
        int number;
        std::string text;
    } cases[] = {
        {129, "エラー"},
        {590, "Windows system error."},
        {103, "接続テスト中にエラーが発生しました。\n接続設定を再度ご確認下さい。"},
        {500, "環境情報ファイルを出力しました。\n"},
        {617, "あと% 2d時間 %02d分 %02d秒"},
        {0, ""},      // the comment line above the texts is no entry
        {99999, ""},  // unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts.Text(c.number), c.text) << "text " << c.number;
}

TEST(TextTable, BundleReplacesItsNumbersAndTheRestFallsBack)
{
    TemporaryDirectory directory;
    // Only "number\ttext" lines count, and CR LF ends are trimmed. Lines without a tab, with an
    // empty or non-numeric number, and empty lines are skipped. A backslash pair becomes one
    // backslash before anything is read as "\n", so the 700 line keeps a literal backslash-n, and
    // an unknown escape such as "\t" stays as written.
    const std::string bundle = directory.WriteFile("zarnlauncher_na.dll",
        "# overseas texts\n"
        "129\tError\r\n"
        "590\tFirst line\\nsecond line\n"
        "700\tback\\\\slash then \\\\n and \\t stay\n"
        "garbage line without a tab\n"
        "\t no number\n"
        "12x\tnot a number\n"
        "\n"
        "701\tlast line without a break");

    TextTable texts;
    ASSERT_TRUE(texts.LoadBundle(bundle));
    EXPECT_TRUE(texts.BundleLoaded());
    EXPECT_EQ(texts.Text(129), "Error");
    EXPECT_EQ(texts.Text(590), "First line\nsecond line");
    EXPECT_EQ(texts.Text(700), "back\\slash then \\n and \\t stay");
    EXPECT_EQ(texts.Text(701), "last line without a break");
    // "12x" must not be read as 12.
    EXPECT_EQ(texts.Text(12), "");
    // Numbers the bundle lacks are looked up one by one in the built-in table.
    EXPECT_EQ(texts.Text(201), TextTable().Text(201)) << "a number the bundle lacks comes from the built-in table";
    EXPECT_FALSE(texts.Text(201).empty());

    // A failed load returns false but keeps the bundle already loaded.
    EXPECT_FALSE(texts.LoadBundle(directory / "missing.dll"));
    EXPECT_TRUE(texts.BundleLoaded()) << "a failed load keeps the bundle already loaded";
    EXPECT_EQ(texts.Text(129), "Error");
}

TEST(TextTable, MissingBundleLeavesTheBuiltInTable)
{
    TemporaryDirectory directory;
    TextTable texts;
    EXPECT_FALSE(texts.LoadBundle(directory / "zarnlauncher_na.dll"));
    EXPECT_FALSE(texts.BundleLoaded());
    EXPECT_EQ(texts.Text(129), "エラー");
}

// An archived bundle takes texts from texts.txt, images from bitmaps/<number>.png and icons from
// icons/<number>.png. Files that are not .png, have no number or lie outside those folders are
// ignored.
TEST(TextTable, ArchivedBundleCarriesTextsImagesAndIconsByNumber)
{
    TemporaryDirectory directory;
    const std::string png = testsupport::RandomBytes(700, 3);
    const std::string icon = testsupport::RandomBytes(300, 4);
    const std::string bundle = directory.WriteFile("zarnlauncher_na.dll",
        TarFile(directory, {{"texts.txt", "129\tError\n590\tTwo\\nlines\n"},
                            {"bitmaps/291.png", png},
                            {"icons/128.png", icon},
                            {"bitmaps/readme.txt", "not an image"},
                            {"bitmaps/x.png", "no number"},
                            {"291.png", "outside the folder"}}));

    TextTable texts;
    ASSERT_TRUE(texts.LoadBundle(bundle));
    EXPECT_EQ(texts.Text(129), "Error");
    EXPECT_EQ(texts.Text(590), "Two\nlines");
    EXPECT_EQ(texts.Text(201), TextTable().Text(201));
    ASSERT_NE(texts.BundleImage(291), nullptr);
    EXPECT_EQ(*texts.BundleImage(291), png);
    EXPECT_EQ(texts.BundleImage(292), nullptr);
    EXPECT_EQ(TextTable().BundleImage(291), nullptr);
    // Icons and bitmaps are numbered apart.
    ASSERT_NE(texts.BundleIcon(128), nullptr);
    EXPECT_EQ(*texts.BundleIcon(128), icon);
    EXPECT_EQ(texts.BundleImage(128), nullptr);
    EXPECT_EQ(texts.BundleIcon(291), nullptr);

    // A bundle of texts alone replaces the images as well.
    ASSERT_TRUE(texts.LoadBundle(directory.WriteFile("texts.dll", "129\tFailure\n")));
    EXPECT_EQ(texts.Text(129), "Failure");
    EXPECT_EQ(texts.BundleImage(291), nullptr);
    EXPECT_EQ(texts.BundleIcon(128), nullptr);
}

TEST(TextTable, ArchiveWithoutTextsOrDamagedIsNoBundle)
{
    TemporaryDirectory directory;
    const std::string whole = TarFile(directory, {{"texts.txt", "129\tError\n"}});
    TemporaryDirectory other;
    const std::string imagesOnly = TarFile(other, {{"bitmaps/291.png", "image"}});
    const struct {
        const char* why;
        std::string content;
    } cases[] = {
        {"no texts", imagesOnly},
        {"cut short", whole.substr(0, 1024)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.why);
        TextTable texts;
        // An archive without texts.txt, or one cut short, makes the load fail; it is not read as a
        // plain text bundle either.
        EXPECT_FALSE(texts.LoadBundle(directory.WriteFile("bundle.dll", test.content)));
        EXPECT_FALSE(texts.BundleLoaded());
        EXPECT_EQ(texts.Text(129), "エラー");
    }
}
