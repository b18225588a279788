#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;

namespace {

// Every call of a store that cannot be reached, as the probe prints them.
const std::vector<std::string> kUnreachable{"available no", "save failed", "load none", "remove failed"};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A private home and a D-Bus session configuration that activates nothing:
// only services the test starts itself are on the bus.
class SecretStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string runtime = home / "run";
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        environment.Set("HOME", home.Path());
        environment.Set("XDG_RUNTIME_DIR", runtime);
        environment.Set("XDG_DATA_HOME", home / "data");
        environment.Set("XDG_CONFIG_HOME", home / "config");
        environment.Set("XDG_CACHE_HOME", home / "cache");
        environment.Unset("DBUS_SESSION_BUS_ADDRESS");
        sessionConfig = home.WriteFile("session.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=" + home.Path() + "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
    }

    // Runs the shell `script` inside a fresh session bus; the script sees the
    // probe as "$1" and `extra` as "$2"...
    ChildProcess::Result InSession(const std::string& script, const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> argv{"dbus-run-session", "--config-file=" + sessionConfig, "--",
                                      "sh", "-c", script, "sh", SECRET_STORE_PROBE_PATH};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return ChildProcess::Run(argv);
    }

    testsupport::TemporaryDirectory home;
    testsupport::ScopedEnvironment environment;
    std::string sessionConfig;
};

// Starts GNOME Keyring's Secret Service with its login keyring unlocked, the
// way a desktop login does.
const std::string kStartKeyring =
    "echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 90; ";

TEST_F(SecretStore, KeyringKeepsReplacesAndRemovesSecretsPerAccount)
{
    const std::string first = "first secret";
    const std::string second = "p\"a\\ss $HOME 'パスワード'";
    // The first program saves and ends; the second finds the secret in the
    // daemon, not in anything of its own.
    const auto result = InSession(kStartKeyring +
        "\"$1\" save player \"$2\" save other kept || exit 91; "
        "exec \"$1\" available load player save player \"$3\" load player load other load stranger "
        "remove player load player remove player load other",
        {first, second});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out), (std::vector<std::string>{
        "save ok", "save ok",
        "available yes", "load [" + first + "]", "save ok", "load [" + second + "]", "load [kept]", "load none",
        "remove ok", "load none", "remove ok", "load [kept]"}))
        << result.err;
}

// The settings dialog imports into memory and may leave without saving: the
// saved password must then still be in the keyring, for this run and the next.
// Only saving the imported settings (whose password is empty) removes it.
TEST_F(SecretStore, ImportedSettingsChangeTheSavedPasswordOnlyWhenSaved)
{
    const std::string data = home / "documents/ZARN";
    ASSERT_EQ(::mkdir((home / "documents").c_str(), 0700), 0);
    const std::string settings = "\"$1\" settings \"" + (home / "game") + "\" \"" + data + "\" ";
    const std::string account = "zarnlauncher/Ini.Login.Password";
    const auto result = InSession(kStartKeyring +
        settings + "write-password \"$2\" save || exit 91; " +
        settings + "export import read-password reload read-password || exit 92; "
        "\"$1\" load " + account + " || exit 93; " +
        settings + "import save || exit 94; "
        "exec \"$1\" load " + account,
        {"hunter2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out), (std::vector<std::string>{
        "write-password", "save ok",
        "export ok", "import ok", "password []", "reload", "password [hunter2]",
        "load [hunter2]",
        "import ok", "save ok",
        "load none"}))
        << result.err;
}

struct Unreachable {
    const char* name;
    bool sessionWithoutKeyring;
    const char* busAddress;  // nullptr: none configured
};

void PrintTo(const Unreachable& situation, std::ostream* out)
{
    *out << situation.name;
}

class SecretStoreUnreachable : public SecretStore, public ::testing::WithParamInterface<Unreachable> {};

// Every call gives up at once instead of waiting, starting a bus of its own or
// ending the program.
TEST_P(SecretStoreUnreachable, EveryCallFails)
{
    const Unreachable& situation = GetParam();
    ChildProcess::Result result;
    if (situation.sessionWithoutKeyring) {
        result = InSession("exec \"$1\" available save player x load player remove player");
    } else {
        if (situation.busAddress)
            environment.Set("DBUS_SESSION_BUS_ADDRESS", situation.busAddress + home.Path() + "/no-bus");
        result = ChildProcess::Run({SECRET_STORE_PROBE_PATH, "available", "save", "player", "x", "load", "player",
                                    "remove", "player"});
    }
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out), kUnreachable) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Situations, SecretStoreUnreachable,
    ::testing::Values(Unreachable{"BusAddressLeadsNowhere", false, "unix:path="},
                      Unreachable{"NoBusConfigured", false, nullptr},
                      Unreachable{"SessionWithoutSecretService", true, nullptr}),
    [](const ::testing::TestParamInfo<Unreachable>& p) { return std::string(p.param.name); });

}  // namespace
