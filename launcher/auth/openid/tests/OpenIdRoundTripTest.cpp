// The OpenID login from end to end with real processes: a launcher (the
// probe) presses LINE or Twitter, its browser window loads the provider's
// page over HTTPS, the page sends it to the callback protocol, the desktop
// entry the launcher registered starts a second launcher with "-cbauth",
// which hands the URL over through the shared memory, and the first
// launcher goes on. The launcher lives under a path with spaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/NginxServer.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;
namespace fs = std::filesystem;

namespace {

class OpenIdRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            fs::create_directories(dir / name);
            environment.Set(name, dir / name);
        }
        // The game's data folder, as its installation leaves it.
        fs::create_directories(dir / "HOME/Documents/ORMA/ZARNORBIT");
        fs::create_directories(launcherDirectory);
        // The launcher finds its files beside its own executable.
        fs::copy_file(OPENID_PROBE_PATH, launcherDirectory + "zarnlauncher");
        testsupport::WriteRecordingProgram(launcherDirectory + "zarn.exe", dir / "game.record");

        fs::create_directories(dir / "www/auth/v1");
        server = std::make_unique<testsupport::NginxServer>(
            dir / "www", testsupport::NginxServer::Options{
                             .tls = &authority, .extraServerConfig = "location = /auth/v1/auth { default_type text/html; }"});
        dir.WriteFile("ORMA Games/game dir/zarn_deployment.txt", "openIdHost=127.0.0.1:" + std::to_string(server->Port()) + "\n");
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        environment.Set("QT_QPA_PLATFORM", "offscreen");
        environment.Set("QTWEBENGINE_DISABLE_SANDBOX", "1");
        environment.Set("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP"})
            environment.Unset(variable);
    }

    // The provider's page: it sends the browser on to `callback` at once.
    void ProviderSendsTo(const std::string& callback)
    {
        dir.WriteFile("www/auth/v1/auth", "<!DOCTYPE html><title>provider</title><script>location.href = '" +
                                              callback + "';</script>");
    }

    // Runs the launcher, pressing `provider`'s button, to its end.
    std::string RunLauncher(const std::string& provider)
    {
        testsupport::ScopedEnvironment press;
        press.Set("ZARN_PROBE_OPENID", provider);
        ChildProcess launcher({launcherDirectory + "zarnlauncher", "-bm"}, dir / "launcher.log");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (launcher.Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(launcher.Stop(), 0) << ReadWholeFile(dir / "launcher.log");
        return ReadWholeFile(dir / "launcher.log");
    }

    // The game's settings file as the launcher left it.
    std::string SettingsText() const
    {
        return ReadWholeFile(dir / "HOME/Documents/ORMA/ZARNORBIT/user.zarn");
    }

    testsupport::TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    testsupport::TestCertificateAuthority authority;
    std::string launcherDirectory = dir / "ORMA Games/game dir/";
    std::unique_ptr<testsupport::NginxServer> server;
};

TEST_F(OpenIdRoundTrip, TokenReachesTheGameAndTheProviderIsRemembered)
{
    ProviderSendsTo("cis-oidc://callback?result=0&authToken=T0K-1");
    const std::string output = RunLauncher("line");
    // In this order, whatever the web engine logs in between.
    const size_t main = output.find("main\n");
    const size_t continued = output.find("continue\n");
    ASSERT_NE(main, std::string::npos) << output;
    ASSERT_NE(continued, std::string::npos) << output;
    EXPECT_LT(main, continued);
    EXPECT_LT(continued, output.find("done\n")) << output;
    EXPECT_EQ(output.find("message"), std::string::npos) << output;
    EXPECT_EQ(server->RequestCount("/auth/v1/auth"), 1u);

    const auto game = testsupport::AwaitRecording(dir / "game.record");
    ASSERT_TRUE(game) << output;
    EXPECT_EQ(game->program, launcherDirectory + "zarn.exe");
    const auto optoken = std::find(game->arguments.begin(), game->arguments.end(), "-optoken");
    ASSERT_NE(optoken, game->arguments.end());
    ASSERT_NE(optoken + 1, game->arguments.end());
    EXPECT_EQ(*(optoken + 1), "T0K-1");

    // "Ini.Config.OpenIDKind" in the game's settings file, whichever way the table is spaced.
    const std::string settings = SettingsText();
    const size_t key = settings.find("OpenIDKind");
    ASSERT_NE(key, std::string::npos) << settings;
    const size_t value = settings.find_first_not_of(" =", key + std::string("OpenIDKind").size());
    EXPECT_EQ(settings.substr(value, 1), "1") << settings;
}

TEST_F(OpenIdRoundTrip, RefusalsShowTheirMessageAndStartNothing)
{
    const struct {
        const char* provider;
        const char* callback;
        const char* detail;  // of error 108; empty: nothing is shown
    } cases[] = {
        {"twitter", "cis-oidc://callback?result=103", ""},
        {"line", "cis-oidc://callback?result=0", "(result=0)"},
        {"twitter", "cis-oidc://callback?result=7&authToken=x", "(result=7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        ProviderSendsTo(c.callback);
        const std::string output = RunLauncher(c.provider);
        EXPECT_NE(output.find("main\n"), std::string::npos) << output;
        EXPECT_NE(output.find("done\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("continue"), std::string::npos) << output;
        if (*c.detail) {
            EXPECT_NE(output.find("message 108 "), std::string::npos) << output;
            EXPECT_NE(output.find(c.detail), std::string::npos) << output;
        } else {
            EXPECT_EQ(output.find("message"), std::string::npos) << output;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "game.record"));
}

}  // namespace
