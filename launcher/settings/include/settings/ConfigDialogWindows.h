#pragma once

// What the settings dialog's logic asks of the dialog. The Qt dialog
// implements it; tests record the calls.
class ConfigDialogWindows {
public:
    // Answers of the question before unsaved changes are lost.
    static constexpr int kSaveAndLeave = 0;
    static constexpr int kLeaveWithoutSaving = 1;
    static constexpr int kStay = 2;

    virtual ~ConfigDialogWindows() = default;

    // The skinned notice with one button, text `textNumber` of the table.
    virtual void ShowNotice(int textNumber) = 0;
    // Whether the player confirms resetting the settings (text 207).
    virtual bool ConfirmReset() = 0;
    // The three-way question of the closing warning.
    virtual int AskBeforeLeaving() = 0;
    // Reads the pages from the settings again.
    virtual void RefreshPages() = 0;
};
