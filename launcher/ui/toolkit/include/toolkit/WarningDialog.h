#pragma once

#include <QRect>
#include <QString>
#include <QTimer>

#include "toolkit/SkinButton.h"
#include "toolkit/SkinnedDialog.h"

// The skinned message of most notices: a text and one or two buttons.
// Style 0 shows a single button in the middle; styles 1 to 3 two buttons
// with different pictures (1 is the yes/no question). Result 0 means Ok (or
// Enter in style 0), 1 Cancel or ×.
//
// Derived dialogs may replace OnOk, OnCancel and OnFirstTick; the 100 ms
// timer calls OnFirstTick on every tick.
class WarningDialog : public SkinnedDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 199;
    static constexpr int kBackground = 198;
    static constexpr int kDragBandHeight = 174;
    static constexpr int kTickMilliseconds = 100;
    static constexpr int kResultOk = 0;
    static constexpr int kResultCancel = 1;

    explicit WarningDialog(int style, QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    int Style() const { return style_; }
    int Result() const { return result_; }
    bool BroughtToFront() const { return broughtToFront_; }

    // Controls 1095 "Ok", 1094 "Cancel" and 1151 "×".
    SkinButton* OkButton() { return &ok_; }
    SkinButton* CancelButton() { return &cancel_; }
    SkinButton* CloseButton() { return &close_; }

    // The text is drawn centred with word wrapping in this rectangle
    // (30, 40 to 489, 109 unless moved).
    QRect TextRect() const { return textRect_; }
    void SetTextRect(const QRect& rect);

protected:
    // Default: result 0, end.
    virtual void OnOk();
    // Default: result 1, end.
    virtual void OnCancel();
    // Default: brings the dialog to the front on the first tick only.
    virtual void OnFirstTick();
    void SetResult(int result) { result_ = result; }

    void OnInitDialog() override;
    void PaintContent(QPainter& painter) override;
    // Enter: Ok in style 0; in the other styles it presses the focused button.
    void keyPressEvent(QKeyEvent* event) override;
    // Escape and the system's close act as Cancel.
    void reject() override { OnCancel(); }

private:
    int style_;
    QString text_;
    QRect textRect_;
    int result_ = kResultCancel;
    bool broughtToFront_ = false;
    SkinButton ok_;
    SkinButton cancel_;
    SkinButton close_;
    QTimer timer_;
};
