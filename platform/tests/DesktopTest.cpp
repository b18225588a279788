/*
 * Tests URL scheme registration on a freedesktop system: RegisterUrlProtocol writes a desktop
 * entry under XDG_DATA_HOME/applications and a default in XDG_CONFIG_HOME/mimeapps.list, and
 * RemoveUrlProtocol takes both away again. OpenWithDesktop and OpenNetworkSettings start outside
 * programs, so those tests put a recording program where the real one would be and then check the
 * path and arguments it recorded. The fixture points HOME and both XDG folders into one temporary
 * directory and unsets the session variables, so no test reads or writes the desktop it runs on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/RecordingProgram.h"
#include "platform/Desktop.h"
#include "platform/Error.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::AwaitRecording;
using testsupport::WriteRecordingProgram;
using testsupport::ReadWholeFile;

namespace {

constexpr const char* kProgramId = "zarn-cbauth";
constexpr const char* kScheme = "cis-oidc";
// The callback URL handed to xdg-open; the started program must receive it unchanged as its last
// argument.
constexpr const char* kUrl = "cis-oidc://cb?result=0&authToken=x";

class DesktopTest : public ::testing::Test {
protected:
    DesktopTest()
    {
        // HOME and both XDG folders lie inside home_, so every file the code under test writes
        // lands in the temporary directory.
        environment_.Set("HOME", home_.Path());
        environment_.Set("XDG_DATA_HOME", home_ / "data");
        environment_.Set("XDG_CONFIG_HOME", home_ / "config");
        // Keep the opener off whatever session the tests run in.
        environment_.Unset("DBUS_SESSION_BUS_ADDRESS");
        environment_.Unset("WAYLAND_DISPLAY");
        environment_.Unset("DISPLAY");
        environment_.Unset("XDG_CURRENT_DESKTOP");
        // With BROWSER unset, xdg-open cannot pass the URL to a browser named by the environment
        // instead of the registered handler.
        environment_.Unset("BROWSER");
    }

    // The entry's file name is the program id plus ".desktop", in the applications folder of
    // XDG_DATA_HOME.
    std::string DesktopFile() const { return home_ / (std::string("data/applications/") + kProgramId + ".desktop"); }
    std::string MimeApps() const { return home_ / "config/mimeapps.list"; }

    // home_ is declared before environment_, so it exists when the constructor body sets variables
    // to paths inside it.
    testsupport::TemporaryDirectory home_;
    testsupport::ScopedEnvironment environment_;
};

// The value of the first "key=" line.
std::string EntryValue(const std::string& text, const std::string& key)
{
    // The search includes the newline before the key, so a key must start a line ("TryExec=" never
    // matches "Exec"), and a key on the very first line of text is not found.
    const size_t start = text.find("\n" + key + "=");
    if (start == std::string::npos)
        return "(missing)";
    // Skips the newline, the key and the '=': for "\nExec=/a\n" found at 0 with key "Exec", the
    // value starts at 0 + 4 + 2 = 6.
    const size_t value = start + key.size() + 2;
    // With no newline after the value, find gives npos and substr takes the rest of the text.
    return text.substr(value, text.find('\n', value) - value);
}

}  // namespace

// Plain paths go into Exec as they are; a path with a space is quoted, and a '%' is doubled in
// either form so it is not read as a field code like %u.
TEST_F(DesktopTest, DesktopEntryQuotesTheProgramPathWhereItMust)
{
    const struct {
        const char* executable;
        const char* exec;
    } cases[] = {
        {"/opt/zarn/zarn.exe", "/opt/zarn/zarn.exe -cbauth %u"},
        {"/opt/ORMA Games/zarn.exe", R"("/opt/ORMA Games/zarn.exe" -cbauth %u)"},
        // Inside quotes ", `, $ and \ take a backslash; then the string
        // escapes double every backslash once more.
        {R"(/opt/a"b`c$d/zarn.exe)", R"("/opt/a\\"b\\`c\\$d/zarn.exe" -cbauth %u)"},
        {R"(/opt/back\slash/zarn.exe)", R"("/opt/back\\\\slash/zarn.exe" -cbauth %u)"},
        {"/opt/100%/zarn.exe", "/opt/100%%/zarn.exe -cbauth %u"},
    };
    // Every case registers over the same entry, so the file read after the loop holds the last
    // case's entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        ASSERT_TRUE(platform::RegisterUrlProtocol(kProgramId, kScheme, c.executable));
        EXPECT_EQ(EntryValue(ReadWholeFile(DesktopFile()), "Exec"), c.exec);
    }
    // Checks the whole entry, field order included, for the last case.
    EXPECT_EQ(ReadWholeFile(DesktopFile()), "[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=zarn-cbauth\n"
                                            "NoDisplay=true\n"
                                            "MimeType=x-scheme-handler/cis-oidc;\n"
                                            "Exec=/opt/100%%/zarn.exe -cbauth %u\n");
}

// Two routes through xdg-open must both start the registered program with "-cbauth" and the URL as
// separate arguments.
TEST_F(DesktopTest, OpenerStartsTheRegisteredProgramWithTheUrl)
{
    const struct {
        const char* desktop;
        const char* display;
        const char* folder;
    } cases[] = {
        // On a desktop, xdg-open hands over to the desktop's own opener (gio
        // here), which reads the Exec line as the desktop entry rules say.
        {"GNOME", "", "ORMA Games"},
        // Without one, xdg-open reads the files itself, only when a display
        // is named, and splits the Exec line at spaces: plain paths only.
        {"X-Generic", ":0", "ORMA-Games"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        testsupport::TemporaryDirectory install;
        // Only the GNOME case has a space in the folder, since the generic route splits Exec at
        // spaces and would break such a path.
        const std::string program = install / (std::string(c.folder) + "/zarn.exe");
        std::filesystem::create_directories(install / c.folder);
        // The recording program stands in for the game and writes what it was started with to
        // install/record.
        WriteRecordingProgram(program, install / "record");
        ASSERT_TRUE(platform::RegisterUrlProtocol(kProgramId, kScheme, program));

        // Layered over the fixture's environment; DISPLAY is set only when the case names one,
        // otherwise it stays unset from the fixture.
        testsupport::ScopedEnvironment environment;
        environment.Set("XDG_CURRENT_DESKTOP", c.desktop);
        if (*c.display)
            environment.Set("DISPLAY", c.display);
        const auto opener = testsupport::ChildProcess::Run({"xdg-open", kUrl});
        // On failure the message shows xdg-open's own output and errors.
        ASSERT_EQ(opener.exitCode, 0) << opener.out << opener.err;
        const auto recording = AwaitRecording(install / "record");
        ASSERT_TRUE(recording);
        // The recorded program path must equal the registered path, so quoting must not leak into
        // the started path.
        EXPECT_EQ(recording->program, program);
        EXPECT_EQ(recording->arguments, (std::vector<std::string>{"-cbauth", kUrl}));
    }
}

// OpenWithDesktop succeeds through xdg-open and reports ENOENT through LastError when xdg-open
// cannot be found.
TEST_F(DesktopTest, OpenWithDesktopGoesThroughTheOpener)
{
    testsupport::TemporaryDirectory install;
    WriteRecordingProgram(install / "zarn.exe", install / "record");
    ASSERT_TRUE(platform::RegisterUrlProtocol(kProgramId, kScheme, install / "zarn.exe"));
    // With GNOME as the desktop, xdg-open takes the same route as the first case of the previous
    // test.
    environment_.Set("XDG_CURRENT_DESKTOP", "GNOME");

    ASSERT_TRUE(platform::OpenWithDesktop(kUrl));
    const auto recording = AwaitRecording(install / "record");
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->arguments, (std::vector<std::string>{"-cbauth", kUrl}));

    // PATH now names only the install folder, which holds the recording program but no xdg-open.
    environment_.Set("PATH", install.Path());
    EXPECT_FALSE(platform::OpenWithDesktop("https://example.com/")) << "no xdg-open in PATH";
    EXPECT_EQ(platform::LastError(), ENOENT);
}

// Registration puts our default first in [Default Applications] and drops any other default for
// the scheme in that section; removal drops only our line and keeps comments, other entries, other
// sections and the section header.
TEST_F(DesktopTest, MimeAppsListKeepsEverythingButOurDefault)
{
    // Our default line: the scheme's handler key mapped to the desktop file named after the
    // program id.
    const std::string ours = "x-scheme-handler/cis-oidc=zarn-cbauth.desktop\n";
    const struct {
        const char* what;
        std::string before;
        std::string registered;
        std::string removed;
    } cases[] = {
        {"no file", "", "[Default Applications]\n" + ours, "[Default Applications]\n"},
        {"section elsewhere, no final newline", "[Added Associations]\ntext/plain=gedit.desktop;",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours,
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"},
        {"other defaults", "# mine\n[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\n",
         "# mine\n[Default Applications]\n" + ours + "text/html=firefox.desktop\n\n[Added Associations]\n",
         "# mine\n[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\n"},
        {"older handler",
         "[Default Applications]\nx-scheme-handler/cis-oidc=old.desktop\ntext/html=firefox.desktop\n"
         "x-scheme-handler/cis-oidc = older.desktop\n[Added Associations]\nx-scheme-handler/cis-oidc=old.desktop;\n",
         "[Default Applications]\n" + ours + "text/html=firefox.desktop\n"
         "[Added Associations]\nx-scheme-handler/cis-oidc=old.desktop;\n",
         "[Default Applications]\ntext/html=firefox.desktop\n"
         "[Added Associations]\nx-scheme-handler/cis-oidc=old.desktop;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own "before" text alone; an empty "before" means no file
        // exists at all.
        std::filesystem::remove(MimeApps());
        if (!c.before.empty())
            home_.WriteFile("config/mimeapps.list", c.before);

        ASSERT_TRUE(platform::RegisterUrlProtocol(kProgramId, kScheme, "/opt/zarn/zarn.exe"));
        EXPECT_EQ(ReadWholeFile(MimeApps()), c.registered);
        ASSERT_TRUE(platform::RemoveUrlProtocol(kProgramId, kScheme));
        EXPECT_EQ(ReadWholeFile(MimeApps()), c.removed);
        // Removal also deletes the desktop entry.
        EXPECT_FALSE(std::filesystem::exists(DesktopFile()));
    }

    // A default naming another desktop file stays untouched, and RemoveUrlProtocol still returns
    // true.
    const std::string someoneElses = "[Default Applications]\nx-scheme-handler/cis-oidc=other.desktop\n";
    home_.WriteFile("config/mimeapps.list", someoneElses);
    EXPECT_TRUE(platform::RemoveUrlProtocol(kProgramId, kScheme));
    EXPECT_EQ(ReadWholeFile(MimeApps()), someoneElses) << "another program's default is not ours to remove";
}

// Program ids that would leave the applications folder, hide the file or break a line, and schemes
// that are empty, contain a space or '=', or start with a digit, are all refused with EINVAL.
TEST_F(DesktopTest, NamesThatDoNotFitAFileNameOrSchemeAreRefused)
{
    const struct {
        const char* programId;
        const char* scheme;
    } cases[] = {
        {"", kScheme}, {"../evil", kScheme}, {"a/b", kScheme}, {"two words", kScheme}, {".hidden", kScheme},
        {"line\nbreak", kScheme}, {kProgramId, ""}, {kProgramId, "cis oidc"}, {kProgramId, "1cis"},
        {kProgramId, "cis=oidc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.programId) + " " + c.scheme);
        EXPECT_FALSE(platform::RegisterUrlProtocol(c.programId, c.scheme, "/opt/zarn/zarn.exe"));
        EXPECT_EQ(platform::LastError(), EINVAL);
        // Removal refuses the same names, so it never deletes a file outside the applications
        // folder.
        EXPECT_FALSE(platform::RemoveUrlProtocol(c.programId, c.scheme));
    }
    // Neither data nor config exists afterwards, so every name is checked before anything is
    // written.
    EXPECT_FALSE(std::filesystem::exists(home_ / "data")) << "nothing written";
    EXPECT_FALSE(std::filesystem::exists(home_ / "config"));
}

// The settings programs are tried in the order of the first case's list; the first one found in
// PATH starts with its own arguments and no later one starts.
TEST_F(DesktopTest, NetworkSettingsOpenWithTheFirstInstalledSettingsProgram)
{
    struct Case {
        std::vector<std::string> installed;
        std::string started;  // empty: none starts
        std::vector<std::string> arguments;
    } cases[] = {
        {{"gnome-control-center", "systemsettings", "nm-connection-editor"}, "gnome-control-center", {"network"}},
        {{"systemsettings", "kcmshell5", "nm-connection-editor"}, "systemsettings", {"kcm_proxy"}},
        {{"kcmshell5", "nm-connection-editor"}, "kcmshell5", {"proxy"}},
        {{"nm-connection-editor"}, "nm-connection-editor", {}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        testsupport::TemporaryDirectory bin;
        // The recording programs need mv, and nothing else of the system's PATH may answer.
        std::filesystem::create_directories(bin / "tools");
        // PATH is set below to bin and bin/tools only, so mv is linked in for the recording
        // programs.
        std::filesystem::create_symlink("/bin/mv", bin / "tools/mv");
        for (const std::string& program : c.installed)
            WriteRecordingProgram(bin / program);
        environment_.Set("PATH", bin.Path() + ":" + (bin / "tools"));

        // OpenNetworkSettings returns true exactly when a settings program was started; with none
        // installed it returns false.
        EXPECT_EQ(platform::OpenNetworkSettings(), !c.started.empty());
        if (c.started.empty())
            continue;
        const auto recording = AwaitRecording(bin / (c.started + ".record"));
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->arguments, c.arguments);
        // Only the started program leaves a record; every other installed program must have none.
        for (const std::string& program : c.installed)
            EXPECT_EQ(program == c.started, std::filesystem::exists(bin / (program + ".record"))) << program;
    }
}
