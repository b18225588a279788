/*
 * Runs the settings subcommand: Parse checks the words and options, then RunSettings loads the
 * user settings from the two given folders and carries out one action on them. Parse accepts only
 * the actions load, get, set, export and import, each with its exact number of operands, so the
 * dispatch can index `words` without further checks. The credential store is memory-only and is
 * attached before loading, so any password that loading hands to the store disappears when the
 * process ends. Set picks the stored type from the text of VALUE and always saves afterwards,
 * while import saves only after it succeeds.
 */
#include "SettingsCommand.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "ExitCodes.h"
#include "platform/FileSystem.h"
#include "script/KeyPath.h"
#include "script/Node.h"
#include "settings/UserSettings.h"

namespace zarntool {
namespace {

// UsageError prints this text after each reason, so a single mistake also shows the full syntax.
constexpr const char* kUsage =
    "usage: zarntool settings --launcher-dir DIR --data-dir DIR ACTION\n"
    "  ACTION: load | get KEY | set [--string] KEY VALUE | export | import\n"
    "  Every action first loads the settings as the launcher does at start-up, which\n"
    "  writes user.zarn. VALUE is true, false, a number, or else a string; --string\n"
    "  keeps it a string.\n";

// Parse fills this; RunSettings reads it only after Parse has returned null.
struct SettingsOptions {
    std::string launcherDirectory, dataDirectory;
    bool forceString = false;
    std::vector<std::string> words;  // the action and its operands
};

// Prints the reason first and the usage after it, and returns kExitUsage so the caller can exit
// with it directly.
int UsageError(const char* message)
{
    std::fprintf(stderr, "zarntool settings: %s\n%s", message, kUsage);
    return kExitUsage;
}

// Fills `options`; the message of what is wrong otherwise.
const char* Parse(const std::vector<std::string>& arguments, SettingsOptions& options)
{
    // After a bare "--", every word is an operand, so "set -- KEY --odd" keeps "--odd" as the
    // value.
    bool operandsOnly = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // rfind at position 0 is a prefix test, so only a leading double dash marks an option;
        // "-5" counts as an operand and a negative number needs no "--".
        if (operandsOnly || argument.rfind("--", 0) != 0) {
            options.words.push_back(argument);
        } else if (argument == "--") {
            operandsOnly = true;
        } else if (argument == "--string") {
            options.forceString = true;
        } else if (argument == "--launcher-dir" || argument == "--data-dir") {
            // An option that ends the list has no value and is refused; if an option is repeated,
            // the later value overwrites the earlier one.
            if (i + 1 >= arguments.size())
                return "a directory option needs a value";
            (argument == "--launcher-dir" ? options.launcherDirectory : options.dataDirectory) = arguments[++i];
        } else {
            return "unknown option";
        }
    }
    // The checks run in this order, so a command with no folders and no action reports the folders
    // first.
    if (options.launcherDirectory.empty() || options.dataDirectory.empty())
        return "--launcher-dir and --data-dir are required";
    if (options.words.empty())
        return "no action given";
    const std::string& action = options.words[0];
    const size_t operands = options.words.size() - 1;
    // Operands are the words after the action: "get a b" has 2 and fails, while "set k v" has
    // exactly 2 and passes.
    const bool countRight = ((action == "load" || action == "export" || action == "import") && operands == 0) ||
                            (action == "get" && operands == 1) || (action == "set" && operands == 2);
    if (action != "load" && action != "get" && action != "set" && action != "export" && action != "import")
        return "unknown action";
    if (!countRight)
        return "wrong number of operands for the action";
    // The flag is collected wherever it appears before "--", even in front of the action word, so
    // it is checked here against the action.
    if (options.forceString && action != "set")
        return "--string goes with set only";
    // The script layer walks no deeper; without this a set would seem to work.
    if ((action == "get" || action == "set") && Mirev::Script::KeyPath(options.words[1]).TooDeep()) {
        // Static, so the returned pointer stays valid after Parse returns; the text is built once
        // from kMaxSegments.
        static const std::string tooDeep =
            "a key has at most " + std::to_string(Mirev::Script::KeyPath::kMaxSegments) + " parts separated by dots";
        return tooDeep.c_str();
    }
    return nullptr;
}

// from_chars must consume the whole text, and it skips no spaces and takes no leading '+', so
// "1.5x", " 3" and "+3" all give nothing and Set stores them as strings; "inf" and "nan" parse but
// are then refused by isfinite.
std::optional<double> Number(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whole and within int range: 3.0 passes, 3.5 fails, and 3e9 fails because it is above 2147483647,
// so Set takes the fractional path for it.
bool IsInt(double value)
{
    return value == std::trunc(value) && value >= std::numeric_limits<int>::min() &&
           value <= std::numeric_limits<int>::max();
}

// Prints the value and returns success; a nil node counts as absent and prints nothing. Booleans
// print as true or false, and every other type prints through GetString.
int Get(UserSettings& settings, const std::string& key)
{
    // The password's value is in the credential store, not in the table.
    if (key == SettingKeys::kPassword.path) {
        const auto password = settings.ReadString(key);
        if (!password)
            return kExitFailure;
        std::printf("%s\n", password->c_str());
        return kExitSuccess;
    }
    const auto node = settings.ScriptContext()->Find(key);
    switch (node->Type()) {
    case Mirev::Script::kTypeNil:
        return kExitFailure;
    case Mirev::Script::kTypeBoolean:
        std::printf("%s\n", node->GetBoolean() ? "true" : "false");
        return kExitSuccess;
    default:
        std::printf("%s\n", node->GetString().c_str());
        return kExitSuccess;
    }
}

int Set(UserSettings& settings, const std::string& key, const std::string& value, bool forceString)
{
    // A password is text whatever it looks like, so it always takes the store's way.
    forceString = forceString || key == SettingKeys::kPassword.path;
    // The literal check comes first and is case-sensitive: "true" becomes a bool, while "True"
    // fails the number test and becomes a string.
    const auto number = forceString ? std::nullopt : Number(value);
    if (!forceString && (value == "true" || value == "false")) {
        settings.WriteBool(key, value == "true");
    } else if (number && IsInt(*number)) {
        settings.WriteInt(key, static_cast<int>(*number));
    } else if (number) {
        // The game keeps some fractions; the store writes whole numbers only.
        settings.ScriptContext()->Find(key)->SetNumber(static_cast<float>(*number));
    } else {
        // A password also arrives here, because forceString is set for it above.
        settings.WriteString(key, value);
        if (key == SettingKeys::kPassword.path && !value.empty())
            std::fprintf(stderr, "zarntool settings: this tool keeps no passwords; %s stays empty\n", key.c_str());
    }
    // Every kind of value is saved at once, so a successful set leaves user.zarn rewritten.
    if (!settings.SaveSettings()) {
        std::fprintf(stderr, "zarntool settings: cannot write %s\n",
                     platform::JoinPath(settings.DataDirectory(), UserSettings::kSettingsFileName).c_str());
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace

// Parse runs before the settings are touched, so wrong arguments leave the folders alone. The
// folders and the credential store must be set before LoadSettings, because loading is what reads
// and rewrites user.zarn.
int RunSettings(const std::vector<std::string>& arguments)
{
    SettingsOptions options;
    if (const char* problem = Parse(arguments, options))
        return UsageError(problem);

    // The tool has no credential store of its own: a password lives only as
    // long as the process, so it is never written anywhere by this tool.
    auto credentials = std::make_shared<MemoryCredentialStore>();
    UserSettings settings;
    settings.SetDirectories(options.launcherDirectory, options.dataDirectory);
    settings.SetCredentialStore(credentials);
    settings.LoadSettings();
    // The store starts empty, so anything in it now was put there by loading.
    if (!credentials->Empty()) {
        std::fprintf(stderr,
                     "zarntool settings: user.zarn held a password in clear text; it has been removed and\n"
                     "  is not kept by this tool, so it must be entered again in the launcher\n");
    }

    // Parse has guaranteed that this word exists and that the operand count fits the action.
    const std::string& action = options.words[0];
    if (action == "load")
        return kExitSuccess;
    if (action == "get")
        return Get(settings, options.words[1]);
    if (action == "set")
        return Set(settings, options.words[1], options.words[2], options.forceString);
    // Parse allows only five actions, so past this point the action is export or import; the path
    // is used only in error messages.
    const std::string path = platform::JoinPath(settings.DataDirectory(), UserSettings::kExportFileName);
    if (action == "export") {
        if (!settings.ExportSettings()) {
            std::fprintf(stderr, "zarntool settings: cannot write %s\n", path.c_str());
            return kExitFailure;
        }
        return kExitSuccess;
    }
    // An import only changes memory; the tool keeps it by saving.
    if (!settings.ImportSettings()) {
        std::fprintf(stderr, "zarntool settings: cannot read or run %s\n", path.c_str());
        return kExitFailure;
    }
    if (!settings.SaveSettings()) {
        std::fprintf(stderr, "zarntool settings: cannot write %s\n",
                     platform::JoinPath(settings.DataDirectory(), UserSettings::kSettingsFileName).c_str());
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace zarntool
