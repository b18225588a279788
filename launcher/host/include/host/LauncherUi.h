#pragma once

#include <string>

// What the launcher's logic asks of its windows. The Qt windows implement it;
// tests implement it to record what a player would have seen.
enum class MessageIcon { Error, Warning, Question, Information };

// One message as shown, with the numbers it came from so that callers and
// tests need not compare texts.
struct Message {
    int captionNumber = 0;  // text number of the caption; 0 when the caption is not from the table
    int textNumber = 0;     // text number of the body; 0 when the body is not from the table
    int errorCode = 0;      // code of the numbered error box; 0 for other messages
    std::string caption;
    std::string text;       // the whole body as shown
    MessageIcon icon = MessageIcon::Error;
};

class LauncherUi {
public:
    virtual ~LauncherUi() = default;

    // A system message box with an OK button (start-up errors, numbered
    // errors: top-most and modal to the whole program).
    virtual void ShowMessage(const Message& message) = 0;
    // A system message box with Yes and No; true for Yes.
    virtual bool AskYesNo(const Message& message) = 0;
    // The skinned warning dialog with one button (style 0).
    virtual void ShowWarning(const Message& message) = 0;
    // The skinned warning dialog with Yes and No; true for Yes.
    virtual bool AskWarningYesNo(const Message& message) = 0;
};

// The process's windows; start-up sets them before any message can be shown.
// Until then, and after SetUi(nullptr), messages go to a fallback that
// writes "caption: text" to standard error and answers No.
LauncherUi& Ui();
void SetUi(LauncherUi* ui);
