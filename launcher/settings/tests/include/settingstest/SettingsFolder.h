#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "script/DirectoryContext.h"
#include "script/Node.h"
#include "settings/UserSettings.h"
#include "support/TemporaryDirectory.h"

namespace settingstest {

// A game folder with its default settings files and a data folder with a
// user.zarn, in a temporary directory, and a settings store loaded from them.
// One store at a time: the script layer finds the data folder through the
// start-up information registered last.
class SettingsFolder {
public:
    // An initialised file as the game leaves it: window mode at 1280 x 720,
    // volumes of 30, surround on, the NXD data only.
    static constexpr const char* kUserFile =
        "Ini = {\n"
        "    Windows = { Width = 1280, Height = 720, Initialized = true, VirtualFullScreen = false },\n"
        "    Config = { Simple = { DrawLevel = 4 }, Screen = { InterfaceSize = 1 },\n"
        "               Sound = { Volume = { Bgm = 30, Se = 30, Voice = 30, Movie = 30 } } },\n"
        "    ConfigR = { ConfigId_057 = 30, ConfigId_058 = 30, ConfigId_059 = 30, ConfigId_060 = 30,\n"
        "                ConfigId_061 = 1 },\n"
        "    Version = 70006,\n"
        "    DataDownload = 0,\n"
        "}\n";

    SettingsFolder()
    {
        std::filesystem::create_directories(data);
        directory.WriteFile("game/data/win32/script/user_intel.zarn", "");
        directory.WriteFile("game/data/win32/script/user_default.zarn",
                            "Ini = { Windows = { Width = 1280, Height = 720 }, DataDownload = 1 }\n");
    }

    // Writes `content` as user.zarn and loads a fresh store from it.
    UserSettings& Load(const std::string& content = kUserFile)
    {
        WriteUserFile(content);
        settings.reset();
        settings = std::make_unique<UserSettings>();
        settings->SetDirectories(game, data);
        settings->SetScreenWidthSource([] { return 1600; });
        settings->LoadSettings();
        return *settings;
    }

    void WriteUserFile(const std::string& content) const { directory.WriteFile("data/user.zarn", content); }
    std::string UserFile() const { return data + "/user.zarn"; }
    std::string DataFile(const std::string& name) const { return data + "/" + name; }

    // The value at `path` in user.zarn as it is on the disk, as text
    // ("nil" when absent).
    std::string OnDisk(const std::string& path) const
    {
        auto context = Mirev::Script::DirectoryContext::Create();
        if (context->DoFileAbsolute(UserFile()) != Mirev::Script::kSucceeded)
            return "unreadable";
        const auto node = context->Find(path);
        if (node->IsBoolean())
            return node->GetBoolean() ? "true" : "false";
        return node->Type() == Mirev::Script::kTypeNil ? "nil" : node->GetString();
    }

    testsupport::TemporaryDirectory directory;
    std::string game = directory / "game";
    std::string data = directory / "data";
    std::unique_ptr<UserSettings> settings;
};

}  // namespace settingstest
