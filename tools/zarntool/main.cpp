// zarntool: support commands for operators, one subcommand per task.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "FetchCommand.h"
#include "JsonCommand.h"
#include "ListDownloadCommand.h"
#include "LoginCommand.h"
#include "PatchCommand.h"
#include "ProgressReporter.h"
#include "PublishCommand.h"
#include "RateLimitOption.h"
#include "RunCommand.h"
#include "SettingsCommand.h"
#include "SignatureOptions.h"
#include "VerifyCommand.h"

namespace {

using Arguments = std::vector<std::string>;
using zarntool::TransferOptions;
// SIZE_MAX, which no real argument count can equal; it turns off main's count check for that
// command.
constexpr size_t kOptions = static_cast<size_t>(-1);

// Which of the progress switches a command takes.
enum class Progress { None, Styles, StylesOrEvents };

// One row of the dispatch table: main matches `name`, removes the shared switches the flags ask
// for, checks the count, and then calls `run`.
struct Command {
    const char* name;
    const char* arguments;
    const char* summary;
    size_t argumentCount;  // kOptions: the command reads its own options
    // The lambdas in kCommands adapt each command's own signature and ignore TransferOptions where
    // the command has no use for it.
    int (*run)(const Arguments&, const TransferOptions&);
    bool limitsRate = false;  // takes --limit-rate BYTES[K|M]
    bool checksSignatures = false;  // takes --deployment FILE [--data-dir DIR]
    Progress progress = Progress::None;  // takes --json | --quiet [| --events]
};

// Searched in order by exact name, and listed by Usage in the same order. The fixed counts (fetch
// 2, json 1, list-download 4, login 2) are compared with what remains after the shared switches
// are taken.
const Command kCommands[] = {
    {"fetch", "[--limit-rate BYTES[K|M]] [--json | --quiet] URL FILE",
     "download URL into FILE and print its MD5; the progress goes to stderr, or with\n"
     "      --json as JSON objects on stdout, one a second and a final one with the MD5",
     2, [](const Arguments& a, const TransferOptions& p) { return zarntool::RunFetch(a[0], a[1], p); }, true, false,
     Progress::Styles},
    {"json", "FILE",
     "read FILE as the launcher reads the authentication service's answers and print it\n"
     "      on one line; a fault is shown with its line, column and offset, counted from 0",
     1, [](const Arguments& a, const TransferOptions&) { return zarntool::RunJson(a[0]); }},
    {"list-download", "[--limit-rate BYTES[K|M]] [--json | --quiet | --events]\n"
                      "      [--deployment FILE [--data-dir DIR]] LIST_URL LIST_PATH BASE_URL DIR",
     "fetch the list at LIST_URL into LIST_PATH, then download from BASE_URL\n"
     "      into DIR every listed file that is missing or differs; with the launcher's\n"
     "      deployment file its pinned keys are required of the list (and the replay\n"
     "      store of data folder DIR kept); --events prints every event of the\n"
     "      download as a line instead of the progress",
     4,
     [](const Arguments& a, const TransferOptions& p) { return zarntool::RunListDownload(a[0], a[1], a[2], a[3], p); },
     true, true, Progress::StylesOrEvents},
    {"login", "URL ACCOUNT",
     "log in to the authentication service at base URL (e.g. https://HOST/auth/v1/) as\n"
     "      ACCOUNT with the password from the first line of standard input; prints the\n"
     "      result code, the user ID and whether a one-time password is required",
     2, [](const Arguments& a, const TransferOptions&) { return zarntool::RunLogin(a[0], a[1]); }},
    {"patch", "--patch-url URL --master-url URL --dir DIR [--list NAME] [--threads N]\n"
              "      [--check-threads N] [--segments N] [--split-size BYTES] [--retries N]\n"
              "      [--timeout MS] [--full] [--second-dir DIR] [--timings] [--json | --quiet]\n"
              "      [--deployment FILE [--data-dir DIR]]",
     "bring DIR up to the patch list with the patch engine; exits with its result code;\n"
     "      --limit-rate BYTES[K|M] caps the download rate; --deployment requires the\n"
     "      list to be signed as the launcher with that deployment file does",
     kOptions, [](const Arguments& a, const TransferOptions& p) { return zarntool::RunPatch(a, p); }, true, true,
     Progress::Styles},
    {"publish", "DIR --key SECRETKEY",
     "sign every list below the server tree DIR (management_beta.txt, version.ver,\n"
     "      launcherlist.txt, patchlist*.txt) with minisign, writing FILE.minisig beside each;\n"
     "      the key is made without a passphrase (minisign -G -W)",
     kOptions, [](const Arguments& a, const TransferOptions&) { return zarntool::RunPublish(a); }},
    {"run", "[--runner system|custom=DIR|proton=DIR] [--prefix DIR] [--data-dir DIR] [--dir DIR]\n"
            "      PROGRAM [COMMAND LINE]",
     "start PROGRAM as the launcher starts the game (a Windows program through Wine or\n"
     "      Proton), print the command used, wait, and exit with the program's exit code\n"
     "      (127 when it cannot start)",
     kOptions, [](const Arguments& a, const TransferOptions&) { return zarntool::RunProgram(a); }},
    {"settings", "--launcher-dir DIR --data-dir DIR (load | get KEY | set [--string] KEY VALUE\n"
                 "      | export | import)",
     "load the user settings in DIR as the launcher does, then read, change, export or\n"
     "      import them; get exits with 1 when the key is absent",
     kOptions, [](const Arguments& a, const TransferOptions&) { return zarntool::RunSettings(a); }},
    {"verify", "FILE (--key PUBKEY | --key-file FILE.pub)...",
     "check FILE against FILE.minisig as the launcher checks a list: signed by one of the\n"
     "      keys, unchanged, naming FILE and a timestamp; exits 1 with the reason when not",
     kOptions, [](const Arguments& a, const TransferOptions&) { return zarntool::RunVerify(a); }},
};

// Help also ends here, so it exits with kExitUsage like a mistake.
int Usage()
{
    std::fprintf(stderr, "usage: zarntool COMMAND ARGUMENTS...\n\ncommands:\n");
    for (const Command& command : kCommands)
        std::fprintf(stderr, "  %s %s\n      %s\n", command.name, command.arguments, command.summary);
    std::fprintf(stderr,
                 "\nexit codes: 0 success, 1 failure, 2 wrong arguments; list-download exits with the\n"
                 "kind of its final event (9 to 15) when not everything arrived; patch exits with its\n"
                 "result code when below 100, an HTTP status 4xx as 100 + xx, 500 to 554 as 200 + xx,\n"
                 "any other code as 255 (the output always holds the full result code)\n");
    return zarntool::kExitUsage;
}

// Matches only the exact words "--help" and "-h".
bool AsksForHelp(const Arguments& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string name = argv[1];
    Arguments arguments(argv + 2, argv + argc);
    // Only the command word is checked here, so "zarntool --help" lists every command; "zarntool
    // fetch --help" is caught below, once the command has been found.
    if (AsksForHelp({name}))
        return Usage();
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        // A fresh TransferOptions for each run, filled only by the switches this command takes.
        TransferOptions transfer;
        // Rate limit, then signatures, then progress; each takes its switches before counting, and
        // a failure exits with kExitUsage without printing the usage text.
        if (command.limitsRate && !zarntool::TakeRateLimit(command.name, arguments, transfer.rateLimit))
            return zarntool::kExitUsage;
        if (command.checksSignatures && !zarntool::TakeSignatureOptions(command.name, arguments))
            return zarntool::kExitUsage;
        if (command.progress != Progress::None &&
            !zarntool::TakeProgressOptions(command.name, arguments, command.progress == Progress::StylesOrEvents,
                                           transfer))
            return zarntool::kExitUsage;
        // "json a b" leaves 2 arguments where 1 is expected, so it prints the expected form and
        // then the usage.
        const bool countWrong = command.argumentCount != kOptions && arguments.size() != command.argumentCount;
        // Commands that read their own options skip the count, but a --help anywhere still stops
        // them before `run`, even where the command would otherwise refuse it.
        if (countWrong || AsksForHelp(arguments)) {
            std::fprintf(stderr, "zarntool %s: expected %s\n\n", command.name, command.arguments);
            return Usage();
        }
        return command.run(arguments, transfer);
    }
    // Reached only when no entry matched the name.
    std::fprintf(stderr, "zarntool: unknown command \"%s\"\n\n", name.c_str());
    return Usage();
}
