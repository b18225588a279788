/*
 * Signs the list files of a server tree by running minisign once for each. RunPublish reads DIR
 * and --key, checks that both exist, and walks every file below DIR, keeping those
 * IsSignedListName accepts. It stops at the first minisign that cannot start or exits nonzero, and
 * success needs at least one signed list.
 */
#include "PublishCommand.h"

#include <cstdio>

#include "ExitCodes.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace zarntool {
namespace {

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "zarntool publish: %s\n", message.c_str());
    return kExitUsage;
}

// A path minisign cannot take for one of its options.
std::string AsOperand(const std::string& path)
{
    // A leading dash would make minisign read the path as an option; "-key" becomes "./-key".
    return path.starts_with("-") ? "./" + path : path;
}

}  // namespace

bool IsSignedListName(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    // Only the name after the last slash counts: "sub/patchlist_de.txt" matches, "patchlist.bak"
    // does not.
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    return name == "management_beta.txt" || name == "version.ver" || name == "gameversion.ver" ||
           name == "launcherlist.txt" || (name.starts_with("patchlist") && name.ends_with(".txt"));
}

int RunPublish(const std::vector<std::string>& arguments)
{
    std::string directory;
    std::string key;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--key") {
            if (i + 1 == arguments.size())
                return UsageError("--key needs a value");
            key = arguments[++i];
        } else if (arguments[i].starts_with("-") && arguments[i].size() > 1) {
            return UsageError("unknown option " + arguments[i]);
        } else if (directory.empty()) {
            directory = arguments[i];
        } else {
            return UsageError("expected one DIR");
        }
    }
    // Both are required; a repeated --key keeps the last value.
    if (directory.empty() || key.empty())
        return UsageError("expected DIR --key SECRETKEY");
    if (!platform::DirectoryExists(directory)) {
        std::fprintf(stderr, "zarntool publish: %s is not a folder\n", directory.c_str());
        return kExitFailure;
    }
    // Only existence is checked here; a key minisign cannot use shows up as its exit code.
    if (!platform::FileExists(key)) {
        std::fprintf(stderr, "zarntool publish: no secret key at %s\n", key.c_str());
        return kExitFailure;
    }

    int signedCount = 0;
    for (const auto& [relative, path] : platform::ListFilesRecursively(directory)) {
        if (!IsSignedListName(relative))
            continue;
        // Each argument reaches minisign as it is; no shell sees the names.
        const std::vector<std::string> command = {"-S", "-s", AsOperand(key), "-m", AsOperand(path)};
        int exitCode = 0;
        // False means the program could not be started, and exitCode is then not looked at.
        if (!platform::RunProgramAndWait("minisign", command, &exitCode)) {
            std::fprintf(stderr, "zarntool publish: cannot start minisign (install the minisign package): %s\n",
                         platform::ErrorText(platform::LastError()).c_str());
            return kExitFailure;
        }
        if (exitCode != 0) {
            std::fprintf(stderr,
                         "zarntool publish: minisign could not sign %s (exit code %d); the key must be made "
                         "without a passphrase (minisign -G -W)\n",
                         relative.c_str(), exitCode);
            return kExitFailure;
        }
        std::printf("signed %s\n", relative.c_str());
        ++signedCount;
    }
    // A tree with no list at all is a failure, not an empty success.
    if (signedCount == 0) {
        std::fprintf(stderr, "zarntool publish: no list below %s (management_beta.txt, version.ver, "
                             "launcherlist.txt, patchlist*.txt)\n", directory.c_str());
        return kExitFailure;
    }
    std::printf("%d lists signed\n", signedCount);
    return kExitSuccess;
}

}  // namespace zarntool
