#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/Algorithm/Function.h"
#include "foundation/Directories/StartUpInformation.h"
#include "script/DirectoryContext.h"
#include "settings/CredentialStore.h"
#include "settings/SettingKeys.h"

// The launch flags the settings depend on; the start-up code fills them.
struct SettingsEdition {
    bool steam = false;
    bool store = false;
    bool epic = false;
    bool noCheck = false;  // "-nc", kept in the settings as Ini.IsNC
};

// The settings the launcher shares with the game: the table Ini of user.zarn
// in the data folder. It loads the file, fills in defaults, migrates older
// files and offers typed reads and writes; the whole table is written back,
// so the game's own keys survive. It also owns the launcher's start-up
// information, whose data folder the script layer reads and writes files in.
//
// Saved passwords never go into a settings file: the value of
// Ini.Login.Password is kept in the credential store under
// kPasswordStoreAccount, and the table holds an empty string in its place. A
// clear-text password an older launcher left in user.zarn moves to the store
// when the file is loaded or saved. Like every other setting, a new password
// (written, imported or found in clear text) reaches the store only when the
// settings are saved: until then it lives in memory, and LoadSettings ("leave
// without saving") brings the saved one back.
//
// One object serves the whole launcher (Settings()); it has no lock, its users
// all run on the user-interface thread.
class UserSettings {
public:
    static constexpr int kCurrentVersion = 70006;
    static constexpr const char* kSettingsFileName = "user.zarn";
    static constexpr const char* kExportFileName = "zarn_spec_log.txt";
    static constexpr const char* kClientRoot = "client";
    static constexpr const char* kTableName = "Ini";
    static constexpr const char* kPasswordStoreAccount = "zarnlauncher/Ini.Login.Password";

    struct WindowSize {
        int width;
        int height;
        friend bool operator==(const WindowSize&, const WindowSize&) = default;
    };
    // The window sizes the launcher accepts and offers, in the order offered.
    static constexpr std::array<WindowSize, 13> kSizeList{{
        {1280, 720}, {1280, 800}, {1366, 768}, {1440, 900}, {1600, 900}, {1680, 1050}, {1920, 1080},
        {1920, 1200}, {1920, 1440}, {2560, 1440}, {2560, 1600}, {2560, 1920}, {3840, 2160},
    }};

    // Game languages; the index of the stored code goes to the pre-download
    // program.
    static constexpr std::array<std::string_view, 12> kLanguageCodes{
        "Ja", "Am", "Gb", "Fr", "De", "Es", "It", "Ko", "Ch", "Tw", "Sg", "Th",
    };

    // Draw keys (below "Ini.Config.Draw.") with their value at levels 1 to 6.
    using PresetValue = std::variant<int, bool, std::string_view>;
    struct PresetRow {
        std::string_view key;
        std::array<PresetValue, 6> levels;
    };
    struct PresetExtra {
        std::string_view key;
        PresetValue value;
    };
    static const std::array<PresetRow, 14> kDrawPresets;
    // Written by level 6 only; lower levels leave these as they are.
    static const std::array<PresetExtra, 5> kTopLevelExtras;

    using ScreenWidthSource = Mirev::Algorithm::FxnHolder<int>;

    UserSettings();
    virtual ~UserSettings();
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    // The launcher's directory and the per-user data folder; LoadSettings
    // takes them over into the start-up information.
    void SetDirectories(std::string launcherDirectory, std::string dataDirectory);
    void SetEdition(const SettingsEdition& edition) { edition_ = edition; }
    // Where the saved password goes; an in-memory store until one is given.
    void SetCredentialStore(std::shared_ptr<CredentialStore> store);
    // The primary screen's width, as the windows know it; an empty source
    // asks the platform (for programs without windows). 0 means unknown.
    void SetScreenWidthSource(ScreenWidthSource source) { screenWidth_ = std::move(source); }

