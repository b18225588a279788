/*
 * Builds the command that starts a Windows program under Wine or Proton, from RunnerSettings and a
 * ProgramFinder that locates executables. ResolveRunner picks the loader or script first.
 * BuildRunnerCommand then adds wrappers, the Proton or Wine entry point, the program and its
 * arguments, sets the environment and fits the result into the launch template. DescribeCommand
 * turns that result into shell-quoted text. The current settings sit in one global guarded by a
 * mutex, which readers copy.
 */
#include "platform/Runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/CommandLine.h"
#include "platform/Environment.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace platform {
namespace {

// Tried between "wine64" and "wine"; an absolute path, so it is checked directly instead of
// searched in PATH.
constexpr const char* kDebianWine = "/usr/lib/wine/wine64";
// Must appear once in the template as a whole word; "x%command%" does not count.
constexpr const char* kCommandPlaceholder = "%command%";

// SetRunnerSettings and CurrentRunnerSettings copy under this lock, so a caller gets a whole
// snapshot even while another thread replaces it.
std::mutex g_settingsLock;
RunnerSettings g_settings;

bool IsExecutableFile(const std::string& path)
{
    struct stat status {};
    // stat follows links, so a link to an executable regular file passes; access checks execute
    // permission for the real user.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string FirstFound(const ProgramFinder& find, std::initializer_list<std::string> candidates)
{
    for (const std::string& candidate : candidates) {
        // Candidates are tried in order and the first found wins, so the order given is the order
        // of preference.
        std::string found = find(candidate);
        if (!found.empty())
            return found;
    }
    return std::string();
}

bool IsVariableName(const std::string& name)
{
    // "_A1" is accepted; "1A", "A-B" and "" are not.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

// Every "NAME=value" line; false on the first line that is not one.
bool ParseVariables(const std::string& text, std::vector<std::pair<std::string, std::string>>* variables)
{
    size_t start = 0;
    // The <= lets a last line without a newline be read; empty text yields one empty line, which
    // is skipped, and the result is true.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A trailing carriage return is removed from each line so that files with CRLF line ends
        // parse.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // Only leading blanks are removed: "  FOO=a=b " gives FOO with the value "a=b ", split at
        // the first '='.
        line.erase(0, first);
        const size_t equals = line.find('=');
        if (equals == std::string::npos || !IsVariableName(line.substr(0, equals)))
            return false;
        variables->emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return true;
}

// Wine turns the arguments into the program's UTF-16 command line through the
// locale: without a UTF-8 one, Japanese text arrives mangled.
bool LocaleIsUtf8()
{
    // The first variable that is set and non-empty decides, in POSIX order: with LC_CTYPE="C" and
    // LANG="en_US.UTF-8", the result is false.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const std::string value = EnvironmentValue(name).value_or(std::string());
        if (value.empty())
            continue;
        return value.find("UTF-8") != std::string::npos || value.find("utf8") != std::string::npos ||
               value.find("UTF8") != std::string::npos || value.find("utf-8") != std::string::npos;
    }
    return false;
}

void SetVariable(std::vector<std::pair<std::string, std::string>>& environment, const std::string& name,
                 const std::string& value)
{
    // An existing name is overwritten in place, so the first position is kept and the last value
    // wins.
    for (auto& entry : environment) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    environment.emplace_back(name, value);
}

// The Wine loader, or the Proton script; 0 or an error code.
int ResolveRunner(const RunnerSettings& settings, const ProgramFinder& find, std::string* runner)
{
    // An empty folder fails with that kind's own error code without any search; Proton accepts
    // only a "proton" directly inside the folder.
    switch (settings.kind) {
    case RunnerKind::SystemWine:
        *runner = FirstFound(find, {"wine64", kDebianWine, "wine"});
        return runner->empty() ? kErrorNoWine : 0;
    case RunnerKind::CustomWine:
        *runner = settings.folder.empty()
                      ? std::string()
                      : FirstFound(find, {JoinPath(settings.folder, "bin/wine64"), JoinPath(settings.folder, "bin/wine")});
        return runner->empty() ? kErrorCustomWineFolder : 0;
    case RunnerKind::Proton:
        *runner = settings.folder.empty() ? std::string() : find(JoinPath(settings.folder, "proton"));
        return runner->empty() ? kErrorProtonFolder : 0;
    }
    // Reached only for a kind outside the listed ones.
    return kErrorNoWine;
}

}  // namespace

std::string FindProgram(const std::string& nameOrPath)
{
    // A name with '/' is checked as given, relative ones from the current folder, and never
    // searched in PATH.
    if (nameOrPath.find(kPathSeparator) != std::string::npos)
        return IsExecutableFile(nameOrPath) ? nameOrPath : std::string();
    // A PATH that is set but empty is not replaced by the default; its one empty entry is skipped,
    // so nothing is found.
    const std::string path = EnvironmentValue("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string directory = path.substr(start, end - start);
        start = end + 1;
        // An empty entry would mean the current folder: never for a runner.
        if (directory.empty() || !IsAbsolutePath(directory))
            continue;
        const std::string candidate = JoinPath(directory, nameOrPath);
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return std::string();
}

std::string FindRunnerProgram(const RunnerSettings& settings, const ProgramFinder& find)
{
    std::string runner;
    return ResolveRunner(settings, find, &runner) == 0 ? runner : std::string();
}

int BuildRunnerCommand(const RunnerSettings& settings, const std::string& program,
                       const std::vector<std::string>& arguments, RunnerCommand* command, const ProgramFinder& find)
{
    std::string runner;
    // The checks run in order (runner, extra variables, template), and the first failure is
    // returned with `command` left untouched.
    if (const int error = ResolveRunner(settings, find, &runner))
        return error;
    std::vector<std::pair<std::string, std::string>> extra;
    if (!ParseVariables(settings.extraVariables, &extra))
        return kErrorExtraVariables;
    std::vector<std::string> templateWords;
    if (!settings.launchTemplate.empty()) {
        templateWords = SplitWindowsCommandLine(settings.launchTemplate);
        // Zero or two placeholders are both refused: the core command must be placed exactly once.
        if (std::count(templateWords.begin(), templateWords.end(), kCommandPlaceholder) != 1)
            return kErrorLaunchTemplate;
    }

    RunnerCommand result;
    std::vector<std::string> core;
    // A wrapper that cannot be found is left out without error; gamemoderun, when present, comes
    // before mangohud.
    if (settings.gamemode) {
        if (std::string wrapper = find("gamemoderun"); !wrapper.empty())
            core.push_back(std::move(wrapper));
    }
    if (settings.mangohud) {
        if (std::string wrapper = find("mangohud"); !wrapper.empty())
            core.push_back(std::move(wrapper));
    }
    auto& environment = result.environment;
    const bool proton = settings.kind == RunnerKind::Proton;
    const std::string umu = proton ? find("umu-run") : std::string();
    // With umu-run the resolved proton script is not put in argv, but it still had to be found
    // above; umu-run gets the Proton folder through PROTONPATH and uses "pfx" inside the prefix.
    if (proton && !umu.empty()) {
        core.push_back(umu);
        SetVariable(environment, "PROTONPATH", settings.folder);
        SetVariable(environment, "GAMEID", "0");
        if (!settings.prefix.empty())
            SetVariable(environment, "WINEPREFIX", JoinPath(settings.prefix, "pfx"));
    } else if (proton) {
        core.push_back(runner);
        core.push_back("run");
        if (!settings.prefix.empty())
            SetVariable(environment, "STEAM_COMPAT_DATA_PATH", settings.prefix);
        // Proton wants to know where Steam is; without Steam the prefix's folder will do.
        const std::string home = EnvironmentValue("HOME").value_or(std::string());
        const std::string steam = home.empty() ? std::string() : JoinPath(home, ".steam/steam");
        SetVariable(environment, "STEAM_COMPAT_CLIENT_INSTALL_PATH",
                    !steam.empty() && DirectoryExists(steam) ? steam : settings.prefix);
    } else {
        core.push_back(runner);
        if (!settings.prefix.empty())
            SetVariable(environment, "WINEPREFIX", settings.prefix);
    }
    core.push_back(program);
    core.insert(core.end(), arguments.begin(), arguments.end());

    // A WINEDEBUG the user already set is kept; otherwise Wine's debug output is turned off.
    if (!EnvironmentValue("WINEDEBUG"))
        SetVariable(environment, "WINEDEBUG", "-all");
    // No Mono or Gecko installer dialogs when the prefix is made.
    SetVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=");
    // Sets LC_ALL=C.UTF-8 only when LocaleIsUtf8 finds no UTF-8 locale.
    if (!LocaleIsUtf8())
        SetVariable(environment, "LC_ALL", "C.UTF-8");
    // Proton only reads opt-out variables, so they are set only when a feature is off; Wine gets
    // both settings explicitly.
    if (proton) {
        if (!settings.esync)
            SetVariable(environment, "PROTON_NO_ESYNC", "1");
        if (!settings.fsync)
            SetVariable(environment, "PROTON_NO_FSYNC", "1");
    } else {
        SetVariable(environment, "WINEESYNC", settings.esync ? "1" : "0");
        SetVariable(environment, "WINEFSYNC", settings.fsync ? "1" : "0");
    }
    if (settings.dxvkHud)
        SetVariable(environment, "DXVK_HUD", "1");
    // Set last, so a user's extra variable overrides any built-in value above.
    for (const auto& [name, value] : extra)
        SetVariable(environment, name, value);

    if (templateWords.empty()) {
        result.argv = std::move(core);
    } else {
        // Template "env FOO=1 %command% --x" with core [wine64, game.exe] gives argv [env, FOO=1,
        // wine64, game.exe, --x].
        for (std::string& word : templateWords) {
            if (word == kCommandPlaceholder)
                result.argv.insert(result.argv.end(), core.begin(), core.end());
            else
                result.argv.push_back(std::move(word));
        }
    }
    *command = std::move(result);
    return 0;
}

std::string DescribeCommand(const RunnerCommand& command)
{
    std::string text;
    auto append = [&text](const std::string& word) {
        if (!text.empty())
            text += ' ';
        // A word made only of these characters is written bare; any other word, the empty one
        // included, is put in single quotes.
        if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                    "_-+=.,/:%@") == std::string::npos) {
            text += word;
            return;
        }
        text += '\'';
        for (const char c : word) {
            // A quote closes the quoted text, adds an escaped quote and reopens it: "it's" becomes
            // 'it'\''s'.
            if (c == '\'')
                text += "'\\''";
            else
                text += c;
        }
        text += '\'';
    };
    // Environment entries come first as NAME=value words, as they would precede the command in a
    // shell.
    for (const auto& [name, value] : command.environment)
        append(name + "=" + value);
    for (const std::string& word : command.argv)
        append(word);
    return text;
}

