// Opening a URL whose scheme this user registered a handler for: the
// handler's program starts with its arguments whole, whatever its path, and
// everything else still goes through the desktop's opener.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::AwaitRecording;
using testsupport::WriteRecordingProgram;

namespace {

// The query holds a space, so the URL arrives as one argument only if nothing on the way splits it
// on whitespace; every case compares against the whole string.
constexpr const char* kUrl = "cis-oidc://callback?result=0&authToken=a b";

// Points HOME and the XDG data and config folders into one temporary folder, so the lookup reads
// only the files these tests write, and puts a recording xdg-open first on PATH, so a URL that
// falls through to the desktop's opener leaves opener.record behind.
class SchemeHandlerTest : public ::testing::Test {
protected:
    SchemeHandlerTest()
    {
        environment_.Set("HOME", home_.Path());
        environment_.Set("XDG_DATA_HOME", home_ / "data");
        environment_.Set("XDG_CONFIG_HOME", home_ / "config");
        // The opener stand-in records what reaches the desktop's opener.
        std::filesystem::create_directories(home_ / "bin");
        WriteRecordingProgram(home_ / "bin/xdg-open", home_ / "opener.record");
        // The test's bin folder comes before the system folders, so its xdg-open is the one found.
        environment_.Set("PATH", (home_ / "bin") + ":/usr/bin:/bin");
    }

    // A handler entry for "cis-oidc" with this Exec line, as a user's own.
    void Handler(const std::string& exec)
    {
        // Each call rewrites both handler.desktop and mimeapps.list, so every case sees only its
        // own Exec line.
        std::filesystem::create_directories(home_ / "data/applications");
        home_.WriteFile("data/applications/handler.desktop",
                        "[Desktop Entry]\nType=Application\nName=handler\nExec=" + exec + "\n");
        home_.WriteFile("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/cis-oidc=handler.desktop;\n");
    }

    // Declared before environment_, so the folder exists before variables point at it; members are
    // destroyed in reverse order, so it is removed only after environment_ is gone.
    testsupport::TemporaryDirectory home_;
    testsupport::ScopedEnvironment environment_;
};

TEST_F(SchemeHandlerTest, RegisteredProgramStartsWhateverItsPath)
{
    // The names hold a doubled space, quotes, $HOME, backticks, a backslash and a percent sign,
    // any of which Exec-line quoting, field codes or shell expansion would change if passed on
    // unescaped.
    for (const char* folder : {"ORMA Games", "ORMA  \"Games\" $HOME `x` \\ 100%", "plain"}) {
        SCOPED_TRACE(folder);
        testsupport::TemporaryDirectory install;
        std::filesystem::create_directories(install / folder);
        const std::string program = install / (std::string(folder) + "/zarn launcher");
        WriteRecordingProgram(program, install / "record");
        ASSERT_TRUE(platform::RegisterUrlProtocol("zarn-cbauth", "cis-oidc", program));

        ASSERT_TRUE(platform::OpenWithDesktop(kUrl));
        // The handler may write its record after OpenWithDesktop returns, so the record is awaited
        // rather than read at once.
        const auto recording = AwaitRecording(install / "record");
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->program, program);
        // The program gets -cbauth and the URL, space and all, as two whole arguments.
        EXPECT_EQ(recording->arguments, (std::vector<std::string>{"-cbauth", kUrl}));
    }
}

// With "100%% %i %c %u", for example, the doubled percent gives "100%", %i and %c give nothing for
// this entry, and %u gives the URL.
TEST_F(SchemeHandlerTest, ExecLinesReadAsTheDesktopEntryRulesSay)
{
    const std::string program = home_ / "my handler";
    WriteRecordingProgram(program, home_ / "record");
    const std::string quoted = "\"" + program + "\"";
    const struct {
        std::string exec;
        std::string url;
        std::vector<std::string> arguments;
    } cases[] = {
        {quoted + " -cbauth %u", kUrl, {"-cbauth", kUrl}},
        {quoted + " %U --flag", kUrl, {kUrl, "--flag"}},
        // Without a field code the URL comes last.
        {quoted + " -cbauth", kUrl, {"-cbauth", kUrl}},
        {quoted + " 100%% %i %c %u", kUrl, {"100%", kUrl}},
        // Inside quotes a backslash keeps ", `, $ and \, written doubled
        // for the string escapes; a lone one is read as the rules mean it.
        {quoted + R"(   "a \\"b\\" \\$c \\\\"  %f)", kUrl, {R"(a "b" $c \)", kUrl}},
        {quoted + R"( "a \"b\" \$c" %u)", kUrl, {R"(a "b" $c)", kUrl}},
        // String escapes come before the quoting.
        {quoted + R"( "tab\there\sx" %u)", kUrl, {"tab\there x", kUrl}},
        // The scheme in any case finds the handler.
        {quoted + " %u", "CIS-OIDC:cb", {"CIS-OIDC:cb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        // Removed first so that a record left by the previous case cannot pass for this one.
        std::filesystem::remove(home_ / "record");
        Handler(c.exec);
        ASSERT_TRUE(platform::OpenWithDesktop(c.url));
        const auto recording = AwaitRecording(home_ / "record");
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->program, program);
        EXPECT_EQ(recording->arguments, c.arguments);
    }
    // A handler that can be read never reaches the desktop's opener.
    EXPECT_FALSE(std::filesystem::exists(home_ / "opener.record"));
}

// Each case leaves a handler that must not be used: the target is not a cis-oidc URL, the default
// is missing or in another section, the entry is gone or outside the applications folder, or the
// Exec line cannot be read. xdg-open must then get the target alone.
TEST_F(SchemeHandlerTest, EverythingElseGoesToTheDesktopsOpener)
{
    const struct {
        const char* name;
        std::string mimeApps;  // empty: no file
        std::string exec;
        std::string target;
    } cases[] = {
        {"web address", "[Default Applications]\nx-scheme-handler/cis-oidc=handler.desktop\n", "/bin/true %u",
         "https://example.com/a"},
        {"file", "[Default Applications]\nx-scheme-handler/cis-oidc=handler.desktop\n", "/bin/true %u",
         "/home/player/notes.txt"},
        {"no mimeapps.list", "", "/bin/true %u", kUrl},
        {"handler under another section", "[Added Associations]\nx-scheme-handler/cis-oidc=handler.desktop\n",
         "/bin/true %u", kUrl},
        {"entry missing", "[Default Applications]\nx-scheme-handler/cis-oidc=gone.desktop\n", "/bin/true %u", kUrl},
        {"entry outside the folder", "[Default Applications]\nx-scheme-handler/cis-oidc=../handler.desktop\n",
         "/bin/true %u", kUrl},
        {"unterminated quote", "[Default Applications]\nx-scheme-handler/cis-oidc=handler.desktop\n",
         "\"/bin/true %u", kUrl},
        {"empty Exec", "[Default Applications]\nx-scheme-handler/cis-oidc=handler.desktop\n", "", kUrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home_ / "opener.record");
        // Handler writes mimeapps.list again, so the case's own content, or its absence, is set
        // just after.
        std::filesystem::remove(home_ / "config/mimeapps.list");
        Handler(c.exec);
        if (c.mimeApps.empty())
            std::filesystem::remove(home_ / "config/mimeapps.list");
        else
            home_.WriteFile("config/mimeapps.list", c.mimeApps);
        ASSERT_TRUE(platform::OpenWithDesktop(c.target));
        const auto recording = AwaitRecording(home_ / "opener.record");
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->arguments, std::vector<std::string>{c.target});
    }
}

}  // namespace
