/*
 * Backs the runner page. It holds the stored runner settings and an edited copy, tells whether
 * they differ, and checks the edit by building a launch command. It also looks for the chosen
 * runner program and reads its version, and removes the prefix folder. The constructor loads
 * through Reload. Save writes only a valid edit and then makes it the stored copy. Every program
 * lookup goes through the injected finder.
 */
#include "settings/RunnerPageLogic.h"

#include <cctype>
#include <tuple>
#include <utility>

#include "platform/Directory.h"
#include "platform/ExecutableKind.h"
#include "platform/FileContent.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "settings/RunnerConfiguration.h"

namespace {

constexpr const char* kGameProgram = "zarn.exe";
// This caps both the bytes taken from the version file and the program output read by CheckRunner.
constexpr size_t kVersionLimit = 4096;

// Everything the player can change; the prefix and the log follow from the folders.
auto Choices(const platform::RunnerSettings& s)
{
    // The tuples hold references, so the comparison reads the live fields; a field missing here
    // never counts as a change.
    return std::tie(s.kind, s.folder, s.gamemode, s.mangohud, s.launchTemplate, s.esync, s.fsync, s.dxvkHud,
                    s.extraVariables);
}

std::string FirstLine(const std::string& text)
{
    // With no newline, find gives npos and the whole text is kept.
    std::string line = text.substr(0, text.find('\n'));
    // Trailing blanks, including a "\r", go first, then leading spaces and tabs: "  wine-8.0\r"
    // becomes "wine-8.0".
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// Proton's "version" file: a build time and the name, "1700000000 proton-8.0-5".
std::string ProtonVersion(const std::string& folder)
{
    const auto first = platform::ReadFirstLine(platform::JoinPath(folder, "version"));
    if (!first)
        return {};
    std::string line = FirstLine(first->substr(0, kVersionLimit));
    const size_t space = line.find(' ');
    // The leading word is dropped only if it is made entirely of digits (space > 0 requires at
    // least one), so "abc 1" stays whole.
    if (space != std::string::npos && space > 0 &&
        line.find_first_not_of("0123456789") == space)
        line = FirstLine(line.substr(space + 1));
    return line;
}

}  // namespace

RunnerPageLogic::RunnerPageLogic(std::string launcherDirectory, std::string dataDirectory,
                                 platform::ProgramFinder find)
    : launcherDirectory_(std::move(launcherDirectory)),
      dataDirectory_(std::move(dataDirectory)),
      find_(std::move(find))
{
    // Stored and edited copies start equal, so a new page is unmodified.
    Reload();
}

bool RunnerPageLogic::Needed(const std::string& launcherDirectory)
{
    // True only for a Windows executable; a missing file or any other kind gives false.
    const auto kind = platform::DetectExecutableKind(platform::JoinPath(launcherDirectory, kGameProgram));
    return kind == platform::ExecutableKind::Windows;
}

bool RunnerPageLogic::GamemodeInstalled() const
{
    // The finder returns an empty string for a program it cannot find.
    return !find_("gamemoderun").empty();
}

bool RunnerPageLogic::MangohudInstalled() const
{
    return !find_("mangohud").empty();
}

bool RunnerPageLogic::IsModified() const
{
    return Choices(settings_) != Choices(stored_);
}

bool RunnerPageLogic::IsValid() const
{
    // The command built with a stand-in for every program fails only on
    // what the player wrote; a Wine not found yet is the check's to tell.
    platform::RunnerSettings written = settings_;
    written.kind = platform::RunnerKind::SystemWine;
    platform::RunnerCommand command;
    const auto anything = [](const std::string& name) { return name; };
    // The finder hands back every name unchanged, so every program counts as found; a result of 0
    // means the command could be built.
    return platform::BuildRunnerCommand(written, "game.exe", {}, &command, anything) == 0;
}

bool RunnerPageLogic::Save()
{
    // An invalid edit never reaches the registry; after a failed write stored_ is unchanged, so
    // the page stays modified.
    if (!IsValid() || !SaveRunnerSettings(settings_))
        return false;
    stored_ = settings_;
    return true;
}

void RunnerPageLogic::Reload()
{
    stored_ = LoadRunnerSettings(launcherDirectory_, dataDirectory_);
    settings_ = stored_;
}

RunnerPageLogic::Check RunnerPageLogic::CheckRunner() const
{
    Check check;
    check.program = platform::FindRunnerProgram(settings_, find_);
    // Nothing was found, so the text names what is missing for the chosen kind.
    if (check.program.empty()) {
        switch (settings_.kind) {
        case platform::RunnerKind::SystemWine:
            check.text = kNoWineText;
            break;
        case platform::RunnerKind::CustomWine:
            check.text = kNoCustomWineText;
            break;
        case platform::RunnerKind::Proton:
            check.text = kNoProtonText;
            break;
        }
        return check;
    }
    check.text = kFoundText;
    // Proton's version comes from its version file, without running anything.
    if (settings_.kind == platform::RunnerKind::Proton) {
        check.version = ProtonVersion(settings_.folder);
        return check;
    }
    // Starting at -1 means a run that reports no exit code gives no version.
    int exitCode = -1;
    const auto output = platform::ProgramOutput(check.program, {"--version"}, kVersionTimeoutMs, kVersionLimit,
                                                &exitCode);
    // A failed run leaves the version empty, but the text still says the program was found.
    if (output && exitCode == 0)
        check.version = FirstLine(*output);
    return check;
}

bool RunnerPageLogic::PrefixExists() const
{
    return platform::IsRealDirectory(settings_.prefix);
}

int RunnerPageLogic::ResetPrefix(const std::function<bool()>& confirmed)
{
    // 0 means there is no text to show.
    if (!confirmed())
        return 0;
    const std::string prefix = platform::WithoutTrailingSeparators(settings_.prefix);
    const std::string parent = platform::ParentOf(prefix);
    // A prefix that is already gone counts as removed.
    if (!platform::EntryExists(prefix))
        return kPrefixRemovedText;
    // Only the launcher's own folder in the data folder: neither the prefix
    // nor the folder holding it may be a link that leads elsewhere.
    if (!platform::IsRealDirectory(prefix) || !platform::IsRealDirectory(parent))
        return kPrefixResetFailedText;
    // Out of the way first, so a removal cut short leaves no half prefix under its name.
    const std::string doomed = platform::JoinPath(parent, "." + platform::FileNameOf(prefix) + ".removing");
    // A leftover from an interrupted reset is removed first, then the prefix is renamed onto it;
    // e.g. .../wine/zarn-<checksum> becomes .../wine/.zarn-<checksum>.removing.
    if (!platform::RemoveTree(doomed) || !platform::RenameReplace(prefix, doomed))
        return kPrefixResetFailedText;
    // If this removal fails, the prefix is already gone from its own name, but the failure text is
    // still shown.
    return platform::RemoveTree(doomed) ? kPrefixRemovedText : kPrefixResetFailedText;
}
