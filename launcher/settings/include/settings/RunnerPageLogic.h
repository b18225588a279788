#pragma once

#include <functional>
#include <string>

#include "platform/Runner.h"

// What the Wine page of the settings dialog shows and writes: how the game,
// a Windows program, starts here (System Wine, a Wine build's folder or
// Proton), its prefix, the wrappers and toggles, the launch command and the
// extra variables. The choices live in the launcher's per-user registry
// file (RunnerConfiguration), not in the game's settings: the page changes
// them in memory and Save stores them with the dialog's other pages.
class RunnerPageLogic {
public:
    // Texts the page shows, by number.
    static constexpr int kFoundText = 695;  // the program found and its version, as two "%s"
    static constexpr int kNoWineText = 696;
    static constexpr int kNoCustomWineText = 697;
    static constexpr int kNoProtonText = 698;
    static constexpr int kUnknownVersionText = 699;
    static constexpr int kPrefixResetQuestion = 703;
    static constexpr int kPrefixRemovedText = 704;
    static constexpr int kPrefixResetFailedText = 705;
    static constexpr int kInvalidText = 715;
    // How long a Wine build may take to tell its version.
    static constexpr int kVersionTimeoutMs = 3000;

    // `launcherDirectory` holds the game; the prefix and the log live in
    // `dataDirectory`. `find` looks programs up (tests pass their own).
    RunnerPageLogic(std::string launcherDirectory, std::string dataDirectory,
                    platform::ProgramFinder find = platform::FindProgram);

    // Whether the page is needed at all: the game here is a Windows program.
    static bool Needed(const std::string& launcherDirectory);

    const platform::RunnerSettings& Settings() const { return settings_; }
    void ChooseKind(platform::RunnerKind kind) { settings_.kind = kind; }
    void SetFolder(const std::string& folder) { settings_.folder = folder; }
    void SetEsync(bool on) { settings_.esync = on; }
    void SetFsync(bool on) { settings_.fsync = on; }
    void SetDxvkHud(bool on) { settings_.dxvkHud = on; }
    void SetGamemode(bool on) { settings_.gamemode = on; }
    void SetMangohud(bool on) { settings_.mangohud = on; }
    void SetLaunchCommand(const std::string& command) { settings_.launchTemplate = command; }
    void SetVariables(const std::string& lines) { settings_.extraVariables = lines; }

    // The wrappers offered only when installed.
    bool GamemodeInstalled() const;
    bool MangohudInstalled() const;

    // Changed since loading or the last Save.
    bool IsModified() const;
    // The launch command holds %command% once and every variable line is
    // NAME=value; else the game would not start with these settings.
    bool IsValid() const;
    // Stores the choices; false when they are not valid or cannot be written.
    bool Save();
    // Drops the changes: the stored choices again.
    void Reload();

    // What the chosen runner is: the program found (empty: none), the text
    // telling it and, when found, its version.
    struct Check {
        std::string program;
        std::string version;  // empty when it could not be told
        int text = 0;         // kFoundText or the reason nothing was found
    };
    // Runs the Wine build for its version (at most kVersionTimeoutMs) or
    // reads Proton's version file. Blocks while it runs.
    Check CheckRunner() const;

    const std::string& PrefixFolder() const { return settings_.prefix; }
    bool PrefixExists() const;
    // Asks `confirmed` first; then removes the installation's prefix, the one
    // the launcher made in the data folder, and nothing else: no link is
    // followed out of it. The text to show afterwards, 0 when nothing was
    // asked or the player said no.
    int ResetPrefix(const std::function<bool()>& confirmed);

private:
    std::string launcherDirectory_;
    std::string dataDirectory_;
    platform::ProgramFinder find_;
    platform::RunnerSettings settings_;
    platform::RunnerSettings stored_;
};
