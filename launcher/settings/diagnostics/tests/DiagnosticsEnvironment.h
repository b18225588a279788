#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <QTest>

#include "app/Configuration.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

// A launcher as start-up leaves it, in temporary folders whose names hold
// blanks: the game folder and the data folder. Messages are recorded.
class DiagnosticsEnvironment : public ::testing::Test {
protected:
    testsupport::TemporaryDirectory root;
    testsupport::ScopedEnvironment environment;
    testui::RecordingUi ui;
    std::string game = root / "Zarn Game/";
    std::string data = root / "Zarn Data/";

    void SetUp() override
    {
        environment.Set("HOME", root.Path());
        environment.Set("XDG_CONFIG_HOME", root / "config");
        environment.Set("XDG_RUNTIME_DIR", root.Path());
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(data);
        Config() = Configuration();
        Config().launcherDirectory = game;
        Config().dataDirectory = data;
    }
    void TearDown() override { Config() = Configuration(); }

    // Waits, with the windows running, until `condition` holds.
    static bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }
};