    // Reads user.zarn into a fresh context (dropping unsaved changes), resets
    // a missing or invalid file to the defaults, migrates older files and
    // writes the result back.
    void LoadSettings();
    // The game's default files plus the launcher's fixed values; the login
    // data and the OpenID choice are kept. Saves.
    void ResetToDefaults();
    // Writes Ini to user.zarn; true once the file is replaced. Clears the
    // modified flag whatever the result.
    bool SaveSettings();

    // Values of the wrong type read as absent: false, 0, nothing.
    bool ReadBool(const std::string& key);
    // The number clamped into min..max; 0 when absent, even outside the range.
    int ReadInt(const std::string& key, int min, int max);
    std::optional<std::string> ReadString(const std::string& key);
    // Ini.Config.Draw.ShaderLevel clamped to 0..2, or else the older boolean
    // ShaderQuality as 1 or 0; nothing when neither is there.
    std::optional<int> ReadShaderLevel();
    bool HasKey(const std::string& key);

    bool ReadBool(SettingKeys::BoolKey key) { return ReadBool(key.path); }
    int ReadInt(SettingKeys::IntKey key) { return ReadInt(key.path, key.min, key.max); }
    std::optional<std::string> ReadString(SettingKeys::StringKey key) { return ReadString(key.path); }

    // Assign at the key's path, creating missing tables; set the modified flag.
    void WriteBool(const std::string& key, bool value);
    void WriteInt(const std::string& key, int value);
    void WriteString(const std::string& key, const std::string& value);

    void WriteBool(SettingKeys::BoolKey key, bool value) { WriteBool(key.path, value); }
    void WriteInt(SettingKeys::IntKey key, int value) { WriteInt(key.path, value); }
    void WriteString(SettingKeys::StringKey key, const std::string& value) { WriteString(key.path, value); }

    bool IsModified() const { return modified_; }

    // Writes Ini with empty account and password to kExportFileName in the
    // data folder, for support; memory and the modified flag stay as they were.
    bool ExportSettings();
    // Runs kExportFileName over the current settings; true when it ran
    // without error. The modified flag is not touched. A password the file
    // sets (an export's is empty) replaces the saved one at the next save.
    bool ImportSettings();

    // Writes the Draw keys of level 1..6 (other levels write nothing). The
    // caller writes the DrawLevel itself.
    void ApplyDrawPreset(int level);

    // Index of the stored language code in kLanguageCodes; 0 when absent or
    // unknown (the match is case-sensitive).
    int LanguageIndex();
    static int LanguageIndexOf(std::string_view code);
    static bool IsListedSize(WindowSize size);

    // With a trailing "/".
    const std::string& LauncherDirectory() const { return launcherDirectory_; }
    const std::string& DataDirectory() const { return dataDirectory_; }
    const std::string& LogDirectory() const { return logDirectory_; }
    std::string ScriptDirectory() const;

    Mirev::Directories::StartUpInformation& StartUpInformation() { return startUp_; }
    // The context of the last LoadSettings; nothing before the first.
    Mirev::Script::DirectoryContext* ScriptContext() const { return context_.Get(); }

private:
    Mirev::SmartPointer::SharedPtr<Mirev::Script::Node> Find(const std::string& key);
    // Steps of LoadSettings before the file is read: fresh context, folders, roots.
    void PrepareContext();
    bool CanUseDataFolder() const;
    bool DataFolderReachable() const;
    const char* DefaultFileName() const;
    bool IsPasswordKey(const std::string& key) const;
    void StorePassword(const std::string& secret);
    void MoveClearTextPassword();
    void CommitPassword();
    void WriteValue(const std::string& key, const PresetValue& value);

    Mirev::Directories::StartUpInformation startUp_;
    Mirev::SmartPointer::SharedPtr<Mirev::Script::DirectoryContext> context_;
    std::shared_ptr<CredentialStore> credentials_;
    ScreenWidthSource screenWidth_;
    // The password the next save gives the store ("" removes the saved one);
    // nothing when it is to stay as it is.
    std::optional<std::string> pendingPassword_;
    SettingsEdition edition_;
    std::string launcherDirectory_;
    std::string dataDirectory_;
    std::string logDirectory_;
    bool modified_ = false;
};

// The launcher's one settings object.
UserSettings& Settings();
