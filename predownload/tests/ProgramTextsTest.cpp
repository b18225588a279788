// The program's own texts and the overseas bundle, from real files.

#include <gtest/gtest.h>

#include <filesystem>

#include "predownload/ProgramTexts.h"
#include "support/TemporaryDirectory.h"

using testsupport::TemporaryDirectory;

TEST(ProgramTexts, JapaneseUnlessTheEditionFileSaysNa)
{
    // Only a line reading exactly "na", with "\n" or "\r\n" and on any line, switches tables, and
    // only if the bundle is present. "nax" does not count.
    const struct {
        const char* edition;  // nullptr: no edition file
        bool bundle;
        const char* caption;
    } cases[] = {
        {nullptr, true, "ダウンロードエラー"},
        {"jp\n", true, "ダウンロードエラー"},
        {"nax\r\n", true, "ダウンロードエラー"},
        {"jp\r\nna\r\n", true, "Download Error"},
        {"na\n", false, "ダウンロードエラー"},  // the bundle is missing: the built-in table stays
    };
    for (const auto& c : cases) {
        TemporaryDirectory folder;
        if (c.edition)
            folder.WriteFile("edition.txt", c.edition);
        if (c.bundle)
            std::filesystem::copy_file(ZARN_PREDOWNLOAD_NA, folder / "zarnpredownload_na.dll");
        // The folder is passed with a trailing slash, as main passes the executable's folder; 134
        // is the error caption.
        EXPECT_EQ(ProgramTexts(folder.Path() + "/").Text(134), c.caption) << (c.edition ? c.edition : "none");
    }
}

TEST(ProgramTexts, BothTablesHoldEveryMessageOfTheProgram)
{
    TemporaryDirectory folder;
    const TextTable japanese = ProgramTexts(folder.Path() + "/");
    EXPECT_EQ(japanese.Text(132),
              "ファイルのダウンロードに失敗しました。\nしばらく時間をおいてから、再度接続して下さい。\n");
    EXPECT_EQ(japanese.Text(133).rfind("ダウンロードデータの書き込みに失敗しました。\n", 0), 0u);
    EXPECT_NE(japanese.Text(133).find("20GB"), std::string::npos);
    EXPECT_EQ(japanese.Text(135), "ダウンロードが完了しました。");
    EXPECT_EQ(japanese.Text(136), "ダウンロードをキャンセルしました。");
    // A number the program's table lacks gives an empty string, not an error.
    EXPECT_EQ(japanese.Text(101), "") << "the launcher's own texts are not the program's";

    folder.WriteFile("edition.txt", "na\n");
    std::filesystem::copy_file(ZARN_PREDOWNLOAD_NA, folder / "zarnpredownload_na.dll");
    const TextTable english = ProgramTexts(folder.Path() + "/");
    // Every one of 132 to 136 must be present in English and differ from the Japanese text.
    for (int number = 132; number <= 136; ++number) {
        EXPECT_FALSE(english.Text(number).empty()) << number;
        EXPECT_NE(english.Text(number), japanese.Text(number)) << number;
    }
    // The file name or path follows these two texts on their own line.
    for (int number : {132, 133})
        EXPECT_EQ(english.Text(number).back(), '\n') << number;
}
