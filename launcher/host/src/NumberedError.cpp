/*
 * Turns an error code into a Message. It finds the code's caption and body numbers in a fixed
 * table, reads those texts, and appends any detail and a closing "[No.code]" line. ReportError and
 * ReportWin32Error show the result through Ui(). FatalSystemError also runs a registered clean-up
 * and exits. The clean-up function is shared state guarded by a mutex, so it can be set on one
 * thread and taken on another.
 */
#include "host/NumberedError.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/Error.h"

namespace {

// Searched in this order.
constexpr NumberedErrorEntry kNumberedErrors[] = {
    {100, 201, 400}, {101, 201, 401}, {102, 201, 402}, {103, 201, 403}, {104, 201, 404},
    {105, 200, 405}, {106, 201, 406}, {120, 211, 420}, {121, 211, 421}, {130, 129, 590},
    {107, 129, 591}, {140, 129, 107}, {108, 129, 613}, {150, 201, 670}, {151, 201, 671}, {152, 201, 672},
};

constexpr int kWin32ErrorCode = 104;
constexpr int kFatalSystemErrorCode = 130;

std::mutex g_cleanupLock;
// Taken out with std::exchange under the lock, so a given clean-up runs at most once.
std::function<void()> g_cleanup;

const NumberedErrorEntry* FindEntry(int code)
{
    for (const auto& entry : kNumberedErrors) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

Message Compose(const TextTable& texts, const NumberedErrorEntry& entry, const std::string* detail,
                const std::string& lastLine)
{
    Message message;
    message.captionNumber = entry.captionNumber;
    message.textNumber = entry.textNumber;
    message.errorCode = entry.code;
    message.caption = texts.Text(entry.captionNumber);
    message.text = texts.Text(entry.textNumber);
    // Example: code 100 with detail "d" gives the text of number 400, then "\nd", then
    // "\n[No.100]".
    if (detail)
        message.text += "\n" + *detail;
    message.text += lastLine;
    message.icon = MessageIcon::Error;
    return message;
}

}  // namespace

std::optional<Message> NumberedErrorMessage(const TextTable& texts, int code, const std::string* detail)
{
    const NumberedErrorEntry* entry = FindEntry(code);
    if (!entry)
        return std::nullopt;
    return Compose(texts, *entry, detail, "\n[No." + std::to_string(code) + "]");
}

void ReportError(int code, const std::string* detail)
{
    if (const auto message = NumberedErrorMessage(Texts(), code, detail))
        Ui().ShowMessage(*message);
}

void ReportWin32Error(const std::string& detail, int error)
{
    const std::string lastLine =
        "\n[No." + std::to_string(kWin32ErrorCode) + " Win32Error=" + std::to_string(error) + "]";
    // Code 104 is in the table, so FindEntry does not return null here.
    Ui().ShowMessage(Compose(Texts(), *FindEntry(kWin32ErrorCode), &detail, lastLine));
}

void FatalSystemError(const std::string& detail)
{
    // Read first: showing the box may make calls that fail on their own.
    const std::string text = "GetLastError:" + std::to_string(platform::LastError()) + "\n" + detail + "\n";
    ReportError(kFatalSystemErrorCode, &text);
    std::function<void()> cleanup;
    {
        std::lock_guard guard(g_cleanupLock);
        // The clean-up runs after the lock is released, so a clean-up that calls
        // SetFatalErrorCleanup does not block on the non-recursive mutex.
        cleanup = std::exchange(g_cleanup, nullptr);
    }
    if (cleanup)
        cleanup();
    // std::exit runs static destructors and atexit handlers but not destructors of stack objects,
    // which is why the registered clean-up is needed.
    std::exit(0);
}

void SetFatalErrorCleanup(std::function<void()> cleanup)
{
    std::lock_guard guard(g_cleanupLock);
    g_cleanup = std::move(cleanup);
}
