#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "host/LauncherUi.h"

// Keeps a record of every message the player was shown: each one is appended
// to "zarnlauncher.log" in `directory` (the data folder), then handed to the
// real windows. One line per message, tab-separated: local time, kind
// ("message", "question", "warning", "warning-question", "note"), error code,
// caption number, text number, caption, text (line breaks written as "\n").
// A log that cannot be written never keeps a message from the player.
class LoggingUi final : public LauncherUi {
public:
    static constexpr const char* kFileName = "zarnlauncher.log";

    // Where the log goes, asked at every message: the data folder is only
    // known part way through start-up. An empty answer logs nothing.
    using DirectorySource = std::function<std::string()>;

    LoggingUi(LauncherUi& inner, std::string directory);
    LoggingUi(LauncherUi& inner, DirectorySource directory);

    void ShowMessage(const Message& message) override;
    bool AskYesNo(const Message& message) override;
    void ShowWarning(const Message& message) override;
    bool AskWarningYesNo(const Message& message) override;

    // The log file now; empty while no folder is known.
    std::string Path() const;

    // A line of kind "note" (numbers 0) for what the player is not shown but
    // support should read, in the log of `directory`.
    static void AppendNote(const std::string& directory, const std::string& text);

private:
    void Append(const char* kind, const Message& message);

    LauncherUi& inner_;
    DirectorySource directory_;
    std::mutex mutex_;
};
