/*
 * Wraps another LauncherUi: each call first writes one tab-separated record to the log file, then
 * forwards the same message to the wrapped windows and returns their answer. The folder is asked
 * of a function at every message, so while no path is known the record is simply not written.
 * Writes through an instance are serialized by its mutex; AppendNote is static and writes without
 * it.
 */
#include "host/LoggingUi.h"

#include <ctime>

#include "platform/FileSystem.h"
#include "platform/LocalTime.h"
#include "platform/PrivateFiles.h"

namespace {

// Tabs and line breaks would split a record; backslashes are doubled so the
// line reads back unambiguously.
std::string OneLine(const std::string& text)
{
    // Example: "a<TAB>b" becomes "a\t" followed by "b", with a literal backslash and t. This keeps
    // every record at exactly seven tab-separated fields.
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            line += c;
        }
    }
    return line;
}

std::string LocalTime()
{
    const std::tm local = platform::LocalTime(std::time(nullptr));
    char text[32];
    // strftime returns the number of characters it wrote, or 0 if the text did not fit in 32
    // bytes. The string is built from that count, so it never includes unwritten bytes.
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

}  // namespace

LoggingUi::LoggingUi(LauncherUi& inner, std::string directory)
    : LoggingUi(inner, [directory = std::move(directory)] { return directory; })
{
}

LoggingUi::LoggingUi(LauncherUi& inner, DirectorySource directory) : inner_(inner), directory_(std::move(directory)) {}

std::string LoggingUi::Path() const
{
    const std::string directory = directory_ ? directory_() : std::string();
    return directory.empty() ? std::string() : platform::JoinPath(directory, kFileName);
}

void LoggingUi::Append(const char* kind, const Message& message)
{
    // The record is formatted before the path is looked up and the lock is taken, so formatting
    // never holds the lock.
    const std::string line = LocalTime() + '\t' + kind + '\t' + std::to_string(message.errorCode) + '\t' +
                             std::to_string(message.captionNumber) + '\t' + std::to_string(message.textNumber) +
                             '\t' + OneLine(message.caption) + '\t' + OneLine(message.text) + '\n';
    const std::string path = Path();
    if (path.empty())
        return;
    const std::lock_guard lock(mutex_);
    // The log names the account in its texts: the player's alone.
    platform::AppendToPrivateFile(path, line);
}

void LoggingUi::AppendNote(const std::string& directory, const std::string& text)
{
    if (directory.empty())
        return;
    const std::string line = LocalTime() + "\tnote\t0\t0\t0\t\t" + OneLine(text) + '\n';
    platform::AppendToPrivateFile(platform::JoinPath(directory, kFileName), line);
}

void LoggingUi::ShowMessage(const Message& message)
{
    // The record is written before the box is shown, so it exists even while a modal box waits for
    // the player.
    Append("message", message);
    inner_.ShowMessage(message);
}

bool LoggingUi::AskYesNo(const Message& message)
{
    Append("question", message);
    return inner_.AskYesNo(message);
}

void LoggingUi::ShowWarning(const Message& message)
{
    Append("warning", message);
    inner_.ShowWarning(message);
}

bool LoggingUi::AskWarningYesNo(const Message& message)
{
    Append("warning-question", message);
    return inner_.AskWarningYesNo(message);
}
