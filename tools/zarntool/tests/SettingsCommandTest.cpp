// `zarntool settings` run as operators do, over a launcher directory with the
// game's default file and a data folder in a temporary directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// Each test gets game/data/win32/script/user_default.zarn as the launcher's defaults and only the
// documents folder; documents/ZARN, the data folder, is left for zarntool to create.
class SettingsCommand : public ::testing::Test {
protected:
    // dir is declared first because members are initialized in declaration order and launcher and
    // data are built from its path; moving it below them would read an object that is not yet
    // constructed.
    TemporaryDirectory dir;
    std::string launcher = dir / "game";
    std::string data = dir / "documents/ZARN";

    void SetUp() override
    {
        dir.WriteFile("game/data/win32/script/user_default.zarn",
                      "Ini = { Windows = { Width = 1280, Height = 720 }, Config = { Locale = { Language = 'Ja' } },"
                      " Login = { Account = '', Password = '' } }\n");
        std::filesystem::create_directory(dir / "documents");
    }

    ChildProcess::Result Run(const std::vector<std::string>& action)
    {
        testsupport::ScopedEnvironment environment;
        // Keeps any LSAN_OPTIONS that is already set and appends the suppressions list with
        // print_suppressions=0, so the child does not report the leaks listed there.
        const char* options = std::getenv("LSAN_OPTIONS");
        environment.Set("LSAN_OPTIONS", std::string(options ? options : "") +
                                            ":print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
        // Every call names both folders, so only the action differs between calls.
        std::vector<std::string> arguments = {ZARNTOOL_PATH, "settings", "--launcher-dir", launcher,
                                              "--data-dir", data};
        arguments.insert(arguments.end(), action.begin(), action.end());
        return ChildProcess::Run(arguments);
    }

    std::string UserFile() const { return ReadWholeFile(data + "/user.zarn"); }

    // "Ini.K1.K2..." with `parts` parts.
    static std::string DeepKey(int parts)
    {
        std::string key = "Ini";
        for (int i = 1; i < parts; ++i)
            key += ".K" + std::to_string(i);
        return key;
    }
};

}  // namespace

