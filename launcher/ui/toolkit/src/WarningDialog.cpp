/*
 * A skinned warning whose Ok and Cancel bitmaps and positions come from a table chosen by style,
 * plus a close button that acts as Cancel. Ok and Cancel store a result and end the dialog. A
 * repeating timer started in OnInitDialog drives OnFirstTick, which raises the window once;
 * derived dialogs can override OnCancel and OnFirstTick. The text is drawn word-wrapped and
 * centred inside a settable rectangle.
 */
#include "toolkit/WarningDialog.h"

#include <QKeyEvent>
#include <QPainter>

#include "toolkit/WindowPlacement.h"

namespace {

// Skin bitmap numbers for a button's normal, hover and pressed faces.
struct Bitmaps {
    int normal;
    int hover;
    int pressed;
};

struct StyleLayout {
    bool okShown;
    Bitmaps ok;
    QPoint okAt;
    Bitmaps cancel;
    QPoint cancelAt;
};

// Style 0 hides Ok and shows Cancel alone in the middle.
constexpr StyleLayout kStyles[] = {
    {false, {0, 0, 0}, {0, 0}, {291, 293, 295}, {202, 113}},
    {true, {296, 294, 292}, {113, 113}, {178, 177, 176}, {290, 113}},
    {true, {193, 192, 191}, {113, 113}, {178, 177, 176}, {290, 113}},
    {true, {315, 314, 312}, {113, 113}, {291, 293, 295}, {290, 113}},
};
constexpr Bitmaps kClose = {445, 446, 447};
constexpr QPoint kCloseAt(488, 0);
constexpr QRect kTextRect(QPoint(30, 40), QPoint(488, 108));  // 30, 40 to 489, 109, the end excluded

// With Qt::TabFocus a click does not move the focus, so Enter keeps pressing whichever button Tab
// last reached.
void Place(SkinButton& button, const Bitmaps& bitmaps, const QPoint& at)
{
    button.SetBitmaps(bitmaps.normal, bitmaps.hover, bitmaps.pressed);
    button.move(at);
    button.setFocusPolicy(Qt::TabFocus);
}

}  // namespace

// A style outside 1 to 3 falls back to 0, so kStyles is always indexed in range; style 7, for
// example, gets the Cancel-only layout.
WarningDialog::WarningDialog(int style, QWidget* parent)
    : SkinnedDialog(kTemplate, parent),
      style_(style >= 1 && style <= 3 ? style : 0),
      textRect_(kTextRect),
      ok_(this),
      cancel_(this),
      close_(this)
{
    ok_.setObjectName("1095");
    cancel_.setObjectName("1094");
    close_.setObjectName("1151");
    Skin().SetBackground(kBackground);
    Skin().SetDragBandHeight(kDragBandHeight);

    const StyleLayout& layout = kStyles[style_];
    // Ok gets bitmaps and a place only when its style shows it; in style 0 it stays hidden with
    // none.
    if (layout.okShown)
        Place(ok_, layout.ok, layout.okAt);
    ok_.setVisible(layout.okShown);
    Place(cancel_, layout.cancel, layout.cancelAt);
    Place(close_, kClose, kCloseAt);

    connect(&ok_, &QAbstractButton::clicked, this, [this] { OnOk(); });
    connect(&cancel_, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    connect(&close_, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    // The timer repeats until stopped; OnFirstTick's flag keeps the raise to one tick, while a
    // derived dialog can still see every tick.
    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { OnFirstTick(); });
}

void WarningDialog::SetText(const QString& text)
{
    text_ = text;
    update();
}

void WarningDialog::SetTextRect(const QRect& rect)
{
    textRect_ = rect;
    update();
}

void WarningDialog::OnOk()
{
    result_ = kResultOk;
    EndDialog(result_);
}

void WarningDialog::OnCancel()
{
    result_ = kResultCancel;
    EndDialog(result_);
}

void WarningDialog::OnFirstTick()
{
    if (broughtToFront_)
        return;
    broughtToFront_ = true;
    BringToFront(this);
}

void WarningDialog::OnInitDialog()
{
    timer_.start();
}

void WarningDialog::PaintContent(QPainter& painter)
{
    DrawSkinText(painter, textRect_, text_, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
}

void WarningDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // In style 0 Enter answers Ok even though only Cancel is visible, so Enter and the single
    // button give different results.
    if (enter && style_ == 0) {
        OnOk();
        return;
    }
    if (enter) {
        // As in a system dialog: Enter presses the button that has the focus.
        if (auto* focused = qobject_cast<QAbstractButton*>(focusWidget()); focused && focused->isVisible())
            focused->click();
        return;
    }
    // Every other key, Escape among them, takes the base dialog's handling.
    SkinnedDialog::keyPressEvent(event);
}
