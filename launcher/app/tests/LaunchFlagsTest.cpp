/*
 * Tests the launch-flag parsing: splitting a command line at single spaces, turning exact switches
 * into LaunchFlags fields, picking the overseas edition from a file with an exact "na" line, and
 * letting marker files in a folder set one storefront flag. Describe turns a LaunchFlags into one
 * string, so each case compares a single value. The edition-file tests set overseas by hand
 * because that field decides whether marker files count at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LaunchFlags.h"
#include "support/TemporaryDirectory.h"

using testsupport::TemporaryDirectory;

namespace {

TEST(LaunchFlags, SplitsAtEverySingleSpaceAndIgnoresQuotes)
{
    // An empty line still gives one empty argument, and two spaces give an empty argument between
    // them, so runs of spaces are never merged.
    EXPECT_EQ(SplitAtSingleSpaces(""), std::vector<std::string>{""});
    EXPECT_EQ(SplitAtSingleSpaces("-nc  -steam"), (std::vector<std::string>{"-nc", "", "-steam"}));
    // Quotes do not group: the space inside the quotes still splits, and the quote marks stay in
    // the pieces.
    EXPECT_EQ(SplitAtSingleSpaces("\"a b\""), (std::vector<std::string>{"\"a", "b\""}));
    EXPECT_EQ(SplitAtSingleSpaces("-nc "), (std::vector<std::string>{"-nc", ""}));
}

// Lists the set booleans in a fixed order, then the platform password in brackets, e.g. "nc force
// []" when noCheck and forceLauncherUpdate are set and there is no password; the expected strings
// below follow this order.
std::string Describe(const LaunchFlags& f)
{
    std::string text;
    for (const auto& [set, name] : {std::pair{f.noUpdate, "noupdate"}, {f.noCheck, "nc"},
                                    {f.forceLauncherUpdate, "force"}, {f.steam, "steam"}, {f.store, "store"},
                                    {f.epic, "epic"}, {f.bareMode, "bare"}}) {
        if (set)
            text += std::string(name) + " ";
    }
    // The brackets always appear, so "[]" shows an empty password and a case can check the
    // password alone.
    return text + "[" + f.platformPassword + "]";
}

TEST(LaunchFlags, SwitchesAreExactAndCaseSensitive)
{
    // The table shows that "-win10" sets store, that a leading space stops "-bm", and that the
    // password is the text after the first "-AUTH_PASSWORD=" in the first argument holding it,
    // even with text before it, so "x-AUTH_PASSWORD=a=b" gives "a=b".
    const struct {
        const char* commandLine;
        const char* flags;
    } cases[] = {
        {"", "[]"},
        {"-bm", "bare []"},
        {"-bm -noupdate", "noupdate []"},  // bare mode only when "-bm" is the whole line
        {" -bm", "[]"},
        {"-Steam", "[]"},
        {"-steam -win10 -epic", "steam store epic []"},
        {"-nc -ForceUpdateLauncher", "nc force []"},
        {"-forceupdatelauncher -NC", "[]"},
        {"\"-nc\"", "[]"},
        {"-nc  -epic", "nc epic []"},
        {"-AUTH_PASSWORD=secret", "[secret]"},
        {"x-AUTH_PASSWORD=a=b -AUTH_PASSWORD=second", "[a=b]"},  // the first argument that has it
        {"-AUTH_PASSWORD=", "[]"},
        {"-AUTH_PASSWORD=-AUTH_PASSWORD=x", "[-AUTH_PASSWORD=x]"},
    };
    for (const auto& c : cases) {
        LaunchFlags flags;
        // A fresh LaunchFlags per case, so no flag carries over from an earlier command line.
        ApplySwitches(c.commandLine, flags);
        EXPECT_EQ(Describe(flags), c.flags) << '"' << c.commandLine << '"';
    }
}

TEST(LaunchFlags, EditionFileNeedsALineThatIsExactlyNa)
{
    // One folder for all cases; each case overwrites edition.txt in it.
    TemporaryDirectory dir;
    // Only a line that is exactly "na" selects overseas: case and spaces count, a CR before the
    // line break is allowed, other lines may come first, and the last line needs no break; the
    // byte-string case gives false.
    const struct {
        const char* content;
        bool overseas;
    } cases[] = {
        {"na\n", true}, {"na", true}, {"NA\n", false}, {" na\n", false}, {"na \n", false},
        {"jp\nna\n", true}, {"na\r\n", true}, {"", false}, {"\xFF\xFEn\0a", false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.WriteFile("edition.txt", c.content);
        EXPECT_EQ(EditionFileSelectsOverseas(path), c.overseas) << c.content;
    }
    // A file that does not exist reads as not overseas instead of failing.
    EXPECT_FALSE(EditionFileSelectsOverseas(dir / "missing.txt"));
}

TEST(LaunchFlags, EditionFilesSetTheFirstFoundOnlyForOverseasLaunchers)
{
    // Marker files are checked in the order store, steam, epic as far as these cases show, and
    // only the first found is set; a launcher that is not overseas ignores them.
    const struct {
        std::vector<const char*> files;
        bool overseas;
        const char* flags;
    } cases[] = {
        {{"xgaming.dll", "steam_api64.dll"}, true, "store []"},
        {{"steam_api64.dll", "eos_gaming.dll"}, true, "steam []"},
        {{"eos_gaming.dll"}, true, "epic []"},
        {{}, true, "[]"},
        {{"steam_api64.dll"}, false, "[]"},
    };
    for (const auto& c : cases) {
        TemporaryDirectory dir;
        for (const char* file : c.files)
            dir.WriteFile(file, "");
        LaunchFlags flags;
        flags.overseas = c.overseas;
        ApplyEditionFiles(dir.Path(), flags);
        EXPECT_EQ(Describe(flags), c.flags);
    }
    // ApplyEditionFiles only adds a flag and clears none.
    TemporaryDirectory dir;
    dir.WriteFile("xgaming.dll", "");
    LaunchFlags flags;
    flags.overseas = true;
    flags.epic = true;  // from "-epic": stays set
    ApplyEditionFiles(dir.Path(), flags);
    EXPECT_EQ(Describe(flags), "store epic []");
}

}  // namespace
