/*
 * Builds the three-button close question: each button's click records its result through Choose
 * and ends the modal run, and Result() reads that value afterwards.
 */
#include "toolkit/CloseQuestionDialog.h"

#include <QPainter>

#include "host/TextTable.h"

namespace {

// x 30, y 40, 459 by 69 pixels: it ends at x 488, y 108, just above the button row at y 113.
constexpr QRect kTextRect(30, 40, 459, 69);

void Place(SkinButton& button, const char* id, int normal, int hover, int pressed, const QPoint& at)
{
    button.setObjectName(id);
    button.SetBitmaps(normal, hover, pressed);
    button.move(at);
    // Tab focus only, so a mouse click does not move the focus to the button.
    button.setFocusPolicy(Qt::TabFocus);
}

}  // namespace

CloseQuestionDialog::CloseQuestionDialog(QWidget* parent)
    : SkinnedDialog(kTemplate, parent),
      text_(QString::fromStdString(Texts().Text(kText))),
      save_(this),
      discard_(this),
      cancel_(this)
{
    Skin().SetBackground(kBackground);
    Skin().SetDragBandHeight(kDragBandHeight);
    Place(save_, "1030", 196, 195, 194, {19, 113});
    Place(discard_, "1032", 187, 186, 185, {184, 113});
    Place(cancel_, "1033", 178, 177, 176, {349, 113});
    connect(&save_, &QAbstractButton::clicked, this, [this] { Choose(kResultSave); });
    connect(&discard_, &QAbstractButton::clicked, this, [this] { Choose(kResultDiscard); });
    connect(&cancel_, &QAbstractButton::clicked, this, [this] { Choose(kResultCancel); });
}

void CloseQuestionDialog::Choose(int result)
{
    // Stored first, so Result() after exec() returns the choice.
    result_ = result;
    EndDialog(result_);
}

void CloseQuestionDialog::PaintContent(QPainter& painter)
{
    DrawSkinText(painter, kTextRect, text_, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
}
