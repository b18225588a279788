#pragma once

#include "toolkit/SkinButton.h"
#include "toolkit/SkinnedDialog.h"

// The three-way question when changed settings would be lost (text 570):
// result 0 save and exit, 1 exit without saving, 2 cancel — also when the
// dialog is closed any other way.
class CloseQuestionDialog : public SkinnedDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 210;
    static constexpr int kBackground = 198;
    static constexpr int kText = 570;
    static constexpr int kDragBandHeight = 22;
    static constexpr int kResultSave = 0;
    static constexpr int kResultDiscard = 1;
    static constexpr int kResultCancel = 2;

    explicit CloseQuestionDialog(QWidget* parent = nullptr);

    int Result() const { return result_; }
    const QString& Text() const { return text_; }

    // Controls 1030 "保存して終了", 1032 "保存せずに終了", 1033 "キャンセル".
    SkinButton* SaveButton() { return &save_; }
    SkinButton* DiscardButton() { return &discard_; }
    SkinButton* CancelButton() { return &cancel_; }

protected:
    void PaintContent(QPainter& painter) override;
    // Escape and the system's close keep the result (2).
    void reject() override { EndDialog(result_); }

private:
    void Choose(int result);

    int result_ = kResultCancel;
    QString text_;
    SkinButton save_;
    SkinButton discard_;
    SkinButton cancel_;
};
