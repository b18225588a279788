#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/LauncherUi.h"
#include "host/TextTable.h"

// The numbered error box: an error code selects a caption and a body text;
// the box shows the body, the detail on its own line when given, and
// "\n[No.<code>]". Codes that are not in the table show nothing.
struct NumberedErrorEntry {
    int code;
    int captionNumber;
    int textNumber;
};

// The message for `code`, or nothing for an unknown code.
std::optional<Message> NumberedErrorMessage(const TextTable& texts, int code, const std::string* detail);

// Shown through Ui() with the texts of Texts().
void ReportError(int code, const std::string* detail = nullptr);
// Error 104 with the detail and "\n[No.104 Win32Error=<error>]" as last line.
void ReportWin32Error(const std::string& detail, int error);
// Error 130 with "GetLastError:<n>\n" + detail + "\n", then runs the clean-up
// set below and ends the process with exit code 0.
[[noreturn]] void FatalSystemError(const std::string& detail);
// What FatalSystemError runs before the process ends, since objects on the
// stack are not destroyed then: the application's removal of what it
// registered. Runs at most once; an empty function clears it.
void SetFatalErrorCleanup(std::function<void()> cleanup);

