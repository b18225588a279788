/*
 * Tests a registry-like store of DWORD and string values kept in one text file under
 * XDG_CONFIG_HOME. The fixture points HOME and XDG_CONFIG_HOME into a temporary folder, so every
 * read and write in a test goes to a private file. The tests check that keys and names match
 * regardless of case and that any byte round-trips. They also check deletion, that a damaged file
 * is rejected as a whole, owner-only permissions, and that concurrent writer processes lose no
 * values.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Eventually.h"
#include "platform/Registry.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace registry = platform::registry;
using testsupport::ReadWholeFile;

namespace {

constexpr const char* kKey = "Software\\ORMA\\ZARNORBIT\\Settings";

class RegistryTest : public ::testing::Test {
protected:
    // home_ is declared before environment_, so it is built first and destroyed last, after
    // environment_ has put the variables back.
    RegistryTest()
    {
        environment_.Set("HOME", home_.Path());
        environment_.Set("XDG_CONFIG_HOME", home_ / "config");
    }

    std::string StoreFile() const { return home_ / "config/ORMA/ZARNORBIT/registry"; }

    testsupport::TemporaryDirectory home_;
    testsupport::ScopedEnvironment environment_;
};

// Returns 0 for a missing path, because info starts zeroed and the stat result is not checked.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

}  // namespace

TEST_F(RegistryTest, ValuesComeBackUnderAnySpellingOfTheirKey)
{
    EXPECT_FALSE(registry::ReadDword(kKey, "FEATURE_BROWSER_EMULATION")) << "no file yet";

    ASSERT_TRUE(registry::WriteDword(kKey, "FEATURE_BROWSER_EMULATION", 11001));
    // 0xFFFFFFFF, the largest 32-bit value, must round-trip unchanged.
    ASSERT_TRUE(registry::WriteDword(kKey, "Largest", 0xFFFFFFFFu));
    ASSERT_TRUE(registry::WriteString("Software\\ORMA\\ZARNORBIT", "InstallPath", "/opt/ORMA Games/ZARN"));
    EXPECT_EQ(registry::ReadDword(kKey, "FEATURE_BROWSER_EMULATION"), 11001u);
    // Key and value name match regardless of letter case.
    EXPECT_EQ(registry::ReadDword("SOFTWARE\\orma\\ZarnOrbit\\settings", "feature_browser_emulation"), 11001u);
    EXPECT_EQ(registry::ReadDword(kKey, "Largest"), 0xFFFFFFFFu);
    EXPECT_EQ(registry::ReadString("software\\orma\\zarnorbit", "installpath"), "/opt/ORMA Games/ZARN");

    EXPECT_FALSE(registry::ReadString(kKey, "FEATURE_BROWSER_EMULATION")) << "a DWORD is not a string";
    EXPECT_FALSE(registry::ReadDword("Software\\ORMA\\ZARNORBIT", "InstallPath")) << "a string is not a DWORD";
    EXPECT_FALSE(registry::ReadDword(kKey, "Missing"));
    EXPECT_FALSE(registry::ReadDword("Software\\ORMA\\Other", "FEATURE_BROWSER_EMULATION"));
    EXPECT_FALSE(registry::ReadDword("Software\\ORMA", "FEATURE_BROWSER_EMULATION")) << "no match on a parent key";

    // A write under another spelling replaces the value and keeps the first spelling.
    ASSERT_TRUE(registry::WriteString("SOFTWARE\\ORMA\\ZARNORBIT\\SETTINGS", "Feature_Browser_Emulation", "now text"));
    EXPECT_EQ(registry::ReadString(kKey, "FEATURE_BROWSER_EMULATION"), "now text");
    EXPECT_FALSE(registry::ReadDword(kKey, "FEATURE_BROWSER_EMULATION"));
    const std::string stored = ReadWholeFile(StoreFile());
    // In the file each key backslash is written doubled and fields are tab-separated. The line
    // keeps the first spelling of the key, so the upper-case "SETTINGS" spelling never appears in
    // the file.
    EXPECT_NE(stored.find("Software\\\\ORMA\\\\ZARNORBIT\\\\Settings\tFEATURE_BROWSER_EMULATION\t"), std::string::npos)
        << stored;
    EXPECT_EQ(stored.find("SETTINGS"), std::string::npos) << stored;

    // Folders made for the store are 0700 and the file is 0600.
    EXPECT_EQ(ModeOf(home_ / "config/ORMA"), 0700u);
    EXPECT_EQ(ModeOf(home_ / "config/ORMA/ZARNORBIT"), 0700u);
    EXPECT_EQ(ModeOf(StoreFile()), 0600u);
}

TEST_F(RegistryTest, KeysNamesAndValuesMayHoldAnyCharacter)
{
    // Tabs, line breaks, backslashes, a NUL byte, non-ASCII text and a copy of the header line
    // each serve as name and value. The file format must therefore escape whatever would otherwise
    // end a field or a line.
    const std::vector<std::string> texts = {
        "", "tab\there", "line\nbreak\r\n", "back\\slash\\", "\\t not a tab", "\\", "日本語",
        std::string("nul\0byte", 8), "ZARN registry 1\n", "a\tb\tstring\tc",
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(registry::WriteString(kKey, texts[i], texts[i]));
        // The same text is also used as a key, with the index as the DWORD, so keys are covered
        // too.
        ASSERT_TRUE(registry::WriteDword(texts[i], "n" + std::to_string(i), static_cast<uint32_t>(i)));
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(registry::ReadString(kKey, texts[i]), texts[i]);
        EXPECT_EQ(registry::ReadDword(texts[i], "n" + std::to_string(i)), i);
    }
}

TEST_F(RegistryTest, DeletedValueIsGoneAndTheOthersStay)
{
    ASSERT_TRUE(registry::WriteDword(kKey, "A", 1));
    ASSERT_TRUE(registry::WriteDword(kKey, "B", 2));
    EXPECT_TRUE(registry::DeleteValue("software\\orma\\zarnorbit\\settings", "a"));
    EXPECT_FALSE(registry::ReadDword(kKey, "A"));
    EXPECT_EQ(registry::ReadDword(kKey, "B"), 2u);
    // Deleting a missing value, or a value under a missing key, still returns true.
    EXPECT_TRUE(registry::DeleteValue(kKey, "A")) << "already gone counts as gone";
    EXPECT_TRUE(registry::DeleteValue("Software\\Nothing", "X"));
}

TEST_F(RegistryTest, DamagedFileReadsAsEmptyAndTheNextWriteReplacesIt)
{
    // Every file starts with a line that would be valid on its own; damage
    // anywhere must not let it through.
    const std::string good = "ZARN registry 1\nSoftware\\\\ORMA\tKept\tstring\tx\n";
    // A single bad line makes the whole file read as empty, including a line that repeats a value
    // under another spelling. Only the exact good text still yields Kept.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"valid", good},
        {"empty", ""},
        {"garbage", "\x7f" "ELF\x02\x01\x01 not a registry at all"},
        {"random bytes", testsupport::RandomBytes(4096, 3)},
        {"no header", "Software\\\\ORMA\tKept\tstring\tx\n"},
        {"cut off last line", good + "Software\\\\ORMA\tOther\tstr"},
        {"three fields", good + "Software\\\\ORMA\tOther\tstring\n"},
        {"five fields", good + "Software\\\\ORMA\tOther\tstring\tx\ty\n"},
        {"unknown escape", good + "Software\\\\ORMA\tOther\tstring\t\\q\n"},
        {"dangling backslash", good + "Software\\\\ORMA\tOther\tstring\tx\\\n"},
        {"unknown type", good + "Software\\\\ORMA\tOther\tqword\t1\n"},
        {"DWORD not a number", good + "Software\\\\ORMA\tOther\tdword\tabc\n"},
        {"DWORD too large", good + "Software\\\\ORMA\tOther\tdword\t4294967296\n"},
        {"DWORD with a sign", good + "Software\\\\ORMA\tOther\tdword\t-1\n"},
        {"same value twice", good + "SOFTWARE\\\\orma\tKEPT\tstring\ty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        home_.WriteFile("config/ORMA/ZARNORBIT/registry", c.text);
        const bool valid = c.text == good;
        const std::optional<std::string> kept = valid ? std::optional<std::string>("x") : std::nullopt;
        EXPECT_EQ(registry::ReadString("Software\\ORMA", "Kept"), kept);

        ASSERT_TRUE(registry::WriteString("Software\\ORMA", "New", "v"));
        // After a damaged file, the next write starts from an empty store, so the file becomes
        // just the header plus the new line.
        EXPECT_EQ(ReadWholeFile(StoreFile()), (valid ? good : std::string("ZARN registry 1\n")) +
                                                  "Software\\\\ORMA\tNew\tstring\tv\n");
    }
}

TEST_F(RegistryTest, OtherProcessesSeeTheValuesAndConcurrentWritersLoseNone)
{
    ASSERT_TRUE(registry::WriteString(kKey, "FromTest", "written here"));
    // The peer program reads with a lower-case name, showing that case-blind matching holds across
    // processes too.
    const auto read = testsupport::ChildProcess::Run({PLATFORM_PEER_PATH, "registry-read", kKey, "fromtest"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "written here");

    // Each writer reads, changes and replaces the whole file; without taking
    // turns, one would overwrite another's values.
    constexpr int kWriters = 4;
    constexpr int kValuesEach = 25;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        // All writers append to one log file, and the test expects every value w<w>-<i> to be
        // present with its own name as its text.
        writers.push_back(std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{PLATFORM_PEER_PATH, "registry-write", kKey, "w" + std::to_string(w) + "-",
                                     std::to_string(kValuesEach)},
            home_ / "writers.log"));
    }
    for (auto& writer : writers) {
        // Each writer is waited on until it has ended; Stop must then give exit code 0.
        ASSERT_TRUE(testsupport::Eventually([&] { return !writer->Running(); }));
        EXPECT_EQ(writer->Stop(), 0) << ReadWholeFile(home_ / "writers.log");
    }
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValuesEach; ++i) {
            const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
            // All 100 values (4 writers × 25 each) must be present, plus the value written before
            // the writers started.
            EXPECT_EQ(registry::ReadString(kKey, name), name);
        }
    }
    EXPECT_EQ(registry::ReadString(kKey, "FromTest"), "written here");
}
