/*
 * Turns the launcher's command line and the files in its directory into LaunchFlags. Switches are
 * matched piece by piece after splitting at single spaces. The edition file decides overseas, and
 * for overseas installs a marker library picks the store, Steam or Epic edition.
 */
#include "app/LaunchFlags.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "host/TextLines.h"
#include "platform/FileContent.h"
#include "platform/FileSystem.h"

// Every space ends a piece, so two spaces give an empty piece and an empty line gives one empty
// piece; the result is never empty.
std::vector<std::string> SplitAtSingleSpaces(const std::string& commandLine)
{
    std::vector<std::string> pieces;
    size_t begin = 0;
    while (true) {
        const size_t space = commandLine.find(' ', begin);
        pieces.push_back(commandLine.substr(begin, space - begin));
        if (space == std::string::npos)
            return pieces;
        begin = space + 1;
    }
}

void ApplySwitches(const std::string& commandLine, LaunchFlags& flags)
{
    const std::pair<const char*, bool LaunchFlags::*> switches[] = {
        {"-noupdate", &LaunchFlags::noUpdate}, {"-nc", &LaunchFlags::noCheck},
        {"-ForceUpdateLauncher", &LaunchFlags::forceLauncherUpdate}, {"-steam", &LaunchFlags::steam},
        {"-win10", &LaunchFlags::store}, {"-epic", &LaunchFlags::epic},
    };
    static constexpr std::string_view kPasswordSwitch = "-AUTH_PASSWORD=";

    const std::vector<std::string> arguments = SplitAtSingleSpaces(commandLine);
    bool passwordFound = false;
    for (const std::string& argument : arguments) {
        // What a debugger would have shown; it never carries the password.
        if (!argument.empty() && argument.find(kPasswordSwitch) == std::string::npos)
            std::clog << "zarnlauncher: argument " << argument << '\n';
        for (const auto& [name, flag] : switches) {
            // The match is exact and case-sensitive, so "-Steam" sets nothing.
            if (argument == name)
                flags.*flag = true;
        }
        // Only the first argument holding the password switch counts; its value is whatever
        // follows the switch, even if text comes before it.
        if (const size_t at = argument.find(kPasswordSwitch); !passwordFound && at != std::string::npos) {
            flags.platformPassword = argument.substr(at + kPasswordSwitch.size());
            passwordFound = true;
        }
    }
    // Bare mode needs the whole command line to be exactly "-bm".
    if (commandLine == "-bm")
        flags.bareMode = true;
}

bool EditionFileSelectsOverseas(const std::string& path)
{
    // Written on Windows, the file may end its lines with CR LF.
    const std::string content = platform::ReadWholeFile(path).value_or(std::string());
    const auto lines = SplitLines(content);
    // A missing file reads as empty text, so the edition stays domestic.
    return std::find(lines.begin(), lines.end(), "na") != lines.end();
}

void ApplyEditionFiles(const std::string& launcherDirectory, LaunchFlags& flags)
{
    if (!flags.overseas)
        return;
    const std::pair<const char*, bool LaunchFlags::*> markers[] = {
        {"xgaming.dll", &LaunchFlags::store},
        {"steam_api64.dll", &LaunchFlags::steam},
        {"eos_gaming.dll", &LaunchFlags::epic},
    };
    // The first marker file found wins and the others are not checked, so store takes precedence
    // over Steam, and Steam over Epic.
    for (const auto& [file, flag] : markers) {
        if (platform::FileExists(platform::JoinPath(launcherDirectory, file))) {
            flags.*flag = true;
            return;
        }
    }
}