bool PrefixReady(const RunnerSettings& settings)
{
    // Without a prefix of its own, the default prefix is used and counts as ready.
    if (settings.prefix.empty())
        return true;
    // Proton keeps its Wine prefix in "pfx" inside the compat folder.
    const std::string wine = settings.kind == RunnerKind::Proton ? JoinPath(settings.prefix, "pfx") : settings.prefix;
    // wineboot stamps the prefix when it is done; the wineserver writes
    // system.reg only later, when it ends.
    return FileExists(JoinPath(wine, ".update-timestamp")) || FileExists(JoinPath(wine, "system.reg"));
}

std::string RunnerErrorText(int code)
{
    switch (code) {
    case kErrorNoWine:
        return "no Wine found (install the packages wine and wine64, or set a custom Wine folder)";
    case kErrorCustomWineFolder:
        return "the custom Wine folder holds no bin/wine64 or bin/wine";
    case kErrorProtonFolder:
        return "the Proton folder holds no proton";
    case kErrorLaunchTemplate:
        return "the launch command must hold %command% once";
    case kErrorExtraVariables:
        return "the extra variables must be NAME=value lines";
    case kErrorPrefixCreation:
        return "the Wine prefix could not be set up";
    case kErrorRunnerExited:
        return "the runner ended at once with an error";
    default:
        // Codes other than the runner ones are described by ErrorText.
        return ErrorText(code);
    }
}

void SetRunnerSettings(const RunnerSettings& settings)
{
    const std::lock_guard lock(g_settingsLock);
    g_settings = settings;
}

RunnerSettings CurrentRunnerSettings()
{
    const std::lock_guard lock(g_settingsLock);
    return g_settings;
}

std::string StartReport::DescribeError() const
{
    std::string text = RunnerErrorText(error);
    // Only these two errors come from a runner that ran, so only they carry a meaningful exit
    // code.
    if (error == kErrorRunnerExited || error == kErrorPrefixCreation)
        text += " (exit code " + std::to_string(exitCode) + ")";
    return text;
}

}  // namespace platform
