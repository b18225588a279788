#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "app/GameLauncher.h"
#include "auth/AuthBaseUrl.h"
#include "auth/LoginSession.h"
#include "auth/OpenIDManager.h"
#include "host/TextTable.h"
#include "settings/CredentialStore.h"
#include "settings/UserSettings.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

// Names a parameterised case after its "name" member.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& test) const
    {
        return test.param.name;
    }
};

// What the main window works in: a launcher folder and a data folder of
// their own, the per-user folders in the same place, the patch server as a
// real nginx on "www/patch/", the process's records reset, and messages
// recorded instead of shown.
class LauncherEnvironment : public ::testing::Test {
public:
    void SetUp() override
    {
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            std::filesystem::create_directories(dir / name);
            environment.Set(name, dir / name);
        }
        std::filesystem::create_directories(launcherDirectory);
        std::filesystem::create_directories(dataDirectory);
        std::filesystem::create_directories(dir / "www/patch");
        server = std::make_unique<testsupport::NginxServer>(dir / "www");

        Config() = Configuration();
        Config().launcherDirectory = launcherDirectory;
        Config().dataDirectory = dataDirectory;
        Config().endpoints.SetDefaultEndpoints(false);
        Config().endpoints.SetPatchBase(server->Url("patch/"));
        Texts() = TextTable();
        Login() = LoginSession{};
        ReplaceAuthBaseUrl("");
        Settings().SetDirectories(launcherDirectory, dataDirectory);
        Settings().LoadSettings();
        openId = std::make_unique<OpenIDManager>();
        launcher = std::make_unique<GameLauncher>(flags, launcherDirectory, dataDirectory, *openId, Login());
    }

    void ServerVersion(const std::string& text) { dir.WriteFile("www/patch/version.ver", text); }
    void LocalVersion(const std::string& text) { dir.WriteFile("documents/ORMA/ZARNORBIT/version.ver", text); }
    std::string LocalVersionFile() const { return testsupport::ReadWholeFile(dataDirectory + "version.ver"); }

    // Each message as its numbered error code, or else its text number.
    std::vector<int> Shown() const
    {
        std::vector<int> shown;
        for (const Message& message : ui.messages)
            shown.push_back(message.errorCode != 0 ? message.errorCode : message.textNumber);
        return shown;
    }

    testsupport::TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    testui::RecordingUi ui;
    std::string launcherDirectory = dir / "game/";
    std::string dataDirectory = dir / "documents/ORMA/ZARNORBIT/";
    std::unique_ptr<testsupport::NginxServer> server;
    LaunchFlags flags;
    bool hasAvx = true;
    int64_t now = 1700000000;
    MemoryCredentialStore credentials;
    std::unique_ptr<OpenIDManager> openId;
    std::unique_ptr<GameLauncher> launcher;
};
