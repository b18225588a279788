// The overseas bundle against the launcher's Japanese table: the same numbers,
// texts a launcher can format as it formats the Japanese ones, and a built
// bundle the launcher's loader reads, with the English skin bitmaps.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SkinList.h"
#include "host/TextTable.h"

namespace {

std::string FileContents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Lines "number<TAB>text" as written, escapes kept.
std::map<int, std::string> RawTable(const std::string& path)
{
    std::map<int, std::string> table;
    std::istringstream lines(FileContents(path));
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        const int number = std::stoi(line.substr(0, tab));
        EXPECT_TRUE(table.emplace(number, line.substr(tab + 1)).second) << path << ": text " << number << " twice";
    }
    return table;
}

// The printf conversions of a text in order ("%%" included), which decide
// what arguments the launcher passes when it formats the text.
std::vector<std::string> Conversions(const std::string& text)
{
    static const std::regex conversion(R"(%[-+ #0]*[0-9*]*(\.[0-9*]+)?(hh|h|ll|l|z|j|t|L)?[diouxXeEfgGcspn%])");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

bool EndsWithLineBreak(const std::string& text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0;
}

// Japanese and full-width characters: U+3000 to U+9FFF (E3 80 80 to E9 BF BF)
// and U+FF00 to U+FFEF (EF BC 80 to EF BF AF).
bool HasJapanese(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0xE3 && byte <= 0xE9)
            return true;
        if (byte == 0xEF && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xBC)
            return true;
    }
    return false;
}

}  // namespace

TEST(TextBundle, EveryJapaneseTextHasAnEnglishOneThatFormatsAlike)
{
    const auto japanese = RawTable(ZARN_TEXTS_JA);
    const auto english = RawTable(ZARN_TEXTS_NA);
    ASSERT_FALSE(japanese.empty());
    for (const auto& [number, text] : japanese) {
        const auto found = english.find(number);
        if (found == english.end()) {
            ADD_FAILURE() << "no English text " << number;
            continue;
        }
        const std::string& translated = found->second;
        EXPECT_FALSE(translated.empty()) << number;
        EXPECT_FALSE(HasJapanese(translated)) << number << ": " << translated;
        EXPECT_EQ(Conversions(translated), Conversions(text)) << number << ": " << translated;
        // The launcher appends to these texts; their final line break keeps the layout.
        EXPECT_EQ(EndsWithLineBreak(translated), EndsWithLineBreak(text)) << number << ": " << translated;
    }
    for (const auto& [number, text] : english)
        EXPECT_TRUE(japanese.count(number)) << "English text " << number << " has no Japanese one: " << text;
}

TEST(TextBundle, BuiltBundleLoadsAsTheOverseasLauncherLoadsIt)
{
    TextTable texts;
    ASSERT_TRUE(texts.LoadBundle(ZARN_NA_BUNDLE));
    TextTable english;
    ASSERT_TRUE(english.LoadBundle(ZARN_TEXTS_NA));
    for (const auto& [number, text] : RawTable(ZARN_TEXTS_NA))
        EXPECT_EQ(texts.Text(number), english.Text(number)) << number;
    const struct {
        int number;
        std::string text;
    } cases[] = {
        {129, "Error"},
        {125, "zarn.exe is already running."},
        {613, "Login failed.\nPlease wait a while and try connecting again.\n"},
        {617, "% 2d h %02d min %02d s remaining"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts.Text(c.number), c.text) << c.number;
    for (const auto& [number, text] : RawTable(ZARN_TEXTS_JA))
        EXPECT_FALSE(HasJapanese(texts.Text(number))) << number << " falls back to the Japanese table";
}

// The bundle carries the bitmaps whose English label differs, as PNG images;
// the others stay the launcher's own.
TEST(TextBundle, BuiltBundleCarriesTheBitmapsWithEnglishLabels)
{
    TextTable texts;
    ASSERT_TRUE(texts.LoadBundle(ZARN_NA_BUNDLE));
    const SkinList list = SkinList::Parse(FileContents(ZARN_SKIN_LIST));
    ASSERT_TRUE(list.Errors().empty());
    ASSERT_TRUE(list.Find(331) && list.Find(291)) << "the login and OK buttons are listed";
    for (const SkinEntry& entry : list.Entries()) {
        SCOPED_TRACE(entry.number);
        const std::string* image = texts.BundleImage(entry.number);
        if (entry.englishLabel == entry.label) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->starts_with("\x89PNG\r\n"));
        EXPECT_FALSE(HasJapanese(entry.englishLabel)) << entry.englishLabel;
    }
}
