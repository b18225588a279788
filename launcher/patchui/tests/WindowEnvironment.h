#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <QTest>

#include "app/Configuration.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

// A launcher as start-up leaves it, in temporary folders: the game folder,
// the data folder, the user's registry store and runtime folder, the
// servers' addresses. Messages are recorded instead of shown.
class WindowEnvironment : public ::testing::Test {
protected:
    testsupport::TemporaryDirectory root;
    testsupport::ScopedEnvironment environment;
    testui::RecordingUi ui;
    std::string server = root / "server";
    std::string game = root / "game/";
    std::string documents = root / "documents/";

    void SetUp() override
    {
        environment.Set("HOME", root.Path());
        environment.Set("XDG_CONFIG_HOME", root / "config");
        environment.Set("XDG_RUNTIME_DIR", root.Path());
        std::filesystem::create_directories(server);
        std::filesystem::create_directories(game);
        Config() = Configuration();
        Config().launcherDirectory = game;
        Config().dataDirectory = documents;
    }
    void TearDown() override { Config() = Configuration(); }

    // The patch engine's servers (management table) and the list servers
    // (endpoints) at `baseUrl`.
    void Serve(const std::string& baseUrl)
    {
        Config().management.Overwrite("MasterURL", baseUrl);
        Config().management.Overwrite("PatchURL", baseUrl);
        Config().endpoints.SetPatchBase(baseUrl);
    }

    static std::string Write(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Waits, with the windows running, until `condition` holds.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 30000);
    }
};