TEST_F(SettingsCommand, LoadSetGetExportAndImportWorkOnTheUserFile)
{
    const auto load = Run({"load"});
    EXPECT_EQ(load.exitCode, 0) << load.err;
    // load writes user.zarn from the defaults and stamps a version into it.
    EXPECT_NE(UserFile().find("Version = 70006"), std::string::npos) << UserFile();

    // Each value is read back with get, which prints it followed by a newline; keys missing from
    // the defaults, such as those under Ini.Config.Game, are created; -- lets a value start with
    // dashes, and --string keeps digits as text.
    const struct {
        std::vector<std::string> set;  // after "set"
        std::string printed;
    } cases[] = {
        {{"Ini.Windows.Width", "2560"}, "2560"},
        {{"Ini.Windows.FullScreen", "true"}, "true"},
        {{"Ini.Windows.DisableDirectX9Ex", "false"}, "false"},
        {{"Ini.Config.Game.Ratio", "0.75"}, "0.75"},
        {{"Ini.Config.Game.Offset", "-12"}, "-12"},
        {{"Ini.Config.Locale.Language", "Tw"}, "Tw"},
        {{"Ini.Login.Account", "player one"}, "player one"},
        {{"--string", "Ini.Config.Game.Code", "42"}, "42"},
        {{"--", "Ini.Config.Game.Word", "--dash"}, "--dash"},
    };
    for (const auto& c : cases) {
        // The value is always last and any option comes first, so the key is second to last: for
        // {"--string", "Ini.Config.Game.Code", "42"} it is at index 1.
        const std::string& key = c.set[c.set.size() - 2];
        std::vector<std::string> set = {"set"};
        set.insert(set.end(), c.set.begin(), c.set.end());
        const auto setResult = Run(set);
        EXPECT_EQ(setResult.exitCode, 0) << key << ": " << setResult.err;
        const auto get = Run({"get", key});
        EXPECT_EQ(get.exitCode, 0) << key << ": " << get.err;
        EXPECT_EQ(get.out, c.printed + "\n") << key;
    }
    EXPECT_NE(UserFile().find("Code = \"42\""), std::string::npos) << "--string keeps digits a string";
    EXPECT_NE(UserFile().find("FullScreen = true"), std::string::npos);

    // A key that does not exist is a failure, exit 1, and stdout stays empty instead of holding an
    // empty line.
    const auto missing = Run({"get", "Ini.Windows.Nothing"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");

    const auto exported = Run({"export"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    // export writes zarn_spec_log.txt into the data folder; it carries settings such as Width but
    // not the login account.
    const std::string exportText = ReadWholeFile(data + "/zarn_spec_log.txt");
    EXPECT_NE(exportText.find("Width = 2560"), std::string::npos) << exportText;
    EXPECT_EQ(exportText.find("player one"), std::string::npos) << exportText;

    // Width is set back so the import below can be seen restoring 2560 from the export; the
    // account then reads as empty because the export held none.
    EXPECT_EQ(Run({"set", "Ini.Windows.Width", "1280"}).exitCode, 0);
    const auto imported = Run({"import"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(Run({"get", "Ini.Windows.Width"}).out, "2560\n");
    EXPECT_EQ(Run({"get", "Ini.Login.Account"}).out, "\n") << "the export carries no account";
}

TEST_F(SettingsCommand, PasswordsNeverReachTheFile)
{
    dir.WriteFile("documents/ZARN/user.zarn",
                  "Ini = { Config = { Simple = { DrawLevel = 4 } }, Windows = { Initialized = true },"
                  " Login = { Account = 'player', Password = 'hunter2', SavePassword = true } }\n");
    const auto load = Run({"load"});
    EXPECT_EQ(load.exitCode, 0) << load.err;
    // load drops the stored password, keeps the account and warns on stderr.
    EXPECT_NE(load.err.find("clear text"), std::string::npos) << "the operator learns the password is gone";
    EXPECT_EQ(UserFile().find("hunter2"), std::string::npos) << UserFile();
    EXPECT_NE(UserFile().find("player"), std::string::npos);

    // Setting a password succeeds with a warning but writes nothing, also for a value that looks
    // like a number; get then prints only a newline.
    for (const std::string password : {"secret words", "1234"}) {
        const auto set = Run({"set", "Ini.Login.Password", password});
        EXPECT_EQ(set.exitCode, 0) << set.err;
        EXPECT_NE(set.err.find("keeps no passwords"), std::string::npos) << set.err;
        EXPECT_EQ(UserFile().find(password), std::string::npos) << UserFile();
        EXPECT_EQ(Run({"get", "Ini.Login.Password"}).out, "\n");
    }
}

TEST_F(SettingsCommand, FailuresExitWithOneAndWrongUsageWithTwo)
{
    // Each entry lacks a folder or an action, names an unknown action, lacks or adds an argument,
    // puts an option where it is not accepted, or uses a key longer than 100 parts; each must exit
    // 2 with usage text and an empty stdout.
    const std::vector<std::vector<std::string>> wrong = {
        {"settings"},
        {"settings", "--launcher-dir", launcher, "load"},
        {"settings", "--data-dir", data, "load"},
        {"settings", "--launcher-dir", launcher, "--data-dir", data},
        {"settings", "--launcher-dir", launcher, "--data-dir", data, "reset"},
        {"settings", "--launcher-dir", launcher, "--data-dir", data, "get"},
        {"settings", "--launcher-dir", launcher, "--data-dir", data, "set", "Ini.Windows.Width"},
        {"settings", "--launcher-dir", launcher, "--data-dir", data, "load", "extra"},
        {"settings", "--launcher-dir", launcher, "--data-dir", data, "--string", "get", "Ini.Version"},
        {"settings", "--launcher-dir", launcher, "--data-dir", data, "--verbose", "load"},
        {"settings", "--launcher-dir", launcher, "--data-dir"},
        {"settings", "--launcher-dir", launcher, "--data-dir", data, "get", DeepKey(101)},
        {"settings", "--launcher-dir", launcher, "--data-dir", data, "set", DeepKey(1000), "5"},
    };
    // Taken by value, so putting ZARNTOOL_PATH in front leaves the list unchanged; these runs
    // bypass Run and so leave LSAN_OPTIONS as it is.
    for (std::vector<std::string> arguments : wrong) {
        arguments.insert(arguments.begin(), ZARNTOOL_PATH);
        const auto result = ChildProcess::Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.back();
        EXPECT_NE(result.err.find("usage"), std::string::npos) << result.err;
        // Once ZARNTOOL_PATH is inserted, index 7 holds the key after get or set; only the DeepKey
        // cases start there with Ini.K1., and those must also name the limit.
        if (arguments.size() > 7 && arguments[7].rfind("Ini.K1.", 0) == 0) {
            EXPECT_NE(result.err.find("at most 100 parts"), std::string::npos) << result.err;
        }
        EXPECT_EQ(result.out, "");
    }
    // None of the usage errors may create user.zarn.
    EXPECT_FALSE(std::filesystem::exists(data + "/user.zarn")) << "wrong usage touches nothing";

    // import with no export yet is a failure, exit 1, and the message names the missing file.
    const auto noExport = Run({"import"});
    EXPECT_EQ(noExport.exitCode, 1);
    EXPECT_NE(noExport.err.find("zarn_spec_log.txt"), std::string::npos) << noExport.err;
}
